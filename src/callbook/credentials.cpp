/*
 * Moves a callbook login between the settings store and an SCredentials value, for either the
 * primary or the fallback role. Loading reads three entries chosen by role. Storing writes call
 * and password, checks them together, and writes the site only after that check passes. Erasing
 * the primary login is a store of empty values, while the fallback has its own erase that leaves
 * its site alone. Success is judged through CheckWrites, which reports failures since its previous
 * call, so each operation calls it once beforehand to discard older ones.
 */
#include "callbook/credentials.h"

#include "callbook/profile_store.h"
#include "callbook/secret_memory.h"
#include "callbook/service_address.h"
#include "callbook/settings.h"

namespace corvane {

SCredentials LoadCredentials(IProfileStore& profile, ECallbookRole eRole) {
    // From here the process may hold a clear password.
    KeepSecretsFromDumps();
    SCredentials credentials;
    if (eRole == ECallbookRole::kFallback) {
        credentials.m_strSite = ReadSetting(profile, settings::kFallback);
        credentials.m_strCall = ReadSetting(profile, settings::kFallbackCall);
        credentials.m_strPassword = profile.GetProfileSecret(settings::kFallbackPassword);
        return credentials;
    }
    credentials.m_strSite = ReadSetting(profile, settings::kSite);
    credentials.m_strCall = ReadSetting(profile, settings::kCall);
    credentials.m_strPassword = profile.GetProfilePassword();
    return credentials;
}

int StoreCredentials(IProfileStore& profile, const SCredentials& credentials, ECallbookRole eRole,
                     std::u16string& strReason) {
    KeepSecretsFromDumps();
    // A label that is one of the two in another letter case is stored as the exact label, so it
    // selects its own service.
    std::u16string strSite = credentials.m_strSite;
    // The result is ignored: strSite starts as the given label, so an unrecognised one is stored
    // unchanged.
    ParseSiteLabel(credentials.m_strSite, strSite);
    std::u16string strEarlier;
    profile.CheckWrites(strEarlier);  // a failure before this call is not this call's
    const bool bFallback = eRole == ECallbookRole::kFallback;
    const SStringSetting& callSetting = bFallback ? settings::kFallbackCall : settings::kCall;
    // Must be read before the write below replaces it; the rollback needs it.
    const std::u16string strOldCall = ReadSetting(profile, callSetting);
    WriteSetting(profile, callSetting, credentials.m_strCall);
    if (bFallback)
        profile.WriteProfileSecret(settings::kFallbackPassword, credentials.m_strPassword);
    else
        profile.WriteProfilePassword(credentials.m_strPassword);
    if (profile.CheckWrites(strReason) != 0) {
        // The user ID goes back: a new one never stands beside the old password.
        WriteSetting(profile, callSetting, strOldCall);
        // Discards the rollback's own outcome, so strReason keeps the first failure and the next
        // check starts anew.
        profile.CheckWrites(strEarlier);
        return -1;
    }
    WriteSetting(profile, bFallback ? settings::kFallback : settings::kSite, strSite);
    // Covers the site write alone: -1 here leaves the new call and password stored.
    return profile.CheckWrites(strReason);
}

int StoreCredentials(IProfileStore& profile, const SCredentials& credentials, ECallbookRole eRole) {
    std::u16string strReason;
    return StoreCredentials(profile, credentials, eRole, strReason);
}

int EraseCredentials(IProfileStore& profile, std::u16string& strReason) {
    return StoreCredentials(profile, SCredentials{}, ECallbookRole::kPrimary, strReason);
}

int EraseCredentials(IProfileStore& profile) {
    std::u16string strReason;
    return EraseCredentials(profile, strReason);
}

// Going through StoreCredentials would overwrite the fallback site. Nothing is rolled back here,
// so after -1 one entry may already be empty.
int EraseFallbackCredentials(IProfileStore& profile, std::u16string& strReason) {
    std::u16string strEarlier;
    profile.CheckWrites(strEarlier);
    WriteSetting(profile, settings::kFallbackCall, u"");
    profile.WriteProfileSecret(settings::kFallbackPassword, u"");
    return profile.CheckWrites(strReason);
}

int EraseFallbackCredentials(IProfileStore& profile) {
    std::u16string strReason;
    return EraseFallbackCredentials(profile, strReason);
}

}  // namespace corvane
