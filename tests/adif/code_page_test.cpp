/*
 * Checks the handling of text encodings, from the setting down to single bytes. CCodePage converts
 * between bytes and UTF-16, ParseEncodingSetting turns a setting text into a choice together with
 * a code page, and CFileEncoding tells whether a character can be written in an encoding. A
 * refused name gives a null page or the result -1, with an error text beside it.
 */
#include "adif/code_page.h"
#include "adif/file_encoding.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

TEST(CCodePage, EveryByteOfTheDefaultSurvivesARoundTrip) {
    const CCodePage& cp = CCodePage::GetDefault();
    std::string u8Bytes;
    // The counter is an int because an 8-bit char could not reach 256 and end the loop.
    for (int b = 0; b < 256; ++b)
        u8Bytes += static_cast<char>(b);
    std::u16string strText;
    cp.AppendDecoded(u8Bytes.data(), u8Bytes.size(), strText);
    ASSERT_EQ(strText.size(), 256u);
    EXPECT_EQ(strText[0x80], u'\u20ac');
    // The byte decodes to the code of the same value, which lets the way back give 0x81 again.
    EXPECT_EQ(strText[0x81], u'\u0081');  // undefined in windows-1252
    EXPECT_EQ(strText[0xE9], u'\u00e9');
    std::string u8Back;
    cp.AppendEncoded(strText, u8Back);
    EXPECT_EQ(u8Back, u8Bytes);
}

TEST(CCodePage, MissingCharactersBecomeOneQuestionMarkPerUnit) {
    std::string u8Out;
    // The emoji is a surrogate pair, so it gives two question marks, and the Chinese character
    // gives one.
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
    // The first three need more than one byte for some characters. IBM037 is a single-byte page
    // but an EBCDIC one, where letters do not have their ASCII codes.
    for (const char* pszName : {"UTF-8", "UTF-16", "SHIFT_JIS", "IBM037", "no-such-page"}) {
        SCOPED_TRACE(pszName);
        std::string u8Error;
        EXPECT_EQ(CCodePage::Create(pszName, u8Error), nullptr);
        EXPECT_FALSE(u8Error.empty());
    }
}

}  // namespace
}  // namespace corvane

namespace corvane {
namespace {

TEST(ParseEncodingSetting, AutoUtf8AndCodePageNames) {
    struct SRow {
        const char* m_pszName;
        int m_nResult;
        EEncodingChoice m_eChoice;
        const char* m_pszCodePage;  // the code page, or the fallback
    };
    // The page stays windows-1252 for auto and UTF-8, where it is only the fallback. For a code
    // page, GetName returns the spelling that was asked for, such as "cp1251".
    const SRow rows[] = {
        {"auto", 0, EEncodingChoice::kAuto, "windows-1252"},
        {"AUTO", 0, EEncodingChoice::kAuto, "windows-1252"},
        {"UTF-8", 0, EEncodingChoice::kUtf8, "windows-1252"},
        {"utf8", 0, EEncodingChoice::kUtf8, "windows-1252"},
        {"windows-1252", 0, EEncodingChoice::kCodePage, "windows-1252"},
        {"cp1251", 0, EEncodingChoice::kCodePage, "cp1251"},
        {"UTF-16", -1, EEncodingChoice::kAuto, ""},
        {"no-such-page", -1, EEncodingChoice::kAuto, ""},
    };
    for (const SRow& row : rows) {
        SCOPED_TRACE(row.m_pszName);
        SEncodingSetting setting;
        std::string u8Error;
        ASSERT_EQ(ParseEncodingSetting(row.m_pszName, setting, u8Error), row.m_nResult);
        // A refused row must stop here, before m_pCodePage is used.
        if (row.m_nResult != 0) {
            EXPECT_FALSE(u8Error.empty());
            continue;
        }
        EXPECT_EQ(setting.m_eChoice, row.m_eChoice);
        EXPECT_EQ(setting.m_pCodePage->GetName(), row.m_pszCodePage);
    }
    // Every code page the help texts name can be used.
    for (const char* pszName : kCommonCodePages) {
        SEncodingSetting setting;
        std::string u8Error;
        EXPECT_EQ(ParseEncodingSetting(pszName, setting, u8Error), 0) << pszName << ": " << u8Error;
    }
}

TEST(CFileEncoding, WhatEachEncodingHolds) {
    const CFileEncoding windows1252 = CFileEncoding::SingleByte(CCodePage::GetDefault());
    EXPECT_TRUE(windows1252.CanHold(U'\u00fc'));
    // The euro sign is byte 0x80 in windows-1252 though its code point is far above 255, so the
    // size of the code point does not decide the answer.
    EXPECT_TRUE(windows1252.CanHold(U'\u20ac'));
    EXPECT_FALSE(windows1252.CanHold(U'\u0142'));
    EXPECT_FALSE(windows1252.CanHold(U'\U0001F600'));
    const CFileEncoding utf8 = CFileEncoding::Utf8();
    EXPECT_TRUE(utf8.CanHold(U'\u0142'));
    EXPECT_TRUE(utf8.CanHold(U'\U0001F600'));
    EXPECT_EQ(utf8.GetName(), "UTF-8");
}

}  // namespace
}  // namespace corvane
