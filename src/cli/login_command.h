#pragma once

#include <optional>
#include <string>

#include "callbook/profile_store.h"

namespace CLI {
class App;
}

namespace corvane {

// "corvane-cli login": stores the callbook's site, user ID and password (with --fallback the
// fallback callbook's), asking on the terminal for what the options leave out. CLI11 writes
// into this object's members, so it stays in place until the command has run.
class CLoginCommand {
public:
    // Declares the subcommand and its options on app.
    explicit CLoginCommand(CLI::App& app);
    CLoginCommand(const CLoginCommand&) = delete;
    CLoginCommand& operator=(const CLoginCommand&) = delete;

    // Whether the command line chose this command.
    bool IsChosen() const;
    // The program's exit status: completed, failed (cancelled) or a usage error.
    int Run(IProfileStore& profile) const;

private:
    CLI::App* m_pCommand = nullptr;
    std::optional<std::string> m_site;
    std::optional<std::string> m_user;
    bool m_bPasswordStdin = false;
    bool m_bFallback = false;
};

}  // namespace corvane
