/*
 * Erases the primary's stored credentials and then the fallback's, after a warning and a question
 * that --yes skips. Without --yes and without a terminal it ends as failed before the store is
 * touched.
 */
#include "cli/reset_login_command.h"

#include <CLI/CLI.hpp>

#include <iostream>
#include <string>

#include "adif/text.h"
#include "callbook/credentials.h"
#include "cli/exit_status.h"
#include "cli/terminal.h"

namespace corvane {

CResetLoginCommand::CResetLoginCommand(CLI::App& app)
    : CSubcommand(app, "reset-login",
                  "erase the stored site, user ID and password (the fallback's too)") {
    GetCommand().add_flag("--yes", m_bYes, "erase without asking");
}

int CResetLoginCommand::Run(IProfileStore& profile) const {
    if (!m_bYes) {
        std::cerr << "WARNING: This will erase any Site selection, User ID, and Password that has "
                     "been saved on this computer.\n";
        if (!IsStdinTerminal()) {
            std::cerr << "Nothing erased: no terminal to ask on (use --yes).\n";
            return kExitFailed;
        }
        std::string u8Answer;
        // Only e or E goes ahead; Enter, any other text and a failed read all count as Cancel.
        if (!Prompt("Erase Info or Cancel? [e/C]: ", u8Answer) ||
            (u8Answer != "e" && u8Answer != "E")) {
            std::cerr << "Nothing erased.\n";
            return kExitFailed;
        }
    }
    std::u16string strReason;
    // The fallback's entries are tried only once the primary's are erased, so strReason comes from
    // the call that failed.
    if (EraseCredentials(profile, strReason) != 0 ||
        EraseFallbackCredentials(profile, strReason) != 0) {
        std::cerr << "corvane-cli: login information not erased: " << ToUtf8(strReason) << '\n';
        return kExitFailed;
    }
    std::cerr << "Login information erased.\n";
    return kExitCompleted;
}

}  // namespace corvane
