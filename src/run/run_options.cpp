/*
 * Settles the values a run works with from its options and the stored settings. A numeric option
 * in its valid range wins; otherwise the setting is read from the profile store, and most results
 * are then clamped or given a default. Report lists are split into paths by checking which parts
 * exist on disk. The selector indexes take a separate path: loaded from the store, turned into
 * item texts, and parsed from those texts into fill options.
 */
#include "run/run_options.h"

#include <algorithm>

#include "adif/text.h"
#include "platform/file.h"

namespace corvane {

int GetConcurrency(const CRunOptions& options, IProfileStore& profile) {
    int nConcurrency = options.m_nConcurrency;
    if (nConcurrency <= 0)
        nConcurrency = ReadSetting(profile, settings::kConcurrency);
    // A stored value of 0 or below would leave no lookup slot, so the default replaces it. With
    // option 0 and a stored 40, the result is 16.
    if (nConcurrency <= 0)
        nConcurrency = settings::kConcurrency.m_nDefault;
    return nConcurrency > CRunOptions::kMaxConcurrency ? CRunOptions::kMaxConcurrency
                                                       : nConcurrency;
}

int GetMaxLookups(const CRunOptions& options, IProfileStore& profile) {
    // Here 0 is a real choice, no limit, so only a negative option falls through to the setting; a
    // negative setting then also ends as 0.
    const int nMax = options.m_nMaxLookups >= 0 ? options.m_nMaxLookups
                                                : ReadSetting(profile, settings::kMaxLookups);
    return std::max(0, nMax);
}

ENameFormat GetNameFormat(const CRunOptions& options, IProfileStore& profile) {
    // The range is checked before the cast, so a number outside the enum falls back to the
    // setting.
    if (options.m_nNameFormat >= 0 &&
        options.m_nNameFormat <= static_cast<int>(ENameFormat::kNickname))
        return static_cast<ENameFormat>(options.m_nNameFormat);
    // Preset because the parse's result is not looked at: a text that names no format leaves full.
    ENameFormat eFormat = ENameFormat::kFull;
    ParseNameFormat(ReadSetting(profile, settings::kNameFormat), eFormat);
    return eFormat;
}

namespace {

// Anything standing at the path counts, a folder included.
bool NamesFile(std::u16string_view strPath) {
    platform::SFileInfo info;
    return !strPath.empty() && platform::GetPathInfo(ToUtf8(strPath), info) == 0;
}

// Appends the paths of a comma-separated list, each trimmed, empty ones left out. A file name
// may hold a comma itself (a file chooser gives such names): a part that names no file is
// joined with the parts after it when together they name one.
void AppendReportPaths(std::u16string_view strList, std::vector<std::string>& vecPaths) {
    std::vector<size_t> vecEnds;  // where each part ends: at its comma or at the list's end
    for (size_t nComma = strList.find(u','); nComma != std::u16string_view::npos;
         nComma = strList.find(u',', nComma + 1))
        vecEnds.push_back(nComma);
    vecEnds.push_back(strList.size());
    size_t nStart = 0;
    for (size_t i = 0; i < vecEnds.size(); ++i) {
        size_t nEnd = vecEnds[i];
        // For "a,b.adi,c.adi" the ends are 1, 7 and 13. If "a" names no file but "a,b.adi" does,
        // the first path ends at 7 and the next starts at 8. The shortest join that exists wins;
        // without one, the part is kept alone.
        if (!NamesFile(TrimView(strList.substr(nStart, nEnd - nStart)))) {
            for (size_t j = i + 1; j < vecEnds.size(); ++j) {
                if (NamesFile(TrimView(strList.substr(nStart, vecEnds[j] - nStart)))) {
                    nEnd = vecEnds[j];
                    // Skips the parts just joined, so that they are not listed again as paths of
                    // their own.
                    i = j;
                    break;
                }
            }
        }
        const std::u16string_view strPath = TrimView(strList.substr(nStart, nEnd - nStart));
        if (!strPath.empty())
            vecPaths.push_back(ToUtf8(strPath));
        nStart = nEnd + 1;
    }
}

}  // namespace

std::vector<std::string> GetLotwReportPaths(const CRunOptions& options, IProfileStore& profile) {
    std::vector<std::string> vecPaths;
    // Lists given as options replace the setting entirely, even when they hold only blanks.
    if (!options.m_vecLotwReports.empty()) {
        for (const std::string& u8List : options.m_vecLotwReports)
            AppendReportPaths(FromUtf8(u8List), vecPaths);
        return vecPaths;
    }
    AppendReportPaths(ReadSetting(profile, settings::kLotwReport), vecPaths);
    return vecPaths;
}

SGuardSettings GetGuardSettings(const CRunOptions& options, IProfileStore& profile) {
    // An explicit 0 stays a choice to turn a guard off; only a negative option reads the setting.
    auto choose = [&profile](int nOption, const SIntSetting& key) {
        return nOption >= 0 ? nOption : ReadSetting(profile, key);
    };
    SGuardSettings guards;
    guards.m_bProtectConfirmed =
        choose(options.m_nProtectConfirmed, settings::kProtectConfirmed) != 0;
    guards.m_bCentroidLocations =
        choose(options.m_nCentroidLocations, settings::kCentroidLocations) != 0;
    guards.m_nReplaceWithinYears =
        std::max(0, choose(options.m_nReplaceWithinYears, settings::kReplaceWithinYears));
    guards.m_bMarkModified = choose(options.m_nMarkModified, settings::kMarkModified) != 0;
    guards.m_bCheckValues = choose(options.m_nCheckValues, settings::kCheckValues) != 0;
    return guards;
}

void CSelectorSettings::Load(IProfileStore& profile) {
    // Indexes are kept unchecked; one outside 0..2 becomes an empty text later.
    for (int i = 0; i < kCount; ++i)
        m_anIndex[i] = ReadSetting(profile, settings::kSelectors[i]);
}

void CSelectorSettings::Store(IProfileStore& profile) const {
    for (int i = 0; i < kCount; ++i)
        WriteSetting(profile, settings::kSelectors[i], m_anIndex[i]);
}

std::u16string GetMultilineText(int nIndex) {
    // The order is part of the stored format: moving an item would change what saved indexes mean.
    static const char16_t* const kItems[] = {u"CRLF", u"CR", u"LF"};
    return nIndex >= 0 && nIndex < 3 ? kItems[nIndex] : u"";
}

std::u16string GetPolicyText(int nIndex) {
    static const char16_t* const kItems[] = {u"No", u"Yes", u"Ask"};
    return nIndex >= 0 && nIndex < 3 ? kItems[nIndex] : u"";
}

// Positions must match the order of settings::kSelectors. An a[2] of 1 becomes "Yes", which is
// parsed as the state policy.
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
