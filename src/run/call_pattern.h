#pragma once

#include <string>
#include <string_view>

namespace corvane {

// A shell pattern for call signs, matched as fnmatch(3) matches with FNM_CASEFOLD and no other
// flag in the "C" locale, one character (code point) at a time: "*" any run of characters,
// "?" any one, "[...]" one of a set ("!" or "^" first for "none of", "a-z" ranges,
// "[:alpha:]" and the other ASCII classes, "[=a=]" and "[.a.]" for the character itself, "]"
// first for itself), "\" takes the next character as itself (a "\" at the end matches
// nothing), and a "[" without its "]" is itself. Letter case is ignored for ASCII letters,
// but for classes: "[[:upper:]]" is the upper-case letters only. "/" and a leading "." are
// characters like the others. A malformed set ("[[:nonsense:]]", "[a-\" at the end) matches
// nothing. Plain C++, so both systems match alike; matching allocates nothing.
class CCallPattern {
public:
    CCallPattern() = default;
    explicit CCallPattern(std::u16string_view pattern);

    bool IsEmpty() const { return m_pattern.empty(); }
    bool Matches(std::u16string_view text) const;

private:
    std::u32string m_pattern;  // up to a first U+0000, as a C string ends
};

}  // namespace corvane
