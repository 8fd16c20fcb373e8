#include "cli/credentials_prompt.h"

#include <iostream>

#include "adif/text.h"
#include "cli/terminal.h"

namespace corvane {

void StoreCredentials(IProfileStore& profile, const std::u16string& strCall,
                      const std::u16string& strPassword, const std::u16string& strSite) {
    profile.WriteProfileString(kSectionCorvane, kEntryCall, strCall);
    profile.WriteProfilePassword(strPassword);
    profile.WriteProfileString(kSectionCorvane, kEntrySite, strSite);
}

bool PromptCredentials(IProfileStore& profile) {
    const std::u16string strStoredSite = profile.GetProfileString(kSectionCorvane, kEntrySite, u"");
    const bool bHamQTH = strStoredSite == kSiteLabelHamQTH;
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
    const std::u16string strStoredCall = profile.GetProfileString(kSectionCorvane, kEntryCall, u"");
    std::string strCall;
    if (!Prompt("User ID" +
                    (strStoredCall.empty() ? std::string() : " [" + ToUtf8(strStoredCall) + "]") +
                    ": ",
                strCall))
        return false;
    const std::u16string strStoredPassword = profile.GetProfilePassword();
    std::string strPassword;
    if (!ReadSecretLine(
            strStoredPassword.empty() ? "Password: " : "Password [Enter keeps the stored one]: ",
            strPassword))
        return false;
    if (!Prompt("Save or Cancel? [s/c]: ", strAnswer))
        return false;
    if (strAnswer != "s" && strAnswer != "S" && strAnswer != "save" && strAnswer != "Save")
        return false;
    StoreCredentials(profile, strCall.empty() ? strStoredCall : FromUtf8(strCall),
                     strPassword.empty() ? strStoredPassword : FromUtf8(strPassword), strSite);
    return true;
}

}  // namespace corvane
