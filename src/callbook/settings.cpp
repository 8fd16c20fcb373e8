/*
 * Reads and writes settings through keys that carry section, entry and default together, so
 * callers need not repeat a default. The key's type selects the number or the text overload.
 * Writing a value equal to the default still stores it.
 */
#include "callbook/settings.h"

#include "callbook/profile_store.h"

namespace corvane {

int ReadSetting(IProfileStore& profile, const SIntSetting& key) {
    return profile.GetProfileInt(key.m_pszSection, key.m_pszEntry, key.m_nDefault);
}

std::u16string ReadSetting(IProfileStore& profile, const SStringSetting& key) {
    return profile.GetProfileString(key.m_pszSection, key.m_pszEntry, key.m_pszDefault);
}

void WriteSetting(IProfileStore& profile, const SIntSetting& key, int nValue) {
    profile.WriteProfileInt(key.m_pszSection, key.m_pszEntry, nValue);
}

void WriteSetting(IProfileStore& profile, const SStringSetting& key,
                  const std::u16string& strValue) {
    profile.WriteProfileString(key.m_pszSection, key.m_pszEntry, strValue);
}

}  // namespace corvane
