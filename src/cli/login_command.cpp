/*
 * Stores one set of callbook credentials, the primary's or the fallback's, from options, terminal
 * questions or a password line on standard input. When no site, user or password option is given,
 * the whole question goes to the shared credentials prompt. Otherwise Run settles the site, then
 * the user, then the password, and calls the store only when all three are settled, so a return
 * before that has stored nothing.
 */
#include "cli/login_command.h"

#include <CLI/CLI.hpp>

#include <iostream>

#include "adif/text.h"
#include "callbook/credentials.h"
#include "callbook/secret_memory.h"
#include "callbook/service_address.h"
#include "callbook/settings.h"
#include "cli/credentials_prompt.h"
#include "cli/exit_status.h"
#include "cli/terminal.h"

namespace corvane {

namespace {

// The site a login without a stored one offers: QRZ for the primary, the service the primary
// is not for the fallback.
std::u16string GetDefaultSite(IProfileStore& profile, ECallbookRole eRole) {
    if (eRole == ECallbookRole::kPrimary)
        return kSiteLabelQRZ;
    // A primary of HamQTH gives QRZ here; a primary of QRZ, an empty one or any other label gives
    // HamQTH.
    return LoadCredentials(profile).m_strSite == kSiteLabelHamQTH ? kSiteLabelQRZ
                                                                  : kSiteLabelHamQTH;
}

}  // namespace

CLoginCommand::CLoginCommand(CLI::App& app)
    : CSubcommand(app, "login", "store the callbook site, user ID and password") {
    // CLI11 keeps references to these members and fills them while parsing, so the object has to
    // stay in place until the parse is over.
    GetCommand().add_option("--site", m_site, "site label: QRZ.com or HamQTH");
    GetCommand().add_option("--user", m_user, "user ID at the callbook");
    GetCommand().add_flag("--password-stdin", m_bPasswordStdin,
                          "read the password as one line from stdin");
    GetCommand().add_flag("--fallback", m_bFallback,
                          "store the fallback callbook's site, user ID and password");
}

int CLoginCommand::Run(IProfileStore& profile) const {
    const ECallbookRole eRole = m_bFallback ? ECallbookRole::kFallback : ECallbookRole::kPrimary;
    // --fallback alone still counts as nothing given: it chooses which entries are asked for, not
    // what goes into them.
    if (!m_site && !m_user && !m_bPasswordStdin) {
        if (!IsStdinTerminal()) {
            std::cerr << "corvane-cli login: no terminal to ask on; give --site, --user and "
                         "--password-stdin\n";
            return kExitUsage;
        }
        std::u16string strFailure;
        if (!(m_bFallback ? PromptFallbackCredentials(profile, u"", &strFailure)
                          : PromptCredentials(profile, &strFailure))) {
            // An empty reason after false means the question was cancelled or the input ended; a
            // filled one means the store could not be written.
            if (strFailure.empty())
                std::cerr << "Cancelled; nothing stored.\n";
            else
                std::cerr << "corvane-cli: credentials not stored: " << ToUtf8(strFailure) << '\n';
            return kExitFailed;
        }
        std::cerr << "Credentials stored.\n";
        return kExitCompleted;
    }
    // Only the two site labels are taken, in any letter case, and stored exactly: any other
    // label would read as QRZ.com and send this password there.
    std::u16string strSite;
    if (m_site && !ParseSiteLabel(FromUtf8(*m_site), strSite)) {
        std::cerr << "corvane-cli login: unknown site label \"" << *m_site << "\"; give "
                  << ToUtf8(kSiteLabelQRZ) << " or " << ToUtf8(kSiteLabelHamQTH) << "\n";
        return kExitUsage;
    }
    std::string u8User = m_user.value_or("");
    std::string u8Password;
    // Declared after the string it wipes, so it is destroyed first and the wipe reaches the
    // password on every return below.
    const CWipeOnExit wipeTyped(u8Password);
    // With --password-stdin the input belongs to the password: a question asked there would take
    // the password line as its answer.
    const bool bCanAsk = IsStdinTerminal() && !m_bPasswordStdin;
    if (!m_site) {
        // Without --site the stored site stays; it is also the prompt's default. A stored label
        // that names neither service is no default.
        std::u16string strStoredSite;
        if (!ParseSiteLabel(LoadCredentials(profile, eRole).m_strSite, strStoredSite))
            strStoredSite = GetDefaultSite(profile, eRole);
        // Set before the loop, so that the default stands when nothing can be asked or the first
        // answer is empty.
        strSite = strStoredSite;
        std::string u8Answer;
        while (bCanAsk) {
            if (!Prompt("Site [" + ToUtf8(strStoredSite) + "]: ", u8Answer))
                return kExitFailed;
            if (u8Answer.empty() || ParseSiteLabel(FromUtf8(u8Answer), strSite))
                break;
            std::cerr << "Unknown site label \"" << u8Answer << "\": type " << ToUtf8(kSiteLabelQRZ)
                      << " or " << ToUtf8(kSiteLabelHamQTH) << ".\n";
        }
    }
    if (!m_user) {
        if (!bCanAsk) {
            std::cerr << "corvane-cli login: --user is needed when there is no terminal\n";
            return kExitUsage;
        }
        if (!Prompt("User ID: ", u8User))
            return kExitFailed;
    }
    if (m_bPasswordStdin) {
        if (!ReadInputLine(u8Password))
            u8Password.clear();
    } else {
        // With --site and --user both given no step above has needed a terminal, so it is checked
        // here.
        if (!IsStdinTerminal()) {
            std::cerr << "corvane-cli login: use --password-stdin when there is no terminal\n";
            return kExitUsage;
        }
        if (!ReadSecretLine("Password: ", u8Password))
            return kExitFailed;
    }
    std::u16string strReason;
    SCredentials credentials{strSite, FromUtf8(u8User), FromUtf8(u8Password)};
    // The conversion to UTF-16 made a second copy of the password, which needs its own wipe.
    const CWipeOnExit wipeGiven(credentials.m_strPassword);
    if (StoreCredentials(profile, credentials, eRole, strReason) != 0) {
        std::cerr << "corvane-cli: credentials not stored: " << ToUtf8(strReason) << '\n';
        return kExitFailed;
    }
    std::cerr << "Credentials stored.\n";
    return kExitCompleted;
}

}  // namespace corvane
