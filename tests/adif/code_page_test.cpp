#include "adif/code_page.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

TEST(CCodePage, EveryByteOfTheDefaultSurvivesARoundTrip) {
    const CCodePage& cp = CCodePage::GetDefault();
    std::string u8Bytes;
    for (int b = 0; b < 256; ++b)
        u8Bytes += static_cast<char>(b);
    std::u16string strText;
    cp.AppendDecoded(u8Bytes.data(), u8Bytes.size(), strText);
    ASSERT_EQ(strText.size(), 256u);
    EXPECT_EQ(strText[0x80], u'\u20ac');
    EXPECT_EQ(strText[0x81], u'\u0081');  // undefined in windows-1252
    EXPECT_EQ(strText[0xE9], u'\u00e9');
    std::string u8Back;
    cp.AppendEncoded(strText, u8Back);
    EXPECT_EQ(u8Back, u8Bytes);
}

TEST(CCodePage, MissingCharactersBecomeOneQuestionMarkPerUnit) {
    std::string u8Out;
    CCodePage::GetDefault().AppendEncoded(u"a\u4e2d\U0001F600b", u8Out);
    EXPECT_EQ(u8Out, "a???b");
}

TEST(CCodePage, OtherSingleByteCodePages) {
    std::string u8Error;
    auto p1251 = CCodePage::Create("cp1251", u8Error);
    ASSERT_NE(p1251, nullptr) << u8Error;
    EXPECT_EQ(p1251->DecodeByte(0xC0), u'\u0410');
    auto pLatin2 = CCodePage::Create("ISO-8859-2", u8Error);
    ASSERT_NE(pLatin2, nullptr) << u8Error;
    std::string u8Out;
    pLatin2->AppendEncoded(u"\u0141", u8Out);
    EXPECT_EQ(u8Out, "\xA3");
}

TEST(CCodePage, RefusesWhatIsNotASingleByteAsciiCodePage) {
    for (const char* pszName : {"UTF-8", "UTF-16", "SHIFT_JIS", "IBM037", "no-such-page"}) {
        SCOPED_TRACE(pszName);
        std::string u8Error;
        EXPECT_EQ(CCodePage::Create(pszName, u8Error), nullptr);
        EXPECT_FALSE(u8Error.empty());
    }
}

}  // namespace
}  // namespace corvane
