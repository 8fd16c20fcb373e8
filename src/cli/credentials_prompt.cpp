#include "cli/credentials_prompt.h"

#include <iostream>

#include "adif/text.h"
#include "callbook/credentials.h"
#include "cli/terminal.h"

namespace corvane {

bool PromptCredentials(IProfileStore& profile) {
    const SCredentials stored = LoadCredentials(profile);
    // The stored site is the default answer: its number, or a typed label as it was stored.
    const bool bOwnLabel = !stored.m_strSite.empty() && stored.m_strSite != kSiteLabelQRZ &&
                           stored.m_strSite != kSiteLabelHamQTH;
    const std::u16string strDefaultSite =
        stored.m_strSite.empty() ? kSiteLabelQRZ : stored.m_strSite;
    const std::string u8Default = bOwnLabel                            ? ToUtf8(stored.m_strSite)
                                  : strDefaultSite == kSiteLabelHamQTH ? "2"
                                                                       : "1";
    std::cerr << "Site credentials\n";
    std::string u8Answer;
    if (!Prompt(std::string("Site: 1 ") + ToUtf8(kSiteLabelQRZ) + ", 2 " +
                    ToUtf8(kSiteLabelHamQTH) + ", or type a label [" + u8Default + "]: ",
                u8Answer))
        return false;
    std::u16string strSite;
    if (u8Answer.empty()) {
        strSite = strDefaultSite;
    } else if (u8Answer == "1") {
        strSite = kSiteLabelQRZ;
    } else if (u8Answer == "2") {
        strSite = kSiteLabelHamQTH;
    } else {
        strSite = FromUtf8(u8Answer);
    }
    std::string u8Call;
    if (!Prompt(
            "User ID" +
                (stored.m_strCall.empty() ? std::string() : " [" + ToUtf8(stored.m_strCall) + "]") +
                ": ",
            u8Call))
        return false;
    std::string u8Password;
    if (!ReadSecretLine(
            stored.m_strPassword.empty() ? "Password: " : "Password [Enter keeps the stored one]: ",
            u8Password))
        return false;
    if (!Prompt("Save or Cancel? [s/c]: ", u8Answer))
        return false;
    if (u8Answer != "s" && u8Answer != "S" && u8Answer != "save" && u8Answer != "Save")
        return false;
    StoreCredentials(profile, {strSite, u8Call.empty() ? stored.m_strCall : FromUtf8(u8Call),
                               u8Password.empty() ? stored.m_strPassword : FromUtf8(u8Password)});
    return true;
}

}  // namespace corvane
