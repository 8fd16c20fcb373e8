#include "fill/compare_and_replace.h"

#include <array>
#include <utility>

#include "adif/text.h"
#include "award/value_rules.h"
#include "fill/field_presence.h"
#include "fill/location_format.h"

namespace corvane {

namespace {

bool IsLocationField(const std::u16string& strField) {
    return strField == u"lat" || strField == u"lon";
}

// Every field filling sets.
constexpr std::array<std::pair<std::u16string_view, std::u16string_view>, 16> kLabels = {{
    {u"address", u"Address"},
    {u"cnty", u"County"},
    {u"country", u"Country"},
    {u"cqz", u"CQ Zone"},
    {u"dxcc", u"DXCC Entity"},
    {u"email", u"E-mail"},
    {u"gridsquare", u"Grid Square"},
    {u"iota", u"IOTA"},
    {u"ituz", u"ITU Zone"},
    {u"lat", u"Latitude"},
    {u"lon", u"Longitude"},
    {u"name", u"Name"},
    {u"qsl_via", u"QSL Via"},
    {u"qth", u"QTH"},
    {u"state", u"State"},
    {u"web", u"Web Page"},
}};

}  // namespace

std::u16string GetFieldLabel(std::u16string_view strField) {
    for (const auto& [strName, strLabel] : kLabels) {
        if (EqualsIgnoreCaseAZ(strName, strField))
            return std::u16string(strLabel);
    }
    std::u16string strUpper(strField);
    for (char16_t& ch : strUpper) {
        if (ch >= u'a' && ch <= u'z')
            ch = static_cast<char16_t>(ch - u'a' + u'A');
    }
    return strUpper;
}

void CompareAndReplace(const std::u16string& strField, const std::u16string& strTag,
                       CADIFRecord& record, EPolicy ePolicy, const CLookupData& lookupData,
                       IReplacementUi& ui, IFieldChangeObserver* pObserver,
                       const SRecordGuards& guards) {
    std::u16string strType;
    std::u16string strLogged;
    record.GetField(strField, strType, strLogged);  // absent reads as empty
    strLogged = Trim(strLogged);

    // A zero location, whatever its direction letter, counts as no location.
    if (IsLocationField(strField) && IsZeroLocation(strLogged))
        strLogged.clear();

    if (ePolicy == EPolicy::kNo && !strLogged.empty())
        return;

    std::u16string strSite;
    if (lookupData.GetField(strTag, strType, strSite) != 0)
        return;
    strSite = Trim(strSite);
    // Brought to its ADIF form before it is compared; a value without one is not written.
    if (guards.m_bCheckValues && IsCheckedField(strField)) {
        std::u16string strState;
        if (strField == u"cnty")
            record.GetField(u"state", strType, strState);
        const SCheckedValue checked =
            CheckFieldValue(strField, strSite, guards.m_nEntity, strState);
        if (!checked.IsValid()) {
            if (!EqualsIgnoreCaseAZ(strLogged, strSite))
                ReportKeptValue(record, strField, u"", strSite, EChangeKind::kKeptNotValid,
                                pObserver, checked.m_strReason);
            return;
        }
        strSite = checked.m_strValue;
    }
    if (IsLocationField(strField))
        strSite = FormatLocation(strField, strSite);

    if (EqualsIgnoreCaseAZ(strLogged, strSite))
        return;
    // An empty site value never replaces or fills anything.
    if (strSite.empty())
        return;
    // Nor does one longer than any real callbook value: it is listed, never asked about.
    if (strSite.size() > kMaxSiteValue) {
        ReportKeptValue(record, strField, u"", strSite, EChangeKind::kKeptTooLong, pObserver);
        return;
    }
    // An empty field is filled under every policy, without a question.
    EChangeKind eKind =
        ePolicy == EPolicy::kYes ? EChangeKind::kYes : EChangeKind::kAnsweredReplace;
    if (strLogged.empty()) {
        ePolicy = EPolicy::kYes;
        eKind = EChangeKind::kFilled;
    } else if (FindKeepingGuard(guards, record, strField, strLogged, strSite, eKind)) {
        // Kept without a question, under Yes and Ask alike.
        ReportKeptValue(record, strField, u"", strSite, eKind, pObserver);
        return;
    }

    if (ePolicy == EPolicy::kAsk) {
        const std::u16string strSummary = record.GetSummary();
        for (;;) {
            const int nAnswer = ui.ShowReplacement(strSummary, strField, strLogged, strSite);
            if (nAnswer == IReplacementUi::kAbort) {
                if (ui.ConfirmAbort() == IReplacementUi::kConfirmAbort)
                    throw CRunAbort{};
                continue;  // the same question again
            }
            if (nAnswer == IReplacementUi::kReplace)
                ePolicy = EPolicy::kYes;
            break;
        }
    }

    if (ePolicy == EPolicy::kYes)
        SetObservedField(record, strField, u"", strSite, eKind, pObserver);
}

}  // namespace corvane
