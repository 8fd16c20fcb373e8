/*
 * Checks FormatLocation, which turns decimal degrees given as text into a direction letter,
 * degrees of at least three digits and minutes with three decimals. A table drives most cases and
 * covers both the text and the result code. A separate test handles a number beyond the double
 * range, whose degrees are too long to write out in a row.
 */
#include "fill/location_format.h"

#include <gtest/gtest.h>

#include <string>

#include "adif/text.h"

namespace corvane {
namespace {

struct SLocationCase {
    const char* m_pszName;
    const char* m_pszField;
    const char* m_pszText;
    // For 40.123 the degrees are 40 and the minutes 0.123 * 60 = 7.38, written 07.380. With
    // 40.99999 the minutes are 59.9994 and give 59.999; with 40.999999 they are 59.99994, which
    // rounds to 60.000 and so becomes N041 00.000.
    const char* m_pszExpected;
    // 0 for either known field, even when the text holds no number and counts as zero; 1 for
    // another field name, with an empty result.
    int m_nCode;
};

// Site texts are signed decimal degrees; the result is the ADIF form XDDD MM.MMM.
const SLocationCase kLocationCases[] = {
    // Published examples.
    {"north", "lat", "40.123", "N040 07.380", 0},
    {"south", "lat", "-33.8688", "S033 52.128", 0},
    {"west", "lon", "-74.006", "W074 00.360", 0},
    {"east over 100", "lon", "151.2093", "E151 12.558", 0},
    {"zero lat", "lat", "0", "N000 00.000", 0},
    {"zero lon", "lon", "0", "E000 00.000", 0},
    {"minutes below ten keep a zero", "lat", "40.05", "N040 03.000", 0},
    {"degrees of four digits", "lon", "1234.5", "E1234 30.000", 0},

    // A direction letter anywhere: already converted, returned as is.
    {"location form", "lat", "N40 07.380", "N40 07.380", 0},
    {"trailing letter", "lat", "40N", "40N", 0},
    {"letter wins over a number", "lon", " -40.5 W ", " -40.5 W ", 0},
    {"capital exponent counts as a letter", "lat", "4.0E1", "4.0E1", 0},
    {"capital INF counts as a letter", "lat", "INF", "INF", 0},
    {"lower-case letter is no number", "lat", "n40 07.380", "N000 00.000", 0},
    {"lower-case s is no number", "lon", "s12.5", "E000 00.000", 0},

    // The reading of the number.
    {"small exponent", "lat", "4.0e1", "N040 00.000", 0},
    {"negative exponent", "lat", "1e-1", "N000 06.000", 0},
    {"exponent without digits is not read", "lat", "4e+", "N004 00.000", 0},
    {"empty lat", "lat", "", "N000 00.000", 0},
    {"empty lon", "lon", "", "E000 00.000", 0},
    {"blank", "lat", "   ", "N000 00.000", 0},
    {"no number", "lat", "abc", "N000 00.000", 0},
    {"leading white space and plus", "lat", " \t+12.5", "N012 30.000", 0},
    {"two signs", "lat", "+-5", "N000 00.000", 0},
    {"stops at the first unfitting unit", "lat", "12.5xyz", "N012 30.000", 0},
    {"second point ends the number", "lat", "12.5.3", "N012 30.000", 0},
    {"point first", "lat", ".5", "N000 30.000", 0},
    {"negative point first", "lon", "-.5", "W000 30.000", 0},
    {"point last", "lat", "5.", "N005 00.000", 0},
    {"point alone", "lat", ".", "N000 00.000", 0},
    {"hexadecimal reads its leading zero only", "lat", "0x1A", "N000 00.000", 0},
    {"lower-case inf is no number", "lat", "inf", "N000 00.000", 0},
    {"lower-case nan is no number", "lon", "-nan", "E000 00.000", 0},
    {"underflow is zero", "lat", "1e-400", "N000 00.000", 0},
    {"negative underflow is zero", "lat", "-1e-400", "N000 00.000", 0},

    // Minutes that round to 60 carry one degree.
    {"just below the carry", "lat", "40.99999", "N040 59.999", 0},
    {"carry", "lat", "40.999999", "N041 00.000", 0},
    {"carry from zero degrees", "lat", "0.9999999", "N001 00.000", 0},
    {"carry west", "lon", "-179.9999999", "W180 00.000", 0},

    // A negative zero has no sign; a tiny negative value keeps its direction letter.
    {"minus zero", "lat", "-0", "N000 00.000", 0},
    {"minus zero point zero", "lat", "-0.0", "N000 00.000", 0},
    {"minus zero lon", "lon", "-0.000", "E000 00.000", 0},
    {"tiny negative lat", "lat", "-0.000001", "S000 00.000", 0},
    {"tiny negative lon", "lon", "-0.000001", "W000 00.000", 0},

    // Only "lat" and "lon", compared exactly.
    {"other field", "gridsquare", "40.123", "", 1},
    {"upper-case field name", "LAT", "40.123", "", 1},
    {"empty field name", "", "40.123", "", 1},
};

TEST(FormatLocation, Table) {
    for (const SLocationCase& c : kLocationCases) {
        SCOPED_TRACE(c.m_pszName);
        // Neither of the expected codes, so a call that leaves the code unset fails.
        int nCode = -99;
        const std::u16string strResult =
            FormatLocation(FromUtf8(c.m_pszField), FromUtf8(c.m_pszText), &nCode);
        EXPECT_EQ(ToUtf8(strResult), c.m_pszExpected);
        EXPECT_EQ(nCode, c.m_nCode);
    }
}

TEST(FormatLocation, OverflowKeepsFiniteDegreesWithAllDigits) {
    // Beyond the double range the degrees are the largest finite value, printed in full.
    const std::string u8Result = ToUtf8(FormatLocation(u"lon", u"-1e400"));
    // ASSERT, since the positions below are counted back from the end and need a long enough text.
    // The largest double has 309 digits, which with the letter and the minutes gives 317
    // characters.
    ASSERT_GT(u8Result.size(), 300u);
    // The direction letter and the first 16 digits of 1.7976931348623157e308.
    EXPECT_EQ(u8Result.substr(0, 17), "W1797693134862315");
    // A double this large has no fraction, so the minutes are zero.
    EXPECT_EQ(u8Result.substr(u8Result.size() - 7), " 00.000");
    // The search begins after the letter. The first character that is no digit must be the space
    // before the minutes, which rules out an exponent or a decimal point in the degrees.
    EXPECT_EQ(u8Result.find_first_not_of("0123456789", 1), u8Result.size() - 7);
}

}  // namespace
}  // namespace corvane
