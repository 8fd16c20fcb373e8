#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Text helpers with the exact semantics the logic relies on. All text in memory is UTF-16.
namespace corvane {

// Unicode White_Space: U+0009..U+000D, U+0020, U+0085, U+00A0, U+1680, U+2000..U+200A,
// U+2028, U+2029, U+202F, U+205F, U+3000.
bool IsWhiteSpace(char16_t ch);

// Removes leading and trailing white space.
std::u16string Trim(std::u16string_view text);
// The same, as a view into the text (no copy).
std::u16string_view TrimView(std::u16string_view text);

// Lower-cases the letters A to Z only; every other unit is kept.
std::u16string ToLowerAZ(std::u16string_view text);
inline constexpr char16_t ToLowerAZ(char16_t ch) {
    return (ch >= u'A' && ch <= u'Z') ? static_cast<char16_t>(ch + (u'a' - u'A')) : ch;
}

// Case-insensitive comparison over A-Z/a-z only (the units must otherwise be equal).
bool EqualsIgnoreCaseAZ(std::u16string_view a, std::u16string_view b);

// The decimal number at the start of the text: leading white space skipped, an optional sign,
// then digits up to the first other unit; 0 when there are no digits. A value beyond the
// 32-bit range is clamped to INT32_MIN / INT32_MAX.
int32_t ReadLeadingInt(std::u16string_view text);

// Like ReadLeadingInt, but reports whether the value fitted into 32 bits.
int64_t ReadLeadingInt64(std::u16string_view text, bool* pbOverflow);

// UTF-8 <-> UTF-16. Invalid UTF-8 sequences become U+FFFD; lone surrogates become U+FFFD.
std::string ToUtf8(std::u16string_view text);
std::u16string FromUtf8(std::string_view text);

// ASCII text to UTF-16 (for literals built at run time).
std::u16string FromAscii(std::string_view text);

// Decimal text of an integer ("%i").
std::u16string IntToText(int64_t n);
// Decimal text of a count with "," between groups of three digits ("1,180").
std::u16string CountToText(int64_t n);

}  // namespace corvane
