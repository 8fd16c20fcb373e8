#include "cli/login_command.h"

#include <CLI/CLI.hpp>

#include <iostream>

#include "adif/text.h"
#include "callbook/credentials.h"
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
    return LoadCredentials(profile).m_strSite == kSiteLabelHamQTH ? kSiteLabelQRZ
                                                                  : kSiteLabelHamQTH;
}

}  // namespace

CLoginCommand::CLoginCommand(CLI::App& app)
    : CSubcommand(app, "login", "store the callbook site, user ID and password") {
    GetCommand().add_option("--site", m_site, "site label: QRZ.com or HamQTH");
    GetCommand().add_option("--user", m_user, "user ID at the callbook");
    GetCommand().add_flag("--password-stdin", m_bPasswordStdin,
                          "read the password as one line from stdin");
    GetCommand().add_flag("--fallback", m_bFallback,
                          "store the fallback callbook's site, user ID and password");
}

int CLoginCommand::Run(IProfileStore& profile) const {
    const ECallbookRole eRole = m_bFallback ? ECallbookRole::kFallback : ECallbookRole::kPrimary;
    if (!m_site && !m_user && !m_bPasswordStdin) {
        if (!IsStdinTerminal()) {
            std::cerr << "corvane-cli login: no terminal to ask on; give --site, --user and "
                         "--password-stdin\n";
            return kExitUsage;
        }
        std::u16string strFailure;
        if (!(m_bFallback ? PromptFallbackCredentials(profile, u"", &strFailure)
                          : PromptCredentials(profile, &strFailure))) {
            if (strFailure.empty())
                std::cerr << "Cancelled; nothing stored.\n";
            else
                std::cerr << "corvane-cli: credentials not stored: " << ToUtf8(strFailure) << '\n';
            return kExitFailed;
        }
        std::cerr << "Credentials stored.\n";
        return kExitCompleted;
    }
    std::string u8Site = m_site.value_or("");
    std::string u8User = m_user.value_or("");
    std::string u8Password;
    const bool bCanAsk = IsStdinTerminal() && !m_bPasswordStdin;
    if (!m_site) {
        // Without --site the stored site stays; it is also the prompt's default.
        std::string u8StoredSite = ToUtf8(LoadCredentials(profile, eRole).m_strSite);
        if (u8StoredSite.empty())
            u8StoredSite = ToUtf8(GetDefaultSite(profile, eRole));
        if (!bCanAsk) {
            u8Site = u8StoredSite;
        } else if (!Prompt("Site [" + u8StoredSite + "]: ", u8Site)) {
            return kExitFailed;
        } else if (u8Site.empty()) {
            u8Site = u8StoredSite;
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
        if (!IsStdinTerminal()) {
            std::cerr << "corvane-cli login: use --password-stdin when there is no terminal\n";
            return kExitUsage;
        }
        if (!ReadSecretLine("Password: ", u8Password))
            return kExitFailed;
    }
    std::u16string strReason;
    if (StoreCredentials(profile, {FromUtf8(u8Site), FromUtf8(u8User), FromUtf8(u8Password)}, eRole,
                         strReason) != 0) {
        std::cerr << "corvane-cli: credentials not stored: " << ToUtf8(strReason) << '\n';
        return kExitFailed;
    }
    std::cerr << "Credentials stored.\n";
    return kExitCompleted;
}

}  // namespace corvane
