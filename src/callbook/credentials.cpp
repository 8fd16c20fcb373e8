#include "callbook/credentials.h"

#include "callbook/profile_store.h"
#include "callbook/service_address.h"
#include "callbook/settings.h"

namespace corvane {

SCredentials LoadCredentials(IProfileStore& profile, ECallbookRole eRole) {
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

void StoreCredentials(IProfileStore& profile, const SCredentials& credentials,
                      ECallbookRole eRole) {
    // A label that is one of the two in another letter case is stored as the exact label, so it
    // selects its own service.
    std::u16string strSite = credentials.m_strSite;
    ParseSiteLabel(credentials.m_strSite, strSite);
    if (eRole == ECallbookRole::kFallback) {
        WriteSetting(profile, settings::kFallbackCall, credentials.m_strCall);
        profile.WriteProfileSecret(settings::kFallbackPassword, credentials.m_strPassword);
        WriteSetting(profile, settings::kFallback, strSite);
        return;
    }
    WriteSetting(profile, settings::kCall, credentials.m_strCall);
    profile.WriteProfilePassword(credentials.m_strPassword);
    WriteSetting(profile, settings::kSite, strSite);
}

void EraseCredentials(IProfileStore& profile) {
    StoreCredentials(profile, SCredentials{});
}

void EraseFallbackCredentials(IProfileStore& profile) {
    WriteSetting(profile, settings::kFallbackCall, u"");
    profile.WriteProfileSecret(settings::kFallbackPassword, u"");
}

}  // namespace corvane
