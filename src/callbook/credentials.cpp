#include "callbook/credentials.h"

#include "callbook/profile_store.h"
#include "callbook/settings.h"

namespace corvane {

SCredentials LoadCredentials(IProfileStore& profile) {
    SCredentials credentials;
    credentials.m_strSite = ReadSetting(profile, settings::kSite);
    credentials.m_strCall = ReadSetting(profile, settings::kCall);
    credentials.m_strPassword = profile.GetProfilePassword();
    return credentials;
}

void StoreCredentials(IProfileStore& profile, const SCredentials& credentials) {
    WriteSetting(profile, settings::kCall, credentials.m_strCall);
    profile.WriteProfilePassword(credentials.m_strPassword);
    WriteSetting(profile, settings::kSite, credentials.m_strSite);
}

void EraseCredentials(IProfileStore& profile) {
    StoreCredentials(profile, SCredentials{});
}

}  // namespace corvane
