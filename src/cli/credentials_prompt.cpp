/*
 * Asks for callbook credentials on the terminal and stores them for the primary or the fallback
 * service. Both public functions load the stored credentials, settle the site and then share
 * PromptAccount, which asks for the user ID, the password and a final confirmation. Nothing is
 * stored before that confirmation, so ending the input or cancelling at any question leaves the
 * settings as they were. Guards wipe the password strings held here on every way out.
 */
#include "cli/credentials_prompt.h"

#include <iostream>

#include "adif/text.h"
#include "callbook/credentials.h"
#include "callbook/secret_memory.h"
#include "callbook/service_address.h"
#include "callbook/settings.h"
#include "cli/terminal.h"

namespace corvane {

namespace {

// Asks for the site with the stored one as the default (QRZ.com when the stored label names
// neither service) until one of the two is chosen; false at the end of input.
bool PromptSite(const std::u16string& strStored, std::u16string& strSite) {
    // ParseSiteLabel also repairs letter case: a stored "hamqth" becomes the exact label and
    // offers 2, while an empty or unknown label offers 1.
    std::u16string strDefaultSite;
    if (!ParseSiteLabel(strStored, strDefaultSite))
        strDefaultSite = kSiteLabelQRZ;
    const std::string u8Default = strDefaultSite == kSiteLabelHamQTH ? "2" : "1";
    for (;;) {
        std::string u8Answer;
        if (!Prompt(std::string("Site: 1 ") + ToUtf8(kSiteLabelQRZ) + ", 2 " +
                        ToUtf8(kSiteLabelHamQTH) + ", or type a label [" + u8Default + "]: ",
                    u8Answer))
            return false;
        if (u8Answer.empty()) {
            strSite = strDefaultSite;
        } else if (u8Answer == "1") {
            strSite = kSiteLabelQRZ;
        } else if (u8Answer == "2") {
            // A failed parse leaves strSite untouched, so the question can simply be repeated.
            strSite = kSiteLabelHamQTH;
        } else if (!ParseSiteLabel(FromUtf8(u8Answer), strSite)) {
            std::cerr << "Unknown site label \"" << u8Answer << "\": type 1, 2 or a label.\n";
            continue;
        }
        return true;
    }
}

// The user ID, password and Save of either question; stores under eRole.
bool PromptAccount(IProfileStore& profile, SCredentials& stored, const std::u16string& strSite,
                   ECallbookRole eRole, std::u16string* pstrStoreFailure) {
    // False covers the end of input, a cancel and a failed store alike. Only the failed store
    // fills pstrStoreFailure, so a caller that passes an empty string can tell it from the others.
    std::string u8Call;
    if (!Prompt(
            "User ID" +
                (stored.m_strCall.empty() ? std::string() : " [" + ToUtf8(stored.m_strCall) + "]") +
                ": ",
            u8Call))
        return false;
    std::string u8Password;
    // Set up before the password is read, so the early returns below wipe it too. The guard keeps
    // a pointer, so the string must be declared before it and outlive it.
    const CWipeOnExit wipeTyped(u8Password);
    if (!ReadSecretLine(
            stored.m_strPassword.empty() ? "Password: " : "Password [Enter keeps the stored one]: ",
            u8Password))
        return false;
    std::string u8Answer;
    if (!Prompt("Save or Cancel? [s/c]: ", u8Answer))
        return false;
    // Only these four spellings save; any other answer, an empty one included, counts as Cancel.
    if (u8Answer != "s" && u8Answer != "S" && u8Answer != "save" && u8Answer != "Save")
        return false;
    std::u16string strReason;
    // Enter keeps the stored user ID or password, each independently of the other. An empty answer
    // therefore cannot clear a stored value.
    SCredentials given{strSite, u8Call.empty() ? stored.m_strCall : FromUtf8(u8Call),
                       u8Password.empty() ? stored.m_strPassword : FromUtf8(u8Password)};
    const CWipeOnExit wipeGiven(given.m_strPassword);
    if (StoreCredentials(profile, given, eRole, strReason) != 0) {
        if (pstrStoreFailure != nullptr)
            *pstrStoreFailure = strReason;
        else
            std::cerr << "Credentials not stored: " << ToUtf8(strReason) << '\n';
        return false;
    }
    return true;
}

}  // namespace

bool PromptCredentials(IProfileStore& profile, std::u16string* pstrStoreFailure) {
    SCredentials stored = LoadCredentials(profile);
    const CWipeOnExit wipeStored(stored.m_strPassword);
    std::cerr << "Site credentials\n";
    std::u16string strSite;
    if (!PromptSite(stored.m_strSite, strSite))
        return false;
    return PromptAccount(profile, stored, strSite, ECallbookRole::kPrimary, pstrStoreFailure);
}

bool PromptFallbackCredentials(IProfileStore& profile, const std::u16string& strSiteLabel,
                               std::u16string* pstrStoreFailure) {
    SCredentials stored = LoadCredentials(profile, ECallbookRole::kFallback);
    const CWipeOnExit wipeStored(stored.m_strPassword);
    // A label passed in is used as it is and the site question is skipped; only an empty one leads
    // to PromptSite.
    std::u16string strSite = strSiteLabel;
    if (!strSite.empty()) {
        std::cerr << "Fallback site credentials (" << ToUtf8(strSite) << ")\n";
    } else {
        std::cerr << "Fallback site credentials\n";
        std::u16string strDefault = stored.m_strSite;
        if (strDefault.empty()) {
            // With no fallback site stored, the default is the service the primary does not use: a
            // HamQTH primary suggests QRZ.com, and any other primary suggests HamQTH. The user can
            // still choose either.
            strDefault = LoadCredentials(profile).m_strSite == kSiteLabelHamQTH ? kSiteLabelQRZ
                                                                                : kSiteLabelHamQTH;
        }
        if (!PromptSite(strDefault, strSite))
            return false;
    }
    return PromptAccount(profile, stored, strSite, ECallbookRole::kFallback, pstrStoreFailure);
}

}  // namespace corvane
