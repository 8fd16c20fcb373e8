/*
 * Checks the text helpers: white space and trimming, reading a leading number, grouping digits,
 * case handling of A to Z and conversion to and from UTF-8. The tests share no state, and their
 * literals fix the edge cases.
 */
#include "adif/text.h"

#include <gtest/gtest.h>

#include <utility>

namespace corvane {
namespace {

TEST(Text, WhiteSpaceAndTrim) {
    for (char16_t ch :
         {u'\t', u'\n', u'\v', u'\f', u'\r', u' ', u'\u0085', u'\u00a0', u'\u1680', u'\u2000',
          u'\u200a', u'\u2028', u'\u2029', u'\u202f', u'\u205f', u'\u3000'})
        EXPECT_TRUE(IsWhiteSpace(ch)) << static_cast<int>(ch);
    // U+0084 and U+2030 are the direct neighbours of U+0085 and U+202F, which do count as white
    // space.
    for (char16_t ch : {u'a', u'\0', u'\u200b', u'\ufeff', u'\u0084', u'\u2030'})
        EXPECT_FALSE(IsWhiteSpace(ch)) << static_cast<int>(ch);
    EXPECT_EQ(Trim(u"\u00a0 a b\r\n"), u"a b");
    EXPECT_EQ(Trim(u" \t "), u"");
}

TEST(Text, ReadLeadingInt) {
    const struct {
        const char16_t* m_psz;
        int32_t m_nExpected;
    } rows[] = {{u"42", 42},
                {u"  -7x", -7},
                {u"+5", 5},
                {u"", 0},
                {u"x1", 0},
                {u"- 1", 0},
                {u"\u00a012", 12},
                {u"99999999999", 2147483647},
                {u"-99999999999", -2147483647 - 1}};
    // A sign must touch its digits, so "- 1" gives 0. A value beyond 32 bits stops at the nearest
    // limit instead of wrapping.
    for (const auto& row : rows)
        EXPECT_EQ(ReadLeadingInt(row.m_psz), row.m_nExpected);
}

TEST(Text, CountToTextGroupsThousands) {
    const std::pair<int64_t, const char16_t*> cases[] = {
        {0, u"0"},         {12, u"12"},        {999, u"999"},        {1000, u"1,000"},
        {1180, u"1,180"},  {12345, u"12,345"}, {123456, u"123,456"}, {1234567, u"1,234,567"},
        {-1180, u"-1,180"}};
    for (const auto& [n, pszText] : cases)
        EXPECT_EQ(CountToText(n), pszText) << n;
}

TEST(Text, LowerCaseTouchesOnlyAToZ) {
    EXPECT_EQ(ToLowerAZ(u"CALL_\u00c9Z"), u"call_\u00c9z");
    EXPECT_TRUE(EqualsIgnoreCaseAZ(u"Fn31Pr", u"fN31pR"));
    // The two differ only in case, but letters outside A to Z are compared as they are.
    EXPECT_FALSE(EqualsIgnoreCaseAZ(u"\u00c9", u"\u00e9"));
}

TEST(Text, Utf8RoundTripAndInvalidInput) {
    const std::u16string strText = u"K1ABC \u00f6\u4e2d\U0001F600";
    EXPECT_EQ(FromUtf8(ToUtf8(strText)), strText);
    // The literal is split because b is a hex digit and would join the escape before it.
    EXPECT_EQ(FromUtf8("a\xff"
                       "b"),
              u"a\ufffdb");
    EXPECT_EQ(FromUtf8("\xc3"), u"\ufffd");
    // Both bytes of the unfinished sequence give one U+FFFD together, and the x after them is
    // kept.
    EXPECT_EQ(FromUtf8("\xe4\xb8"
                       "x"),
              u"\ufffdx");
}

}  // namespace
}  // namespace corvane
