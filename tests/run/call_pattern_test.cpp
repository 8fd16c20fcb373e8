#include "run/call_pattern.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "adif/text.h"

#if __has_include(<fnmatch.h>)
#include <fnmatch.h>
#define CORVANE_HAVE_FNMATCH 1
#endif

namespace corvane {
namespace {

// What the pattern language means, the cases a user meets and the odd ones of the C library.
TEST(CallPatternTest, MatchesAsTheShellPatternReads) {
    struct SCase {
        std::u16string pattern;
        std::u16string text;
        bool bMatches;
    };
    const SCase aCases[] = {
        // stars and question marks; "/" and "." are characters like the others
        {u"DL*", u"DL1ABC", true},
        {u"DL*", u"DL", true},
        {u"DL*", u"XDL1", false},
        {u"*/P", u"DL1ABC/P", true},
        {u"*/P", u"DL1ABC/QRP", false},
        {u"*", u"", true},
        {u"?", u"", false},
        {u"D?1*", u"DL1X", true},
        {u"**A*", u"BAB", true},
        {u"*A*B", u"AAAB", true},
        {u"*A*B", u"AABA", false},
        {u".*", u".X", true},
        // letter case aside for ASCII letters, in sets and ranges too
        {u"dl*", u"DL1ABC", true},
        {u"[a-c]1", u"B1", true},
        {u"[A-C]1", u"b1", true},
        {u"[Z-a]", u"_", false},
        // sets: negation, "]" first, ranges, escapes
        {u"[!D]L*", u"EL1", true},
        {u"[^D]L*", u"DL1", false},
        {u"[]]", u"]", true},
        {u"[!]]", u"]", false},
        {u"[a-]", u"-", true},
        {u"[\\]]", u"]", true},
        {u"[a-\\]", u"a", false},
        // classes keep their own letter case; "[=c=]" and "[.c.]" too
        {u"[[:digit:]]*", u"9A1", true},
        {u"[[:alpha:]]*", u"9A1", false},
        {u"[[:upper:]]", u"a", false},
        {u"[[:lower:]]", u"a", true},
        {u"[[:foo:]a]", u"a", false},
        {u"[a[:foo:]]", u"a", true},
        {u"[[=a=]]", u"A", false},
        {u"[[.a.]-c]", u"B", true},
        // escapes; a "\" at the end matches nothing
        {u"\\*", u"*", true},
        {u"\\*", u"A", false},
        {u"A\\", u"A\\", false},
        // a "[" without its "]" is itself
        {u"[a", u"[a", true},
        {u"[a", u"a", false},
        {u"[[", u"[[", true},
        // characters, not bytes: "?" is one letter whatever its UTF-8 length
        {u"?A1", u"\u00c4A1", true},
        {u"??A1", u"\u00c4A1", false},
        {u"[\u00e4x]", u"\u00e4", true},
        {u"\u00e4*", u"\u00c4X", false},
        {u"?", u"\U0001F600", true},
        // the text ends where a C string would
        {u"A", std::u16string(u"A\0B", 3), true},
    };
    for (const SCase& c : aCases) {
        SCOPED_TRACE(ToUtf8(c.pattern) + " ~ " + ToUtf8(c.text));
        EXPECT_EQ(CCallPattern(c.pattern).Matches(c.text), c.bMatches);
    }
}

// Many stars over a long text stay quick: going back to the last star only.
TEST(CallPatternTest, ManyStarsDoNotBacktrackWithoutEnd) {
    const std::u16string text(200, u'A');
    EXPECT_FALSE(CCallPattern(u"*A*A*A*A*A*A*A*A*A*A*B").Matches(text));
    EXPECT_TRUE(CCallPattern(u"*A*A*A*A*A*A*A*A*A*A*").Matches(text));
}

#ifdef CORVANE_HAVE_FNMATCH
// Patterns and texts made of the characters that mean something, compared with the C
// library's fnmatch in the "C" locale (the command line's), which the selection used before.
TEST(CallPatternTest, AgreesWithFnmatch) {
    const char* const aPieces[] = {
        "a",         "b",         "A",       "B",     "z",     "Z",     "[",         "]",
        "!",         "^",         "-",       "\\",    "*",     "?",     "/",         ".",
        "0",         "9",         "_",       "`",     ":",     "=",     "[:alpha:]", "[:upper:]",
        "[:lower:]", "[:digit:]", "[:foo:]", "[=a=]", "[.a.]", "[.-.]",
    };
    const char aText[] = "abABzZ[]!^-\\/.09_`:=";
    uint32_t nState = 12345;
    const auto Next = [&nState]() {
        nState = nState * 1103515245u + 12345u;
        return nState >> 16;
    };
    int nDiffering = 0;
    for (int k = 0; k < 400000; ++k) {
        std::string u8Pattern;
        std::string u8Text;
        const uint32_t nPieces = Next() % 8 + 1;
        const uint32_t nChars = Next() % 6;
        for (uint32_t j = 0; j < nPieces; ++j)
            u8Pattern += aPieces[Next() % std::size(aPieces)];
        for (uint32_t j = 0; j < nChars; ++j)
            u8Text += aText[Next() % (sizeof aText - 1)];
        const bool bExpected = ::fnmatch(u8Pattern.c_str(), u8Text.c_str(), FNM_CASEFOLD) == 0;
        const bool bActual = CCallPattern(FromUtf8(u8Pattern)).Matches(FromUtf8(u8Text));
        if (bActual != bExpected && ++nDiffering <= 10)
            ADD_FAILURE() << u8Pattern << " ~ " << u8Text << ": fnmatch " << bExpected;
    }
    EXPECT_EQ(nDiffering, 0);
}
#endif

}  // namespace
}  // namespace corvane
