/*
 * Checks the single-byte code pages in both directions, byte to UTF-16 unit and back, on strings
 * and through a file that is read and written again, and then the encoding choices built on them.
 * CCodePage::Create returns a page for a name, or null with an error text. ParseEncodingSetting
 * puts such a page in a setting, and CFileEncoding tells which characters an encoding can hold.
 */
#include "adif/code_page.h"
#include "adif/file_encoding.h"

#include <gtest/gtest.h>

#include "adif/adif_file.h"
#include "adif/adif_record.h"
#include "support/temp_dir.h"

namespace corvane {
namespace {

TEST(CCodePage, EveryByteOfTheDefaultSurvivesARoundTrip) {
    const CCodePage& cp = CCodePage::GetDefault();
    std::string u8Bytes;
    for (int b = 0; b < 256; ++b)
        u8Bytes += static_cast<char>(b);
    std::u16string strText;
    // The bytes include zero, so the length is passed along with the pointer. That the 256 units
    // encode back to the same bytes also shows that no two bytes share a unit.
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
    // The Chinese character is one UTF-16 unit and the emoji a surrogate pair of two, which makes
    // three question marks between a and b.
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

// The bytes windows-1252 leaves undefined come back from a read and a write as they were, as
// does a defined one beside them.
TEST(CCodePage, UndefinedWindows1252BytesSurviveReadAndWrite) {
    struct SRow {
        char m_chByte;
        char16_t m_unit;  // what the field holds after reading
    };
    const SRow rows[] = {{'\x81', u'\u0081'}, {'\x8D', u'\u008d'}, {'\x8F', u'\u008f'},
                         {'\x90', u'\u0090'}, {'\x9D', u'\u009d'}, {'\x80', u'\u20ac'}};
    CTempDir dir;
    for (const SRow& row : rows) {
        SCOPED_TRACE(static_cast<int>(static_cast<unsigned char>(row.m_chByte)));
        // The length 3 counts bytes: A, the byte under test and B. The byte is added as a separate
        // char because a hex escape takes in all the hex digits that follow, so the B would become
        // part of it in a single literal.
        const std::string u8Record = std::string("<call:3>A") + row.m_chByte + "B<eor>\r\n";
        CADIFile in;
        ASSERT_TRUE(in.Open(dir.Write("in.adi", u8Record), CADIFile::EMode::kRead));
        std::u16string strName, strType, strValue;
        ASSERT_EQ(in.ReadField(strName, strType, strValue), 0);
        EXPECT_EQ(strValue, std::u16string(u"A") + row.m_unit + u"B");
        CADIFRecord record;
        record.SetField(strName, strType, strValue);
        const std::string u8Out = dir.Path("out.adi");
        {
            CADIFile out;
            ASSERT_TRUE(out.Open(u8Out, CADIFile::EMode::kCreateWrite));
            record.WriteTo(out);
            // The file is closed before ReadBytes reads it, as bytes still in a buffer would be
            // missing from the comparison.
            out.Close();
        }
        EXPECT_EQ(ReadBytes(u8Out), u8Record);
    }
}

TEST(CCodePage, RefusesWhatIsNotASingleByteAsciiCodePage) {
    struct SRow {
        const char* m_pszName;
        const char* m_pszError;
    };
    // The message quotes the name as it was given, slashes included. SHIFT_JIS has multi-byte
    // characters too, but its ASCII mismatch is what gets reported. CP-1252 is unknown although
    // cp1252 is a valid name, so the hyphen counts as part of the name.
    const SRow rows[] = {
        {"UTF-8", "\"UTF-8\" is not a single-byte code page"},
        {"utf-16//", "\"utf-16//\" is not a single-byte code page"},
        {"SHIFT_JIS", "\"SHIFT_JIS\" is not an ASCII-compatible single-byte code page"},
        {"EUC-KR", "\"EUC-KR\" is not a single-byte code page"},
        {"IBM037", "\"IBM037\" is not an ASCII-compatible single-byte code page"},
        {"no-such-page", "unknown code page \"no-such-page\""},
        {"CP-1252", "unknown code page \"CP-1252\""},
        // iconv reads a name that is empty once cleaned as the locale's charset: not here.
        {"", "unknown code page \"\""},
        {"//", "unknown code page \"//\""},
        {"\xC3\xA9", "unknown code page \"\xC3\xA9\""},
    };
    for (const SRow& row : rows) {
        SCOPED_TRACE(row.m_pszName);
        std::string u8Error;
        EXPECT_EQ(CCodePage::Create(row.m_pszName, u8Error), nullptr);
        EXPECT_EQ(u8Error, row.m_pszError);
    }
}

// Names are found as iconv finds them, whatever the letter case and the decoration.
TEST(CCodePage, NamesAnAliasOrADecoratedFormFinds) {
    struct SRow {
        const char* m_pszName;
        unsigned char m_byte;
        char16_t m_unit;
    };
    // Letter case, outer spaces and a suffix after slashes make no difference. Byte 0xA4 tells
    // ISO-8859-1 from ISO-8859-15, which has the euro sign there. us-ascii defines nothing above
    // 0x7F, so 0xE9 gets the unit of its own value, as 0x81 does in windows-1252.
    const SRow rows[] = {
        {"cp1252", 0x80, u'\u20ac'},
        {"Windows-1252//TRANSLIT", 0x80, u'\u20ac'},
        {" ms-ansi ", 0x80, u'\u20ac'},
        {"latin1", 0xE9, u'\u00e9'},
        {"ISO_8859-1:1987", 0xA4, u'\u00a4'},
        {"iso-8859-15", 0xA4, u'\u20ac'},
        {"850", 0x80, u'\u00c7'},
        {"CSPC850MULTILINGUAL", 0xD5, u'\u0131'},
        {"ibm866", 0x80, u'\u0410'},
        {"koi8-r", 0xC1, u'\u0430'},
        {"MACINTOSH", 0xA5, u'\u2022'},
        {"us-ascii", 0xE9, u'\u00e9'},
    };
    for (const SRow& row : rows) {
        SCOPED_TRACE(row.m_pszName);
        std::string u8Error;
        const auto pPage = CCodePage::Create(row.m_pszName, u8Error);
        ASSERT_NE(pPage, nullptr) << u8Error;
        // The page reports the spelling it was asked for, not a canonical name: " ms-ansi " keeps
        // its spaces.
        EXPECT_EQ(pPage->GetName(), row.m_pszName);
        EXPECT_EQ(pPage->DecodeByte(row.m_byte), row.m_unit);
        std::string u8Back;
        pPage->AppendEncoded(std::u16string(1, row.m_unit), u8Back);
        EXPECT_EQ(u8Back, std::string(1, static_cast<char>(row.m_byte)));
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
        // A refused name must bring an error text. The setting is not looked at then, so the
        // choice and code page in those rows are not compared.
        if (row.m_nResult != 0) {
            EXPECT_FALSE(u8Error.empty());
            continue;
        }
        EXPECT_EQ(setting.m_eChoice, row.m_eChoice);
        // For auto this is the fallback page. The UTF-8 rows expect windows-1252 as well, so the
        // pointer must be set for each accepted choice.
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
    EXPECT_TRUE(windows1252.CanHold(U'\u20ac'));
    // U+0142 fits in one UTF-16 unit but has no byte in windows-1252. The emoji lies above 0xFFFF,
    // and CanHold takes it as one whole code point, not as two surrogates.
    EXPECT_FALSE(windows1252.CanHold(U'\u0142'));
    EXPECT_FALSE(windows1252.CanHold(U'\U0001F600'));
    const CFileEncoding utf8 = CFileEncoding::Utf8();
    EXPECT_TRUE(utf8.CanHold(U'\u0142'));
    EXPECT_TRUE(utf8.CanHold(U'\U0001F600'));
    EXPECT_EQ(utf8.GetName(), "UTF-8");
}

}  // namespace
}  // namespace corvane
