#include "cli/credentials_prompt.h"

#include <iostream>

#include "adif/text.h"
#include "callbook/credentials.h"
#include "cli/terminal.h"

namespace corvane {

bool PromptCredentials(IProfileStore& profile) {
    const SCredentials stored = LoadCredentials(profile);
    const bool bHamQTH = stored.m_strSite == kSiteLabelHamQTH;
    std::cerr << "Site credentials\n";
    std::string strAnswer;
    if (!Prompt(std::string("Site: 1 ") + ToUtf8(kSiteLabelQRZ) + ", 2 " +
                    ToUtf8(kSiteLabelHamQTH) + ", or type a label [" + (bHamQTH ? "2" : "1") +
                    "]: ",
                strAnswer))
        return false;
    std::u16string strSite;
    if (strAnswer.empty()) {
        strSite = bHamQTH ? kSiteLabelHamQTH : kSiteLabelQRZ;
    } else if (strAnswer == "1") {
        strSite = kSiteLabelQRZ;
    } else if (strAnswer == "2") {
        strSite = kSiteLabelHamQTH;
    } else {
        strSite = FromUtf8(strAnswer);
    }
    std::string strCall;
    if (!Prompt(
            "User ID" +
                (stored.m_strCall.empty() ? std::string() : " [" + ToUtf8(stored.m_strCall) + "]") +
                ": ",
            strCall))
        return false;
    std::string strPassword;
    if (!ReadSecretLine(
            stored.m_strPassword.empty() ? "Password: " : "Password [Enter keeps the stored one]: ",
            strPassword))
        return false;
    if (!Prompt("Save or Cancel? [s/c]: ", strAnswer))
        return false;
    if (strAnswer != "s" && strAnswer != "S" && strAnswer != "save" && strAnswer != "Save")
        return false;
    StoreCredentials(profile, {strSite, strCall.empty() ? stored.m_strCall : FromUtf8(strCall),
                               strPassword.empty() ? stored.m_strPassword : FromUtf8(strPassword)});
    return true;
}

}  // namespace corvane
