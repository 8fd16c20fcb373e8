#include "fill/location_format.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>
#include <system_error>

#include "adif/text.h"

namespace corvane {

namespace {

bool IsDigit(char16_t ch) {
    return ch >= u'0' && ch <= u'9';
}

// Reads the decimal number at the start of the text as the C library's text-to-double
// conversion does in the "C" locale: leading white space, an optional sign, digits with an
// optional point, an optional exponent; reading stops at the first unit that does not fit.
// No number gives 0. Only decimal numbers are read: hexadecimal, "inf" and "nan" forms give
// 0 here (or stop after their leading "0"), so a degree value is always finite. A magnitude
// beyond the double range gives the largest finite double with its sign; one below the
// smallest gives a zero with its sign. Independent of the process locale.
double ReadLeadingDouble(std::u16string_view text) {
    size_t i = 0;
    while (i < text.size() && IsWhiteSpace(text[i]))
        ++i;

    std::string u8Number;  // the accepted span, ASCII, as std::from_chars takes it
    bool bNegative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
        bNegative = text[i] == u'-';
        ++i;
    }
    if (bNegative)
        u8Number += '-';

    // Decimal order of the first significant digit, to tell overflow from underflow.
    int64_t nOrder = 0;
    bool bSignificant = false;
    size_t nMantissaDigits = 0;
    int64_t nIntDigits = 0;
    while (i < text.size() && IsDigit(text[i])) {
        if (text[i] != u'0')
            bSignificant = true;
        if (bSignificant)
            ++nIntDigits;
        u8Number += static_cast<char>(text[i]);
        ++nMantissaDigits;
        ++i;
    }
    if (bSignificant)
        nOrder = nIntDigits - 1;
    if (i < text.size() && text[i] == u'.') {
        u8Number += '.';
        ++i;
        int64_t nLeadingZeros = 0;
        while (i < text.size() && IsDigit(text[i])) {
            if (!bSignificant) {
                if (text[i] == u'0') {
                    ++nLeadingZeros;
                } else {
                    bSignificant = true;
                    nOrder = -(nLeadingZeros + 1);
                }
            }
            u8Number += static_cast<char>(text[i]);
            ++nMantissaDigits;
            ++i;
        }
    }
    // A point without a digit on either side is no number.
    if (nMantissaDigits == 0)
        return 0.0;

    if (i < text.size() && (text[i] == u'e' || text[i] == u'E')) {
        size_t j = i + 1;
        bool bExpNegative = false;
        if (j < text.size() && (text[j] == u'+' || text[j] == u'-')) {
            bExpNegative = text[j] == u'-';
            ++j;
        }
        if (j < text.size() && IsDigit(text[j])) {
            u8Number += 'e';
            if (bExpNegative)
                u8Number += '-';
            int64_t nExponent = 0;
            while (j < text.size() && IsDigit(text[j])) {
                if (nExponent < 1000000)
                    nExponent = nExponent * 10 + (text[j] - u'0');
                u8Number += static_cast<char>(text[j]);
                ++j;
            }
            nOrder += bExpNegative ? -nExponent : nExponent;
        }
    }

    double v = 0.0;
    const auto result = std::from_chars(u8Number.data(), u8Number.data() + u8Number.size(), v,
                                        std::chars_format::general);
    if (result.ec == std::errc::result_out_of_range) {
        if (bSignificant && nOrder >= 0)
            v = std::numeric_limits<double>::max();
        else
            v = 0.0;
        if (bNegative)
            v = -v;
    } else if (result.ec != std::errc()) {
        v = 0.0;
    }
    return v;
}

// Fixed-point text with nDecimals decimals, independent of the process locale; the buffer holds
// every finite double.
std::u16string FixedText(double v, int nDecimals) {
    char buffer[400];
    const auto result =
        std::to_chars(buffer, buffer + sizeof(buffer), v, std::chars_format::fixed, nDecimals);
    return FromAscii(std::string_view(buffer, static_cast<size_t>(result.ptr - buffer)));
}

std::u16string PadLeft(std::u16string text, size_t nWidth) {
    if (text.size() < nWidth)
        text.insert(0, nWidth - text.size(), u'0');
    return text;
}

}  // namespace

std::u16string FormatLocation(const std::u16string& strField, const std::u16string& strText,
                              int* pnCode) {
    const bool bLat = strField == u"lat";
    if (!bLat && strField != u"lon") {
        if (pnCode != nullptr)
            *pnCode = 1;
        return std::u16string();
    }
    if (pnCode != nullptr)
        *pnCode = 0;

    // A direction letter anywhere means the text is in location form already.
    if (strText.find_first_of(u"NSEW") != std::u16string::npos)
        return strText;

    double v = ReadLeadingDouble(strText);
    const bool bNegative = v < 0;
    // fabs also turns a negative zero into a positive one, so no minus sign reaches the text.
    v = std::fabs(v);

    double d = std::trunc(v);
    const double m = (v - d) * 60.0;
    std::u16string strMinutes = PadLeft(FixedText(m, 3), 6);
    // Minutes that round to a full 60 carry into the degrees.
    if (strMinutes == u"60.000") {
        d += 1.0;
        strMinutes = u"00.000";
    }

    std::u16string strResult;
    strResult += bLat ? (bNegative ? u'S' : u'N') : (bNegative ? u'W' : u'E');
    strResult += PadLeft(FixedText(d, 0), 3);
    strResult += u' ';
    strResult += strMinutes;
    return strResult;
}

}  // namespace corvane
