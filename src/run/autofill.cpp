#include "run/autofill.h"

namespace corvane {

const std::array<const char16_t*, CSelectorSettings::kCount> CSelectorSettings::kEntryNames = {
    u"Multiline", u"Grid", u"State", u"County", u"DXCC", u"CQ", u"QTH", u"Name", u"LatLong"};

std::u16string GetOutcomeText(ERunOutcome eOutcome) {
    switch (eOutcome) {
        case ERunOutcome::kCompleted:
            return kStatusCompleted;
        case ERunOutcome::kFailed:
            return kStatusFailed;
        case ERunOutcome::kAborted:
            break;
    }
    return kStatusAborted;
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

void GatherOptions(const CSelectorSettings& settings, CAutofillOptions& options) {
    const auto& a = settings.m_anIndex;
    options.m_strMultiline = GetMultilineText(a[0]);
    options.m_strGrid = GetPolicyText(a[1]);
    options.m_strState = GetPolicyText(a[2]);
    options.m_strCounty = GetPolicyText(a[3]);
    options.m_strDXCC = GetPolicyText(a[4]);
    options.m_strCQ = GetPolicyText(a[5]);
    options.m_strQTH = GetPolicyText(a[6]);
    options.m_strName = GetPolicyText(a[7]);
    options.m_strLatLong = GetPolicyText(a[8]);
    options.DeriveSeparator();
}

ERunOutcome RunAutofill(CAutofillOptions& options, const std::string& strInputPath,
                        const std::string& strOutputPath, IRunUi& ui) {
    ui.SetStatusLine(kStatusRunning);
    ERunOutcome eOutcome = ERunOutcome::kFailed;
    try {
        eOutcome = options.Run(strInputPath, strOutputPath) == 0 ? ERunOutcome::kCompleted
                                                                 : ERunOutcome::kFailed;
    } catch (...) {
        // The user's confirmed abort, a stop, or a platform failure such as a write error.
        eOutcome = ERunOutcome::kAborted;
    }
    ui.SetStatusLine(GetOutcomeText(eOutcome));
    return eOutcome;
}

}  // namespace corvane
