/*
 * Turns the conditions a user typed into compact values and tests records against them. Each
 * setter parses into a local value and stores it only once the whole text is understood. A zero or
 * empty member means that its condition is off, so the parsers never let such a value through as a
 * valid one. Selects leaves at the first condition that fails, and ListFieldsRead names the fields
 * it needs, so the two must change together. Selects may run on several threads at once, so the
 * setters have to be done before.
 */
#include "run/record_selection.h"

#include "adif/text.h"
#include "fill/field_elements.h"
#include "fill/field_presence.h"
#include "fill/qso_confirmation.h"

namespace corvane {

namespace {

bool IsLeapYear(int32_t nYear) {
    // 2024 and 2000 are leap years, 1900 is not.
    return (nYear % 4 == 0 && nYear % 100 != 0) || nYear % 400 == 0;
}

// The digits of text[nFrom, nFrom + nCount) as a number; -1 when any is not a digit.
int32_t ReadDigits(std::u16string_view text, size_t nFrom, size_t nCount) {
    int32_t nValue = 0;
    for (size_t i = nFrom; i < nFrom + nCount; ++i) {
        // The index is not checked against the text's size, so callers test the length first.
        // Reading four digits at most, the value cannot overflow.
        if (text[i] < u'0' || text[i] > u'9')
            return -1;
        nValue = nValue * 10 + (text[i] - u'0');
    }
    return nValue;
}

// YYYYMMDD of a real calendar day (year 1 to 9999); 0 for anything else.
int32_t MakeDay(int32_t nYear, int32_t nMonth, int32_t nDay) {
    static constexpr int32_t kDaysInMonth[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // This also catches the -1 that ReadDigits gives for a part that is no number, and it keeps
    // the month within the table before it is used as an index.
    if (nYear < 1 || nMonth < 1 || nMonth > 12 || nDay < 1)
        return 0;
    const int32_t nLast = kDaysInMonth[nMonth - 1] + (nMonth == 2 && IsLeapYear(nYear) ? 1 : 0);
    // Year, month and day in this order make later days larger numbers, so days compare as plain
    // integers: 5 March 2024 is 20240305. 29 February 2023 is past nLast, 28, and gives 0.
    return nDay <= nLast ? nYear * 10000 + nMonth * 100 + nDay : 0;
}

// A day typed as YYYY-MM-DD; 0 when it is none.
int32_t ParseTypedDay(std::u16string_view text) {
    // The exact length keeps the indexes below in range and demands leading zeros: "2024-3-5" has
    // 8 characters and is refused.
    if (text.size() != 10 || text[4] != u'-' || text[7] != u'-')
        return 0;
    return MakeDay(ReadDigits(text, 0, 4), ReadDigits(text, 5, 2), ReadDigits(text, 8, 2));
}

// An ADIF date, YYYYMMDD; 0 when it is none.
int32_t ParseLoggedDay(std::u16string_view text) {
    if (text.size() != 8)
        return 0;
    return MakeDay(ReadDigits(text, 0, 4), ReadDigits(text, 4, 2), ReadDigits(text, 6, 2));
}

std::u16string Quote(std::u16string_view text) {
    return u"\"" + std::u16string(text) + u"\"";
}

// Calls fn(item) for each comma-separated item, blanks around removed, until fn gives -1.
// -1 with strError when an item is empty or fn failed.
template <typename Fn>
int ForEachItem(std::u16string_view strList, const char16_t* pszWhat, std::u16string& strError,
                Fn&& fn) {
    for (size_t nStart = 0;;) {
        // For "20m, 40m" the first comma is at 3, so the items are "20m" and, from position 4 on,
        // " 40m", which is trimmed. After a trailing comma the rest is empty, which is an error,
        // as is an empty list.
        const size_t nComma = strList.find(u',', nStart);
        const std::u16string_view item = TrimView(
            strList.substr(nStart, nComma == std::u16string_view::npos ? std::u16string_view::npos
                                                                       : nComma - nStart));
        if (item.empty()) {
            strError =
                std::u16string(u"the list ") + Quote(strList) + u" has an empty " + pszWhat + u".";
            return -1;
        }
        // fn has already set strError, which must not be overwritten here.
        if (fn(item) != 0)
            return -1;
        if (nComma == std::u16string_view::npos)
            return 0;
        nStart = nComma + 1;
    }
}

// The field's value without the blanks around it; empty when absent.
std::u16string_view GetValue(const CADIFRecord& record, std::u16string_view strField) {
    const CADIFField* pField = record.FindField(strField);
    // The view points into the record's own string, so it must not be used after the record is
    // cleared or changed.
    return pField == nullptr ? std::u16string_view() : TrimView(pField->m_strValue);
}

}  // namespace

const std::vector<std::u16string_view>& CRecordSelection::GetBandNames() {
    // The order fixes the bit of each band in m_nBands, so SetBands and Selects must both go by
    // this table. Its 33 names fit the 64 bits; a 65th would not.
    static const std::vector<std::u16string_view> kBands = {
        u"2190m", u"630m", u"560m",  u"160m", u"80m",  u"60m",  u"40m", u"30m", u"20m",
        u"17m",   u"15m",  u"12m",   u"10m",  u"8m",   u"6m",   u"5m",  u"4m",  u"2m",
        u"1.25m", u"70cm", u"33cm",  u"23cm", u"13cm", u"9cm",  u"6cm", u"3cm", u"1.25cm",
        u"6mm",   u"4mm",  u"2.5mm", u"2mm",  u"1mm",  u"submm"};
    return kBands;
}

int CRecordSelection::SetSince(std::u16string_view strDate, std::u16string& strError) {
    return SetDay(strDate, m_nSince, strError);
}

int CRecordSelection::SetUntil(std::u16string_view strDate, std::u16string& strError) {
    return SetDay(strDate, m_nUntil, strError);
}

int CRecordSelection::SetDay(std::u16string_view strDate, int32_t& nDay, std::u16string& strError) {
    const int32_t nParsed = ParseTypedDay(TrimView(strDate));
    // 0 stands for no limit in the members, so a failed parse must not reach nDay: it would
    // silently switch the condition off.
    if (nParsed == 0) {
        strError = Quote(strDate) + u" is not a day written YYYY-MM-DD.";
        return -1;
    }
    nDay = nParsed;
    return 0;
}

int CRecordSelection::SetBands(std::u16string_view strList, std::u16string& strError) {
    const std::vector<std::u16string_view>& vecBands = GetBandNames();
    uint64_t nBands = 0;
    const int nResult = ForEachItem(strList, u"band", strError, [&](std::u16string_view item) {
        for (size_t i = 0; i < vecBands.size(); ++i) {
            if (EqualsIgnoreCaseAZ(item, vecBands[i])) {
                // 20m is at index 8 and 40m at 6, so "20m,40m" gives 256 + 64 = 320; a band named
                // twice sets the same bit. The one is 64 bits wide because the last index, 32, is
                // beyond a 32-bit shift.
                nBands |= uint64_t{1} << i;
                return 0;
            }
        }
        strError = Quote(item) + u" is not an ADIF band name (such as 20m, 2m or 70cm).";
        return -1;
    });
    // A list that succeeds has at least one item, so the bits stored are never 0, which would mean
    // any band.
    if (nResult == 0)
        m_nBands = nBands;
    return nResult;
}

int CRecordSelection::SetModes(std::u16string_view strList, std::u16string& strError) {
    std::vector<std::u16string> vecModes;
    const int nResult = ForEachItem(strList, u"mode", strError, [&](std::u16string_view item) {
        // Modes are not checked against a list: an unknown one is accepted and matches only
        // records that hold that same text.
        vecModes.emplace_back(item);
        return 0;
    });
    if (nResult == 0)
        m_vecModes = std::move(vecModes);
    return nResult;
}

int CRecordSelection::SetOnlyMissing(std::u16string_view strList, std::u16string& strError) {
    std::vector<std::u16string> vecMissing;
    const int nResult = ForEachItem(strList, u"field", strError, [&](std::u16string_view item) {
        std::u16string strField = ToLowerAZ(item);
        // A field without elements is one that filling does not write; accepting it would give a
        // condition about something a run cannot change.
        if (GetFieldElements(strField).empty()) {
            std::u16string strKnown;
            for (std::u16string_view field : GetFilledFields())
                strKnown += (strKnown.empty() ? u"" : u", ") + std::u16string(field);
            strError = Quote(item) + u" is not a field that filling writes (" + strKnown + u").";
            return -1;
        }
        vecMissing.push_back(std::move(strField));
        return 0;
    });
    if (nResult == 0)
        m_vecMissing = std::move(vecMissing);
    return nResult;
}

int CRecordSelection::SetCallPattern(std::u16string_view strPattern, std::u16string& strError) {
    const std::u16string_view pattern = TrimView(strPattern);
    // An empty pattern is how m_callPattern says that no condition is set, so it cannot be taken
    // as a condition.
    if (pattern.empty()) {
        strError = u"The call pattern is empty.";
        return -1;
    }
    m_callPattern = CCallPattern(pattern);
    return 0;
}

bool CRecordSelection::SelectsEverything() const {
    // A condition added to the class must be tested here too, or a selection using it alone would
    // pass for none.
    return m_nSince == 0 && m_nUntil == 0 && m_nBands == 0 && m_vecModes.empty() &&
           m_vecMissing.empty() && m_callPattern.IsEmpty() && !m_bOnlyUnconfirmed;
}

bool CRecordSelection::Selects(const CADIFRecord& record) const {
    if (m_nSince != 0 || m_nUntil != 0) {
        const int32_t nDay = ParseLoggedDay(GetValue(record, u"qso_date"));
        // The test for 0 is needed when only a last day is set: a record without a valid date
        // would otherwise count as earlier than it and be selected.
        if (nDay == 0 || (m_nSince != 0 && nDay < m_nSince) || (m_nUntil != 0 && nDay > m_nUntil))
            return false;
    }
    if (m_nBands != 0) {
        const std::u16string_view band = GetValue(record, u"band");
        const std::vector<std::u16string_view>& vecBands = GetBandNames();
        bool bFound = false;
        // Only bands whose bit is set are compared. A record without a band gives an empty view,
        // which equals no name, so it is left out.
        for (size_t i = 0; i < vecBands.size() && !bFound; ++i)
            bFound = (m_nBands >> i & 1) != 0 && EqualsIgnoreCaseAZ(band, vecBands[i]);
        if (!bFound)
            return false;
    }
    if (!m_vecModes.empty()) {
        const std::u16string_view mode = GetValue(record, u"mode");
        const std::u16string_view submode = GetValue(record, u"submode");
        bool bFound = false;
        for (const std::u16string& strMode : m_vecModes) {
            // Either field will do: "FT4" selects a record with mode MFSK and submode FT4. An
            // absent field is an empty view and cannot match, as the list holds no empty item.
            bFound = EqualsIgnoreCaseAZ(mode, strMode) || EqualsIgnoreCaseAZ(submode, strMode);
            if (bFound)
                break;
        }
        if (!bFound)
            return false;
    }
    if (!m_vecMissing.empty()) {
        bool bMissing = false;
        for (const std::u16string& strField : m_vecMissing) {
            // One missing field is enough here, although the conditions among themselves must all
            // hold.
            bMissing = IsFieldMissing(record, strField);
            if (bMissing)
                break;
        }
        if (!bMissing)
            return false;
    }
    if (m_bOnlyUnconfirmed && IsConfirmedQso(record))
        return false;
    if (!m_callPattern.IsEmpty()) {
        const CADIFField* pCall = record.FindField(u"call");
        // A record without a call fails whatever the pattern, even "*".
        if (pCall == nullptr || !m_callPattern.Matches(TrimView(pCall->m_strValue)))
            return false;
    }
    return true;
}

// EstimateRun keeps only the fields named here and the call when it scans without confirmations. A
// field that Selects reads but this leaves out would look absent there, and records would be
// wrongly judged.
void CRecordSelection::ListFieldsRead(std::vector<std::u16string>& vecNames) const {
    if (m_nSince != 0 || m_nUntil != 0)
        vecNames.emplace_back(u"qso_date");
    if (m_nBands != 0)
        vecNames.emplace_back(u"band");
    if (!m_vecModes.empty()) {
        vecNames.emplace_back(u"mode");
        vecNames.emplace_back(u"submode");
    }
    vecNames.insert(vecNames.end(), m_vecMissing.begin(), m_vecMissing.end());
    if (m_bOnlyUnconfirmed) {
        for (std::u16string_view name : GetConfirmationFields())
            vecNames.emplace_back(name);
    }
    // Names are appended without a check for repeats; EstimateRun adds "call" once more after this
    // one.
    if (!m_callPattern.IsEmpty())
        vecNames.emplace_back(u"call");
}

std::u16string FormatSelectedCount(int64_t nSelected, int64_t nRecords) {
    return CountToText(nSelected) + u" of " + CountToText(nRecords) + u" records selected";
}

}  // namespace corvane
