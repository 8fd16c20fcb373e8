#pragma once

#include "callbook/profile_store.h"

namespace CLI {
class App;
}

namespace corvane {

// "corvane-cli reset-login": erases the stored site, user ID and password, the fallback's
// too, after asking unless --yes. CLI11 writes into this object's members, so it stays in
// place until the command has run.
class CResetLoginCommand {
public:
    // Declares the subcommand and its option on app.
    explicit CResetLoginCommand(CLI::App& app);
    CResetLoginCommand(const CResetLoginCommand&) = delete;
    CResetLoginCommand& operator=(const CResetLoginCommand&) = delete;

    // Whether the command line chose this command.
    bool IsChosen() const;
    // The program's exit status: completed, or failed when nothing was erased.
    int Run(IProfileStore& profile) const;

private:
    CLI::App* m_pCommand = nullptr;
    bool m_bYes = false;
};

}  // namespace corvane
