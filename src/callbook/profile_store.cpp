/*
 * Keeps settings in a map from section and entry to text. Numbers become text when written and are
 * parsed when read, so the number and string calls work on the same entries. The password and
 * secret calls forward to the string calls, and nothing outlives the object.
 */
#include "callbook/profile_store.h"

#include "adif/text.h"

namespace corvane {

int CMemoryProfileStore::GetProfileInt(const std::u16string& strSection,
                                       const std::u16string& strEntry, int nDefault) {
    auto it = m_mapValues.find({strSection, strEntry});
    // nDefault stands in only for an absent entry; a present one is parsed whatever its text, also
    // when WriteProfileString stored it.
    return it == m_mapValues.end() ? nDefault : ReadLeadingInt(it->second);
}

void CMemoryProfileStore::WriteProfileInt(const std::u16string& strSection,
                                          const std::u16string& strEntry, int nValue) {
    m_mapValues[{strSection, strEntry}] = IntToText(nValue);
}

std::u16string CMemoryProfileStore::GetProfileString(const std::u16string& strSection,
                                                     const std::u16string& strEntry,
                                                     const std::u16string& strDefault) {
    auto it = m_mapValues.find({strSection, strEntry});
    return it == m_mapValues.end() ? strDefault : it->second;
}

void CMemoryProfileStore::WriteProfileString(const std::u16string& strSection,
                                             const std::u16string& strEntry,
                                             const std::u16string& strValue) {
    m_mapValues[{strSection, strEntry}] = strValue;
}

std::u16string CMemoryProfileStore::GetProfilePassword() {
    // An absent password and a stored empty one both read as empty here; HasEntry tells them
    // apart.
    return GetProfileString(settings::kPassword.m_pszSection, settings::kPassword.m_pszEntry, u"");
}

void CMemoryProfileStore::WriteProfilePassword(const std::u16string& strPassword) {
    WriteProfileString(settings::kPassword.m_pszSection, settings::kPassword.m_pszEntry,
                       strPassword);
}

// Called with settings::kPassword, this reads the same entry as GetProfilePassword.
std::u16string CMemoryProfileStore::GetProfileSecret(const SSettingName& key) {
    return GetProfileString(key.m_pszSection, key.m_pszEntry, u"");
}

void CMemoryProfileStore::WriteProfileSecret(const SSettingName& key,
                                             const std::u16string& strSecret) {
    WriteProfileString(key.m_pszSection, key.m_pszEntry, strSecret);
}

bool CMemoryProfileStore::HasEntry(const std::u16string& strSection,
                                   const std::u16string& strEntry) const {
    // count does not insert, unlike operator[], so asking leaves the store unchanged. An entry
    // with an empty value counts as present.
    return m_mapValues.count({strSection, strEntry}) != 0;
}

}  // namespace corvane
