#include "app/version_check.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <string>

#include "adif/text.h"
#include "callbook/http_client.h"
#include "callbook/settings.h"
#include "corvane_version.h"

namespace corvane {

namespace {

std::mutex g_mutexNotice;
std::optional<std::u16string> g_optNotice;

// For a number from_chars found out of range: whether it is too large (else too small). Out
// of range lies dozens of powers away from 1 either way, so the number's rough size tells:
// the count of its integer digits (leading zeros aside), or minus the zeros that follow its
// point, plus the exponent.
bool IsBeyondFloat(const char* p, const char* pEnd, bool bHex) {
    const auto IsDigit = [bHex](char ch) {
        return (ch >= '0' && ch <= '9') ||
               (bHex && ((ch >= 'a' && ch <= 'f') || (ch >= 'A' && ch <= 'F')));
    };
    int64_t nIntegerDigits = 0;
    int64_t nZerosAfterPoint = 0;
    bool bSignificant = false;
    for (; p != pEnd && IsDigit(*p); ++p) {
        bSignificant = bSignificant || *p != '0';
        nIntegerDigits += bSignificant ? 1 : 0;
    }
    if (p != pEnd && *p == '.') {
        for (++p; p != pEnd && IsDigit(*p); ++p) {
            bSignificant = bSignificant || *p != '0';
            nZerosAfterPoint += bSignificant ? 0 : 1;
        }
    }
    int64_t nExponent = 0;
    if (p != pEnd && (*p == 'e' || *p == 'E' || *p == 'p' || *p == 'P')) {
        ++p;
        const bool bNegative = p != pEnd && *p == '-';
        if (p != pEnd && (*p == '-' || *p == '+'))
            ++p;
        for (; p != pEnd && *p >= '0' && *p <= '9'; ++p)
            nExponent = std::min<int64_t>(nExponent * 10 + (*p - '0'), int64_t{1} << 40);
        if (bNegative)
            nExponent = -nExponent;
    }
    const int64_t nSize = nIntegerDigits > 0 ? nIntegerDigits : -nZerosAfterPoint;
    // A hexadecimal digit is four binary places, and "p" counts binary places.
    return (bHex ? nSize * 4 : nSize) + nExponent > 0;
}

// The longest prefix of the text that forms a number, read as strtof reads it in the "C"
// locale (and so as "%f" does), whatever decimal point the process locale has: a sign, then a
// decimal or "0x" hexadecimal number with its exponent, or "inf"/"nan"; a value too large is
// infinite, one too small zero; no number is 0.
float ReadNumberPrefix(const std::string& u8Ascii) {
    const char* p = u8Ascii.data();
    const char* const pEnd = p + u8Ascii.size();
    bool bNegative = false;
    if (p != pEnd && (*p == '+' || *p == '-')) {
        bNegative = *p == '-';
        ++p;
    }
    if (p != pEnd && (*p == '+' || *p == '-'))
        return 0.0f;  // from_chars would take a second minus sign
    std::chars_format eFormat = std::chars_format::general;
    // "0x" starts a hexadecimal number only when a digit follows (with or without a point);
    // otherwise the "0" alone is the number.
    const auto IsHexDigit = [](char ch) {
        return (ch >= '0' && ch <= '9') || (ch >= 'a' && ch <= 'f') || (ch >= 'A' && ch <= 'F');
    };
    if (pEnd - p >= 3 && p[0] == '0' && (p[1] == 'x' || p[1] == 'X') &&
        (IsHexDigit(p[2]) || (p[2] == '.' && pEnd - p >= 4 && IsHexDigit(p[3])))) {
        p += 2;
        eFormat = std::chars_format::hex;
    }
    float fValue = 0.0f;
    const std::from_chars_result result = std::from_chars(p, pEnd, fValue, eFormat);
    if (result.ec == std::errc::invalid_argument)
        return 0.0f;
    if (result.ec == std::errc::result_out_of_range)
        fValue = IsBeyondFloat(p, result.ptr, eFormat == std::chars_format::hex) ? HUGE_VALF : 0.0f;
    return bNegative ? -fValue : fValue;
}

}  // namespace

float ReadLeadingFloat(std::u16string_view text) {
    size_t i = 0;
    while (i < text.size() && IsWhiteSpace(text[i])) {
        ++i;
    }
    // A number is ASCII; the first other unit ends it.
    std::string u8Ascii;
    for (; i < text.size() && text[i] < 0x80 && text[i] != 0; ++i) {
        u8Ascii.push_back(static_cast<char>(text[i]));
    }
    return ReadNumberPrefix(u8Ascii);
}

std::u16string GetMakerAddress(IProfileStore& profile) {
    return Trim(ReadSetting(profile, settings::kServiceMaker));
}

std::u16string FetchLatestVersion(const std::u16string& strMaker, const HttpGetFunction& fnGet) {
    if (strMaker.empty()) {
        return u"0";
    }
    std::u16string strAddress = strMaker + u"/adifversion";
    std::u16string strResponse;
    int nResult = fnGet ? fnGet(strAddress, strResponse) : HttpGet(strAddress, strResponse);
    return nResult == 0 ? strResponse : std::u16string(u"0");
}

std::u16string MakeUpdateNotice(const std::u16string& strVersion, const std::u16string& strMaker) {
    if (strVersion == kVersionUtf16) {
        return {};
    }
    // Written as a negated "greater" so that NaN, which strtof accepts as text, gives no notice.
    // The "0" of a failed request and an error page starting with "<html>" both count as 0, which
    // is not above a positive own version.
    if (!(ReadLeadingFloat(strVersion) > ReadLeadingFloat(kVersionUtf16))) {
        return {};
    }
    return u"Version " + strVersion + u" is available on " + strMaker + u"/software";
}

std::u16string GetUpdateNotice(IProfileStore& profile, const HttpGetFunction& fnGet) {
    std::lock_guard<std::mutex> lock(g_mutexNotice);
    // An empty notice is kept as well, so a failed request or a missing maker address is not tried
    // again until ResetUpdateNotice.
    if (!g_optNotice) {
        std::u16string strMaker = GetMakerAddress(profile);
        std::u16string strVersion = FetchLatestVersion(strMaker, fnGet);
        g_optNotice = strMaker.empty() ? std::u16string() : MakeUpdateNotice(strVersion, strMaker);
    }
    return *g_optNotice;
}

void ResetUpdateNotice() {
    std::lock_guard<std::mutex> lock(g_mutexNotice);
    g_optNotice.reset();
}

}  // namespace corvane
