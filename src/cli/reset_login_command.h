#pragma once

#include "callbook/profile_store.h"
#include "cli/subcommand.h"

namespace corvane {

// "corvane-cli reset-login": erases the stored site, user ID and password, the fallback's
// too, after asking unless --yes.
class CResetLoginCommand : public CSubcommand {
public:
    // Declares the subcommand and its option on app.
    explicit CResetLoginCommand(CLI::App& app);

    // The program's exit status: completed, or failed when nothing was erased.
    int Run(IProfileStore& profile) const;

private:
    bool m_bYes = false;
};

}  // namespace corvane
