/*
 * Decides whether a logged value must stay although a lookup offers another. GetRecordGuards
 * gathers the options and the record's age into one SRecordGuards, and FindKeepingGuard tests a
 * single field against it. The confirmation result is remembered inside that struct, so a set of
 * guards belongs to one record and must not be reused for the next.
 */
#include "fill/record_guards.h"

#include <array>

#include "adif/text.h"
#include "fill/qso_location.h"

namespace corvane {

namespace {

std::u16string_view TrimView(std::u16string_view text) {
    while (!text.empty() && IsWhiteSpace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsWhiteSpace(text.back()))
        text.remove_suffix(1);
    return text;
}

// The field's value without blanks around; empty when absent.
std::u16string_view GetTrimmed(const CADIFRecord& record, std::u16string_view strField) {
    const CADIFField* pField = record.FindField(strField);
    return pField ? TrimView(pField->m_strValue) : std::u16string_view();
}

bool IsDay(std::u16string_view strDay) {
    if (strDay.size() != 8)
        return false;
    for (char16_t ch : strDay) {
        if (ch < u'0' || ch > u'9')
            return false;
    }
    return true;
}

}  // namespace

bool IsDatedBefore(const CADIFRecord& record, std::u16string_view strDay) {
    if (strDay.empty())
        return false;
    const std::u16string_view strDate = GetTrimmed(record, u"qso_date");
    // Eight-digit days sort as text in calendar order: "20231231" is less than "20240101". A
    // missing or malformed date makes the record not old.
    return IsDay(strDate) && strDate < strDay;
}

SRecordGuards GetRecordGuards(const CADIFRecord& record, const CFillOptions& options) {
    SRecordGuards guards;
    guards.m_bProtectConfirmed = options.m_bProtectConfirmed;
    guards.m_bOld = IsDatedBefore(record, options.m_strReplaceFrom);
    guards.m_pQsoLocation = options.m_pQsoLocation;
    guards.m_bCheckValues = options.m_bCheckValues;
    return guards;
}

bool IsAwardField(std::u16string_view strField) {
    static constexpr std::array<std::u16string_view, 10> kFields = {
        u"dxcc",  u"country", u"cqz",  u"ituz", u"gridsquare",
        u"state", u"cnty",    u"iota", u"lat",  u"lon"};
    for (std::u16string_view strAward : kFields) {
        if (strAward == strField)
            return true;
    }
    return false;
}

// The first guard that applies sets eKind, so a confirmed old QSO is reported as kKeptConfirmed;
// on false eKind is left untouched.
bool FindKeepingGuard(const SRecordGuards& guards, const CADIFRecord& record,
                      std::u16string_view strField, std::u16string_view strLogged,
                      std::u16string_view strSite, EChangeKind& eKind) {
    // The confirmation's own value is what the confirmation protects.
    if (guards.m_bProtectConfirmed && IsAwardField(strField) &&
        (guards.m_pQsoLocation == nullptr ||
         !IsFromQsoLocation(*guards.m_pQsoLocation, strField))) {
        // A negative value means not yet determined; the record is examined only when an award
        // field first needs the answer.
        if (guards.m_nConfirmed < 0)
            guards.m_nConfirmed = IsConfirmedQso(record) ? 1 : 0;
        if (guards.m_nConfirmed == 1) {
            eKind = EChangeKind::kKeptConfirmed;
            return true;
        }
    }
    // A locator only gains precision.
    if (strField == u"gridsquare" && strSite.size() < strLogged.size() &&
        EqualsIgnoreCaseAZ(strLogged.substr(0, strSite.size()), strSite)) {
        eKind = EChangeKind::kKeptShorterGrid;
        return true;
    }
    if (guards.m_bOld) {
        eKind = EChangeKind::kKeptOldQso;
        return true;
    }
    return false;
}

}  // namespace corvane
