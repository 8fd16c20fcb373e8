// FormatLocation and GetEntityName over arbitrary text. A location is either the text itself
// (when it holds N, S, E or W) or a direction letter, at least three digits of degrees, a
// blank and minutes of the form MM.MMM below 60; for plain ASCII decimal text the degrees and
// minutes are those the C library's conversion gives. An entity name is "Unknown" or the name
// of the number the text starts with.
#include <cerrno>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "adif/dxcc_table.h"
#include "adif/text.h"
#include "fill/location_format.h"
#include "fuzz/fuzz_support.h"

namespace corvane::fuzz {
namespace {

bool IsDigit(char16_t ch) {
    return ch >= u'0' && ch <= u'9';
}

void CheckLocation(const std::u16string& field, const std::u16string& text) {
    int nCode = -1;
    const std::u16string result = FormatLocation(field, text, &nCode);
    FUZZ_CHECK(nCode == 0, "code %d for %s", nCode, ToUtf8(field).c_str());
    if (text.find_first_of(u"NSEW") != std::u16string::npos) {
        FUZZ_CHECK(result == text, "a text in location form was changed");
        return;
    }
    // X, degrees (three digits or more), blank, MM.MMM.
    const bool bLat = field == u"lat";
    FUZZ_CHECK(result.size() >= 11, "location too short: %s", ToUtf8(result).c_str());
    FUZZ_CHECK(result[0] == (bLat ? u'N' : u'E') || result[0] == (bLat ? u'S' : u'W'),
               "direction letter of %s", ToUtf8(result).c_str());
    const size_t nBlank = result.size() - 7;
    FUZZ_CHECK(result[nBlank] == u' ' && nBlank >= 4, "layout of %s", ToUtf8(result).c_str());
    for (size_t i = 1; i < nBlank; ++i)
        FUZZ_CHECK(IsDigit(result[i]), "degree digits of %s", ToUtf8(result).c_str());
    const std::u16string minutes = result.substr(nBlank + 1);
    FUZZ_CHECK(IsDigit(minutes[0]) && IsDigit(minutes[1]) && minutes[2] == u'.' &&
                   IsDigit(minutes[3]) && IsDigit(minutes[4]) && IsDigit(minutes[5]),
               "minutes of %s", ToUtf8(result).c_str());
    FUZZ_CHECK(minutes < u"60.000", "minutes of 60 or more in %s", ToUtf8(result).c_str());

    // Plain ASCII decimal text: compare with strtod in the "C" locale. Hexadecimal, infinity
    // and not-a-number forms are no degree values and are left out, as are values beyond the
    // double range.
    std::string u8Ascii;
    for (char16_t ch : text) {
        if (ch == 0 || ch > 0x7F)
            return;
        u8Ascii += static_cast<char>(ch);
    }
    if (u8Ascii.find_first_of("xXiInNpP") != std::string::npos)
        return;
    errno = 0;
    const double v = std::strtod(u8Ascii.c_str(), nullptr);
    if (errno == ERANGE || !std::isfinite(v))
        return;
    const double a = std::fabs(v);
    double d = std::trunc(a);
    char szMinutes[64];
    std::snprintf(szMinutes, sizeof szMinutes, "%06.3f", (a - d) * 60.0);
    std::string u8Minutes = szMinutes;
    if (u8Minutes == "60.000") {  // minutes that round to a full 60 carry into the degrees
        d += 1.0;
        u8Minutes = "00.000";
    }
    std::string u8Degrees(400, '\0');
    u8Degrees.resize(
        static_cast<size_t>(std::snprintf(u8Degrees.data(), u8Degrees.size(), "%03.0f", d)));
    const char chLetter = bLat ? (v < 0 ? 'S' : 'N') : (v < 0 ? 'W' : 'E');
    const std::string u8Wanted = chLetter + u8Degrees + " " + u8Minutes;
    FUZZ_CHECK(ToUtf8(result) == u8Wanted, "\"%s\" gives %s, strtod %s", u8Ascii.c_str(),
               ToUtf8(result).c_str(), u8Wanted.c_str());
}

void CheckEntity(const CDXCCTable& table, const std::u16string& text) {
    const std::u16string name = table.GetEntityName(text);
    FUZZ_CHECK(!name.empty(), "an empty entity name");
    // The number at the start, read independently: white space, a sign, digits.
    size_t i = 0;
    while (i < text.size() && IsWhiteSpace(text[i]))
        ++i;
    bool bNegative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-'))
        bNegative = text[i++] == u'-';
    uint64_t nValue = 0;
    bool bLarge = false;
    for (; i < text.size() && IsDigit(text[i]); ++i) {
        nValue = nValue * 10 + (text[i] - u'0');
        if (nValue > 100000) {
            bLarge = true;
            nValue = 100000;
        }
    }
    if (bLarge || nValue >= CDXCCTable::kSlotCount || (bNegative && nValue != 0)) {
        FUZZ_CHECK(name == u"Unknown", "%s names an entity", ToUtf8(text).c_str());
        return;
    }
    FUZZ_CHECK(name == table.GetEntityName(IntToText(static_cast<int64_t>(nValue))),
               "%s names another entity than its number", ToUtf8(text).c_str());
}

}  // namespace
}  // namespace corvane::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize) {
    using namespace corvane;
    using namespace corvane::fuzz;
    static const CDXCCTable* s_pTable = new CDXCCTable();

    const std::u16string text =
        FromUtf8(std::string_view(reinterpret_cast<const char*>(pData), nSize));
    const std::u16string units = AsUnits(pData, nSize);

    for (const std::u16string* pText : {&text, static_cast<const std::u16string*>(&units)}) {
        CheckLocation(u"lat", *pText);
        CheckLocation(u"lon", *pText);
        CheckEntity(*s_pTable, *pText);
        // Any other field name gives nothing.
        int nCode = -1;
        FUZZ_CHECK(
            FormatLocation(*pText == u"lat" || *pText == u"lon" ? u"x" : *pText, u"1.5", &nCode)
                    .empty() &&
                nCode == 1,
            "a field name other than lat and lon gave a location");
    }
    return 0;
}
