#pragma once

#include <optional>
#include <string>

#include "callbook/profile_store.h"
#include "cli/subcommand.h"

namespace corvane {

// "corvane-cli login": stores the callbook's site, user ID and password (with --fallback the
// fallback callbook's), asking on the terminal for what the options leave out.
class CLoginCommand : public CSubcommand {
public:
    // Declares the subcommand and its options on app.
    explicit CLoginCommand(CLI::App& app);

    // The program's exit status: completed, failed (cancelled) or a usage error.
    int Run(IProfileStore& profile) const;

private:
    std::optional<std::string> m_site;
    std::optional<std::string> m_user;
    bool m_bPasswordStdin = false;
    bool m_bFallback = false;
};

}  // namespace corvane
