#include "review/record_check.h"

#include "adif/text.h"

namespace corvane {

namespace {

bool IsDigit(char16_t ch) {
    return ch >= u'0' && ch <= u'9';
}

bool IsLetter(char16_t ch) {
    return (ch >= u'A' && ch <= u'Z') || (ch >= u'a' && ch <= u'z');
}

// The number the digits at nStart..nStart+nCount give; the caller knows they are digits.
int DigitsValue(std::u16string_view text, size_t nStart, size_t nCount) {
    int n = 0;
    for (size_t i = nStart; i < nStart + nCount; ++i)
        n = n * 10 + (text[i] - u'0');
    return n;
}

bool AllDigits(std::u16string_view text) {
    for (const char16_t ch : text) {
        if (!IsDigit(ch))
            return false;
    }
    return true;
}

int DaysInMonth(int nYear, int nMonth) {
    static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (nMonth == 2 && nYear % 4 == 0 && (nYear % 100 != 0 || nYear % 400 == 0))
        return 29;
    return kDays[nMonth - 1];
}

// The value of a field, trimmed; empty when absent.
std::u16string_view GetValue(const CADIFRecord& record, std::u16string_view strName) {
    const CADIFField* pField = record.FindField(strName);
    return pField ? TrimView(pField->m_strValue) : std::u16string_view();
}

void CheckField(const CADIFRecord& record, std::u16string_view strName,
                std::u16string (*fnRule)(std::u16string_view),
                std::vector<SCheckFinding>& vecFindings) {
    const std::u16string_view strValue = GetValue(record, strName);
    if (strValue.empty())
        return;
    std::u16string strReason = fnRule(strValue);
    if (strReason.empty())
        return;
    SCheckFinding& finding = vecFindings.emplace_back();
    finding.m_strField = strName;
    finding.m_strValue = record.FindField(strName)->m_strValue;
    finding.m_strReason = std::move(strReason);
}

}  // namespace

std::u16string CheckCallForm(std::u16string_view strValue) {
    strValue = TrimView(strValue);
    bool bLetter = false;
    bool bDigit = false;
    for (size_t i = 0; i < strValue.size(); ++i) {
        const char16_t ch = strValue[i];
        if (ch == u'/') {
            if (i == 0 || i + 1 == strValue.size() || strValue[i - 1] == u'/')
                return u"not a call sign: a \"/\" stands between two parts";
            continue;
        }
        if (!IsDigit(ch) && !IsLetter(ch))
            return u"not a call sign: only letters, digits and \"/\"";
        bLetter = bLetter || IsLetter(ch);
        bDigit = bDigit || IsDigit(ch);
    }
    if (!bLetter || !bDigit)
        return u"not a call sign: it has at least one letter and one digit";
    return std::u16string();
}

std::u16string CheckDateForm(std::u16string_view strValue) {
    strValue = TrimView(strValue);
    if (strValue.size() != 8 || !AllDigits(strValue))
        return u"not a date of the form YYYYMMDD";
    const int nYear = DigitsValue(strValue, 0, 4);
    const int nMonth = DigitsValue(strValue, 4, 2);
    const int nDay = DigitsValue(strValue, 6, 2);
    if (nMonth < 1 || nMonth > 12 || nDay < 1 || nDay > DaysInMonth(nYear, nMonth))
        return u"no such day in the calendar";
    if (nYear < 1930)
        return u"before 1930, the earliest date ADIF allows";
    return std::u16string();
}

std::u16string CheckTimeForm(std::u16string_view strValue) {
    strValue = TrimView(strValue);
    if ((strValue.size() != 4 && strValue.size() != 6) || !AllDigits(strValue))
        return u"not a time of the form HHMM or HHMMSS";
    if (DigitsValue(strValue, 0, 2) > 23 || DigitsValue(strValue, 2, 2) > 59 ||
        (strValue.size() == 6 && DigitsValue(strValue, 4, 2) > 59))
        return u"no such time of day";
    return std::u16string();
}

void CheckRecord(const CADIFRecord& record, std::vector<SCheckFinding>& vecFindings) {
    CheckField(record, u"call", CheckCallForm, vecFindings);
    CheckField(record, u"qso_date", CheckDateForm, vecFindings);
    CheckField(record, u"qso_date_off", CheckDateForm, vecFindings);
    CheckField(record, u"time_on", CheckTimeForm, vecFindings);
    CheckField(record, u"time_off", CheckTimeForm, vecFindings);
}

}  // namespace corvane
