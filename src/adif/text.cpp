/*
 * Trims, compares, parses and converts UTF-16 text without using the locale. Case folding touches
 * A to Z only, and number parsing skips the same white space that trimming removes. The UTF-8
 * conversions never fail: input that is not well formed turns into U+FFFD and the conversion goes
 * on behind it.
 */
#include "adif/text.h"

#include <cstddef>
#include <limits>

namespace corvane {

bool IsWhiteSpace(char16_t ch) {
    if (ch >= 0x0009 && ch <= 0x000D)
        return true;
    if (ch == 0x0020 || ch == 0x0085 || ch == 0x00A0)
        return true;
    // Other units below U+1680, which include all remaining ASCII, leave here without the rarer
    // tests.
    if (ch < 0x1680)
        return false;
    if (ch == 0x1680)
        return true;
    if (ch >= 0x2000 && ch <= 0x200A)
        return true;
    return ch == 0x2028 || ch == 0x2029 || ch == 0x202F || ch == 0x205F || ch == 0x3000;
}

// The result points into the caller's text and must not outlive it; text of white space alone
// gives an empty view.
std::u16string_view TrimView(std::u16string_view text) {
    size_t nBegin = 0;
    size_t nEnd = text.size();
    while (nBegin < nEnd && IsWhiteSpace(text[nBegin]))
        ++nBegin;
    while (nEnd > nBegin && IsWhiteSpace(text[nEnd - 1]))
        --nEnd;
    return text.substr(nBegin, nEnd - nBegin);
}

std::u16string Trim(std::u16string_view text) {
    return std::u16string(TrimView(text));
}

std::u16string ToLowerAZ(std::u16string_view text) {
    std::u16string strResult(text);
    for (char16_t& ch : strResult)
        ch = ToLowerAZ(ch);
    return strResult;
}

bool EqualsIgnoreCaseAZ(std::u16string_view a, std::u16string_view b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (ToLowerAZ(a[i]) != ToLowerAZ(b[i]))
            return false;
    }
    return true;
}

// Overflow is reported through pbOverflow, which may be null. The value returned is then only
// known to lie outside the 32-bit range with the right sign, which is what ReadLeadingInt needs to
// clamp it.
int64_t ReadLeadingInt64(std::u16string_view text, bool* pbOverflow) {
    size_t i = 0;
    while (i < text.size() && IsWhiteSpace(text[i]))
        ++i;
    bool bNegative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
        bNegative = text[i] == u'-';
        ++i;
    }
    // Accumulate in 64 bits and stop growing once past the 32-bit range, so any number of
    // digits is read without overflow.
    const int64_t nLimit = int64_t{std::numeric_limits<int32_t>::max()} + 1;
    int64_t nValue = 0;
    bool bOverflow = false;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
        if (!bOverflow) {
            nValue = nValue * 10 + (text[i] - u'0');
            // The limit is 2147483648, one above INT32_MAX, because the sign is not applied yet
            // and "-2147483648" still fits. Later digits are passed over without being added.
            if (nValue > nLimit)
                bOverflow = true;
        }
    }
    // 2147483649 is out of range with either sign, so the test below reports an overflow for both.
    if (bOverflow)
        nValue = nLimit + 1;
    if (bNegative)
        nValue = -nValue;
    // Also catches 2147483648 without a minus sign, which the loop lets through.
    if (nValue > std::numeric_limits<int32_t>::max() ||
        nValue < std::numeric_limits<int32_t>::min())
        bOverflow = true;
    if (pbOverflow)
        *pbOverflow = bOverflow;
    return nValue;
}

int32_t ReadLeadingInt(std::u16string_view text) {
    bool bOverflow = false;
    int64_t nValue = ReadLeadingInt64(text, &bOverflow);
    if (nValue > std::numeric_limits<int32_t>::max())
        return std::numeric_limits<int32_t>::max();
    if (nValue < std::numeric_limits<int32_t>::min())
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(nValue);
}

std::string ToUtf8(std::u16string_view text) {
    // Most values are ASCII: their leading ASCII run is copied without the per-character
    // checks of the general loop below.
    size_t nAscii = 0;
    while (nAscii < text.size() && text[nAscii] < 0x80)
        ++nAscii;
    std::string u8Out(nAscii, '\0');
    for (size_t i = 0; i < nAscii; ++i)
        u8Out[i] = static_cast<char>(text[i]);
    if (nAscii == text.size())
        return u8Out;
    // Room for three bytes per remaining unit, the most one can need: a surrogate pair takes four
    // bytes for two units.
    u8Out.reserve(text.size() + (text.size() - nAscii) * 2);
    for (size_t i = nAscii; i < text.size(); ++i) {
        uint32_t cp = text[i];
        // A high surrogate counts only with a low one right behind it. D83D DE00 gives 0x10000 +
        // (0x3D << 10) + 0x200 = U+1F600, and the extra step of i skips the second half.
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            // A surrogate without its partner has no valid UTF-8 form.
            cp = 0xFFFD;
        }
        if (cp < 0x80) {
            u8Out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            u8Out += static_cast<char>(0xC0 | (cp >> 6));
            u8Out += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            u8Out += static_cast<char>(0xE0 | (cp >> 12));
            u8Out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            u8Out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            u8Out += static_cast<char>(0xF0 | (cp >> 18));
            u8Out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            u8Out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            u8Out += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }
    return u8Out;
}

std::u16string FromUtf8(std::string_view text) {
    // The leading ASCII run (often the whole text) is widened without the checks below.
    size_t i = 0;
    const size_t n = text.size();
    while (i < n && static_cast<unsigned char>(text[i]) < 0x80)
        ++i;
    std::u16string strOut(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(i));
    if (i == n)
        return strOut;
    // Enough for any input, as no sequence yields more units than it has bytes; four bytes become
    // two units.
    strOut.reserve(n);
    auto byteAt = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    while (i < n) {
        unsigned char b0 = byteAt(i);
        uint32_t cp = 0xFFFD;
        size_t nLen = 1;
        if (b0 < 0x80) {
            cp = b0;
        } else {
            size_t nNeed = 0;
            uint32_t nMin = 0;
            // The lead byte sets how many continuation bytes must follow, its own payload bits and
            // the smallest code point allowed for that length. Stray continuation bytes, C0, C1
            // and F5 and up match no branch, leave nNeed at 0 and are replaced one by one.
            if (b0 >= 0xC2 && b0 <= 0xDF) {
                nNeed = 1, cp = b0 & 0x1F, nMin = 0x80;
            } else if (b0 >= 0xE0 && b0 <= 0xEF) {
                nNeed = 2, cp = b0 & 0x0F, nMin = 0x800;
            } else if (b0 >= 0xF0 && b0 <= 0xF4) {
                nNeed = 3, cp = b0 & 0x07, nMin = 0x10000;
            }
            bool bValid = nNeed > 0;
            for (size_t k = 1; bValid && k <= nNeed; ++k) {
                // For E2 82 41 the check fails at k = 2, so E2 82 becomes a single U+FFFD and the
                // 41 is read next as "A". A sequence cut off by the end of the text is handled the
                // same way.
                if (i + k >= n || (byteAt(i + k) & 0xC0) != 0x80) {
                    bValid = false;
                    nLen = k;  // resume at the unit that broke the sequence
                    break;
                }
                cp = (cp << 6) | (byteAt(i + k) & 0x3F);
            }
            // Rejects overlong forms, surrogates and values past U+10FFFF. Only the lead byte is
            // consumed, so E0 80 80 gives three U+FFFD, one for each byte.
            if (bValid && (cp < nMin || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))) {
                bValid = false;
                nLen = 1;
            }
            if (bValid) {
                nLen = nNeed + 1;
            } else {
                cp = 0xFFFD;
                if (nNeed == 0)
                    nLen = 1;
            }
        }
        // Code points above U+FFFF are split into a surrogate pair: the upper ten bits go into the
        // first unit, the lower ten into the second.
        if (cp >= 0x10000) {
            cp -= 0x10000;
            strOut += static_cast<char16_t>(0xD800 + (cp >> 10));
            strOut += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
        } else {
            strOut += static_cast<char16_t>(cp);
        }
        i += nLen;
    }
    return strOut;
}

// Widens each char by value without decoding, so the text must be pure ASCII; other text belongs
// in FromUtf8.
std::u16string FromAscii(std::string_view text) {
    return std::u16string(text.begin(), text.end());
}

std::u16string IntToText(int64_t n) {
    return FromAscii(std::to_string(n));
}

std::u16string CountToText(int64_t n) {
    const std::u16string strDigits = IntToText(n);
    // The sign is copied first and left out of the digit count, so -118 does not become "-,118".
    const size_t nSign = n < 0 ? 1 : 0;
    std::u16string strOut = strDigits.substr(0, nSign);
    const size_t nCount = strDigits.size() - nSign;
    for (size_t i = 0; i < nCount; ++i) {
        // A comma goes in where the digits left are a multiple of three: in 1180 that is before
        // the second digit, giving "1,180".
        if (i != 0 && (nCount - i) % 3 == 0)
            strOut += u',';
        strOut += strDigits[nSign + i];
    }
    return strOut;
}

}  // namespace corvane
