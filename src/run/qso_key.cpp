/*
 * Turns the text of log fields into values that can be compared: a mode group, a band name, a
 * start time in seconds and a call sign in capitals. The functions share no state and build on
 * each other. Both mode lookups normalize their text through NormalizeCall, and a record's band
 * falls back from its band field to its frequency. Text that cannot be read gives an empty string,
 * kNone or false, so callers must test for these.
 */
#include "run/qso_key.h"

#include <array>
#include <charconv>

#include "adif/text.h"

namespace corvane {

namespace {

// The value of a field without blanks around; empty when absent.
std::u16string_view GetTrimmed(const CADIFRecord& record, std::u16string_view strField) {
    // The view returned points into the record's own field, so it must not be used after that
    // field changes.
    const CADIFField* pField = record.FindField(strField);
    return pField == nullptr ? std::u16string_view() : TrimView(pField->m_strValue);
}

// The ADIF band list's edges, in MHz.
struct SBand {
    double m_dLow;
    double m_dHigh;
    std::u16string_view m_strName;
};

// Both edges belong to the band. The ranges do not overlap: 54.0 is 6m, and 5m starts just above
// it, so the order of the entries does not affect the result.
constexpr std::array<SBand, 33> kBands = {{
    {0.1357, 0.1378, u"2190m"},   {0.472, 0.479, u"630m"},      {0.501, 0.504, u"560m"},
    {1.8, 2.0, u"160m"},          {3.5, 4.0, u"80m"},           {5.06, 5.45, u"60m"},
    {7.0, 7.3, u"40m"},           {10.1, 10.15, u"30m"},        {14.0, 14.35, u"20m"},
    {18.068, 18.168, u"17m"},     {21.0, 21.45, u"15m"},        {24.890, 24.99, u"12m"},
    {28.0, 29.7, u"10m"},         {40.0, 45.0, u"8m"},          {50.0, 54.0, u"6m"},
    {54.000001, 69.9, u"5m"},     {70.0, 71.0, u"4m"},          {144.0, 148.0, u"2m"},
    {222.0, 225.0, u"1.25m"},     {420.0, 450.0, u"70cm"},      {902.0, 928.0, u"33cm"},
    {1240.0, 1300.0, u"23cm"},    {2300.0, 2450.0, u"13cm"},    {3300.0, 3500.0, u"9cm"},
    {5650.0, 5925.0, u"6cm"},     {10000.0, 10500.0, u"3cm"},   {24000.0, 24250.0, u"1.25cm"},
    {47000.0, 47200.0, u"6mm"},   {75500.0, 81000.0, u"4mm"},   {119980.0, 123000.0, u"2.5mm"},
    {134000.0, 149000.0, u"2mm"}, {241000.0, 250000.0, u"1mm"}, {300000.0, 7500000.0, u"submm"},
}};

// The caller makes sure that nPos + nCount lies within the text. On false, nValue may hold the
// digits read so far.
bool ReadDigits(std::u16string_view text, size_t nPos, size_t nCount, int& nValue) {
    nValue = 0;
    for (size_t i = nPos; i < nPos + nCount; ++i) {
        if (text[i] < u'0' || text[i] > u'9')
            return false;
        nValue = nValue * 10 + (text[i] - u'0');
    }
    return true;
}

// Days since 1970-01-01 of a day of the proleptic Gregorian calendar.
int64_t DaysFromCivil(int64_t nYear, unsigned nMonth, unsigned nDay) {
    // The year is counted from March, so that a leap day falls at its end: January and February
    // belong to the year before.
    nYear -= nMonth <= 2 ? 1 : 0;
    // Rounds down for negative years too: January of year 0 becomes year -1, which lies in era -1
    // as its year 399.
    const int64_t nEra = (nYear >= 0 ? nYear : nYear - 399) / 400;
    const auto nYearOfEra = static_cast<unsigned>(nYear - nEra * 400);
    // The days before a month counted from March: April is 1, (153 + 2) / 5 = 31; May is 2, (306 +
    // 2) / 5 = 61.
    const unsigned nDayOfYear = (153 * (nMonth > 2 ? nMonth - 3 : nMonth + 9) + 2) / 5 + nDay - 1;
    const unsigned nDayOfEra = nYearOfEra * 365 + nYearOfEra / 4 - nYearOfEra / 100 + nDayOfYear;
    // 400 years have 146097 days. For 1970-01-01 the era is 4 and the day of the era 135080, so
    // 584388 + 135080 - 719468 = 0.
    return nEra * 146097 + static_cast<int64_t>(nDayOfEra) - 719468;
}

bool IsLeapYear(int nYear) {
    return (nYear % 4 == 0 && nYear % 100 != 0) || nYear % 400 == 0;
}

}  // namespace

EModeGroup GetModeGroup(std::u16string_view strMode) {
    const std::u16string strUpper = NormalizeCall(strMode);
    if (strUpper.empty())
        return EModeGroup::kNone;
    if (strUpper == u"CW")
        return EModeGroup::kCW;
    for (std::u16string_view strPhone : {u"SSB", u"AM", u"FM", u"DIGITALVOICE", u"USB", u"LSB"})
        if (strUpper == strPhone)
            return EModeGroup::kPhone;
    for (std::u16string_view strImage : {u"SSTV", u"FAX", u"ATV"})
        if (strUpper == strImage)
            return EModeGroup::kImage;
    return EModeGroup::kData;
}

EModeGroup ParseModeGroup(std::u16string_view strGroup) {
    const std::u16string strUpper = NormalizeCall(strGroup);
    if (strUpper == u"CW")
        return EModeGroup::kCW;
    if (strUpper == u"PHONE")
        return EModeGroup::kPhone;
    if (strUpper == u"DATA")
        return EModeGroup::kData;
    if (strUpper == u"IMAGE")
        return EModeGroup::kImage;
    return EModeGroup::kNone;
}

std::u16string GetBandOfFrequency(std::u16string_view strMHz) {
    const std::u16string_view text = TrimView(strMHz);
    // Digits and one decimal point only: strtod would also take exponents, hex and words.
    std::string u8Number;
    bool bPoint = false;
    for (char16_t ch : text) {
        // A second point falls through to the digit test and fails there, as do a sign, a comma
        // and a blank inside the number.
        if (ch == u'.' && !bPoint) {
            bPoint = true;
        } else if (ch < u'0' || ch > u'9') {
            return {};
        }
        u8Number += static_cast<char>(ch);
    }
    if (u8Number.empty() || u8Number == ".")
        return {};
    // from_chars reads the point whatever the process's locale.
    double dMHz = 0;
    // The result needs no check: a number too large for a double leaves dMHz at 0, which lies in
    // no band.
    std::from_chars(u8Number.data(), u8Number.data() + u8Number.size(), dMHz);
    for (const SBand& band : kBands) {
        if (dMHz >= band.m_dLow && dMHz <= band.m_dHigh)
            return std::u16string(band.m_strName);
    }
    return {};
}

std::u16string GetRecordBand(const CADIFRecord& record) {
    const std::u16string_view strBand = GetTrimmed(record, u"band");
    // A band that is given wins without being compared with the table or the frequency; one of
    // blanks alone counts as absent.
    if (!strBand.empty())
        return ToLowerAZ(strBand);
    return GetBandOfFrequency(GetTrimmed(record, u"freq"));
}

bool ParseQsoStart(std::u16string_view strDate, std::u16string_view strTime, int64_t& nSeconds) {
    strDate = TrimView(strDate);
    strTime = TrimView(strTime);
    // The lengths are settled first because ReadDigits does not check its positions.
    if (strDate.size() != 8 || (strTime.size() != 4 && strTime.size() != 6))
        return false;
    int nYear = 0;
    int nMonth = 0;
    int nDay = 0;
    int nHour = 0;
    int nMinute = 0;
    int nSecond = 0;
    // With a four-digit time nSecond stays 0.
    if (!ReadDigits(strDate, 0, 4, nYear) || !ReadDigits(strDate, 4, 2, nMonth) ||
        !ReadDigits(strDate, 6, 2, nDay) || !ReadDigits(strTime, 0, 2, nHour) ||
        !ReadDigits(strTime, 2, 2, nMinute) ||
        (strTime.size() == 6 && !ReadDigits(strTime, 4, 2, nSecond)))
        return false;
    static constexpr std::array<int, 12> kMonthDays = {31, 28, 31, 30, 31, 30,
                                                       31, 31, 30, 31, 30, 31};
    // The month is checked before it serves as an index into kMonthDays. A leap second, 60, is
    // refused.
    if (nMonth < 1 || nMonth > 12 || nDay < 1 || nHour > 23 || nMinute > 59 || nSecond > 59)
        return false;
    const int nMonthDays =
        kMonthDays[static_cast<size_t>(nMonth - 1)] + (nMonth == 2 && IsLeapYear(nYear) ? 1 : 0);
    if (nDay > nMonthDays)
        return false;
    // Written on success only. The day count is 64-bit, so the product does not overflow: 19700102
    // at 0130 gives 86400 + 3600 + 1800 = 91800.
    nSeconds =
        DaysFromCivil(nYear, static_cast<unsigned>(nMonth), static_cast<unsigned>(nDay)) * 86400 +
        nHour * 3600 + nMinute * 60 + nSecond;
    return true;
}

std::u16string NormalizeCall(std::u16string_view strCall) {
    std::u16string strNormal(TrimView(strCall));
    for (char16_t& ch : strNormal) {
        if (ch >= u'a' && ch <= u'z')
            ch = static_cast<char16_t>(ch - u'a' + u'A');
    }
    return strNormal;
}

}  // namespace corvane
