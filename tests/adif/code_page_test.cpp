#include "adif/code_page.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

TEST(CCodePage, EveryByteOfTheDefaultSurvivesARoundTrip) {
    const CCodePage& cp = CCodePage::GetDefault();
    std::string strBytes;
    for (int b = 0; b < 256; ++b)
        strBytes += static_cast<char>(b);
    std::u16string strText;
    cp.AppendDecoded(strBytes.data(), strBytes.size(), strText);
    ASSERT_EQ(strText.size(), 256u);
    EXPECT_EQ(strText[0x80], u'\u20ac');
    EXPECT_EQ(strText[0x81], u'\u0081');  // undefined in windows-1252
    EXPECT_EQ(strText[0xE9], u'\u00e9');
    std::string strBack;
    cp.AppendEncoded(strText, strBack);
    EXPECT_EQ(strBack, strBytes);
}

TEST(CCodePage, MissingCharactersBecomeOneQuestionMarkPerUnit) {
    std::string strOut;
    CCodePage::GetDefault().AppendEncoded(u"a\u4e2d\U0001F600b", strOut);
    EXPECT_EQ(strOut, "a???b");
}

TEST(CCodePage, OtherSingleByteCodePages) {
    std::string strError;
    auto p1251 = CCodePage::Create("cp1251", strError);
    ASSERT_NE(p1251, nullptr) << strError;
    EXPECT_EQ(p1251->DecodeByte(0xC0), u'\u0410');
    auto pLatin2 = CCodePage::Create("ISO-8859-2", strError);
    ASSERT_NE(pLatin2, nullptr) << strError;
    std::string strOut;
    pLatin2->AppendEncoded(u"\u0141", strOut);
    EXPECT_EQ(strOut, "\xA3");
}

TEST(CCodePage, RefusesWhatIsNotASingleByteAsciiCodePage) {
    for (const char* pszName : {"UTF-8", "UTF-16", "SHIFT_JIS", "IBM037", "no-such-page"}) {
        SCOPED_TRACE(pszName);
        std::string strError;
        EXPECT_EQ(CCodePage::Create(pszName, strError), nullptr);
        EXPECT_FALSE(strError.empty());
    }
}

}  // namespace
}  // namespace corvane
