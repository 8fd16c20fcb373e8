#include "run/run_options.h"

namespace corvane {

const std::array<const char16_t*, CSelectorSettings::kCount> CSelectorSettings::kEntryNames = {
    u"Multiline", u"Grid", u"State", u"County", u"DXCC", u"CQ", u"QTH", u"Name", u"LatLong"};

int GetConcurrency(const CRunOptions& options, IProfileStore& profile) {
    int nConcurrency = options.m_nConcurrency;
    if (nConcurrency <= 0)
        nConcurrency = profile.GetProfileInt(kSectionCorvane, kEntryConcurrency,
                                             CRunOptions::kDefaultConcurrency);
    if (nConcurrency <= 0)
        nConcurrency = CRunOptions::kDefaultConcurrency;
    return nConcurrency > CRunOptions::kMaxConcurrency ? CRunOptions::kMaxConcurrency
                                                       : nConcurrency;
}

void CSelectorSettings::Load(IProfileStore& profile) {
    for (int i = 0; i < kCount; ++i)
        m_anIndex[i] = profile.GetProfileInt(kSectionCorvane, kEntryNames[i], 0);
}

void CSelectorSettings::Store(IProfileStore& profile) const {
    for (int i = 0; i < kCount; ++i)
        profile.WriteProfileInt(kSectionCorvane, kEntryNames[i], m_anIndex[i]);
}

std::u16string GetMultilineText(int nIndex) {
    static const char16_t* const kItems[] = {u"CRLF", u"CR", u"LF"};
    return nIndex >= 0 && nIndex < 3 ? kItems[nIndex] : u"";
}

std::u16string GetPolicyText(int nIndex) {
    static const char16_t* const kItems[] = {u"No", u"Yes", u"Ask"};
    return nIndex >= 0 && nIndex < 3 ? kItems[nIndex] : u"";
}

void GatherOptions(const CSelectorSettings& settings, CFillOptions& options) {
    const auto& a = settings.m_anIndex;
    options.m_strSeparator = GetSeparator(GetMultilineText(a[0]));
    options.m_eGrid = ParsePolicy(GetPolicyText(a[1]));
    options.m_eState = ParsePolicy(GetPolicyText(a[2]));
    options.m_eCounty = ParsePolicy(GetPolicyText(a[3]));
    options.m_eDXCC = ParsePolicy(GetPolicyText(a[4]));
    options.m_eCQ = ParsePolicy(GetPolicyText(a[5]));
    options.m_eQTH = ParsePolicy(GetPolicyText(a[6]));
    options.m_eName = ParsePolicy(GetPolicyText(a[7]));
    options.m_eLatLong = ParsePolicy(GetPolicyText(a[8]));
}

}  // namespace corvane
