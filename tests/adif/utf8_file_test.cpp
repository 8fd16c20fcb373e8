/*
 * Checks UTF-8 from the codec up to whole ADIF files. utf8::Decode keeps a byte that is not valid
 * UTF-8 as a lone low surrogate, U+DC00 plus the byte, and utf8::Encode turns it back, so such
 * bytes survive reading and writing. CADIFile works in the encoding it was constructed with; the
 * tests compare the bytes it writes and the fields it reads, using files in a CTempDir. Lengths in
 * tags are written as byte counts, but a reader also has to cope with files that count characters.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "adif/adif_file.h"
#include "adif/adif_record.h"
#include "adif/byte_scan.h"
#include "adif/text.h"
#include "adif/utf8_codec.h"
#include "support/temp_dir.h"

namespace corvane {
namespace {

using namespace std::string_literals;

// The bytes the text stands for in a UTF-8 file, escaped bytes as themselves.
std::string EncodeBytes(std::u16string_view text) {
    // Encode gets a pointer and no size, so the buffer must have its full length beforehand.
    std::string u8Bytes(utf8::GetEncodedLength(text), '\0');
    utf8::Encode(text, u8Bytes.data());
    return u8Bytes;
}

TEST(Utf8Codec, AnyBytesSurviveDecodingAndEncoding) {
    struct SRow {
        const char* m_pszName;
        std::string m_u8Bytes;
        std::u16string m_strText;
    };
    // Invalid input is escaped byte by byte: E9 becomes U+DCE9, and the overlong pair C0 AF
    // becomes two units and not a slash. Some literals are split because the next letter is a hex
    // digit.
    const SRow rows[] = {
        {"two, three and four bytes", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80",
         u"\u00e9\u20ac\U0001F600"},
        {"windows-1252 bytes",
         "Ren\xE9"
         "e",
         u"Ren\xDCE9"
         u"e"},
        {"overlong and surrogate forms", "\xC0\xAF\xED\xA0\x80", u"\xDCC0\xDCAF\xDCED\xDCA0\xDC80"},
        {"a sequence cut by the end", "ab\xE2\x82", u"ab\xDCE2\xDC82"},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", u"\xDCF4\xDC90\xDC80\xDC80"},
        {"a stray continuation byte", "\x80x", u"\xDC80x"},
    };
    for (const SRow& row : rows) {
        SCOPED_TRACE(row.m_pszName);
        std::u16string strText;
        utf8::Decode(row.m_u8Bytes.data(), row.m_u8Bytes.size(), strText);
        EXPECT_EQ(strText, row.m_strText);
        EXPECT_EQ(utf8::GetEncodedLength(strText), row.m_u8Bytes.size());
        std::string u8Out(utf8::GetEncodedLength(strText), '\0');
        // The returned end must agree with GetEncodedLength, by which the buffer was sized.
        EXPECT_EQ(utf8::Encode(strText, u8Out.data()), u8Out.data() + u8Out.size());
        EXPECT_EQ(u8Out, row.m_u8Bytes);
    }
    // A lone surrogate that stands for no byte has nothing to be written as.
    std::string u8Out(3, '\0');
    // U+D800 is a high surrogate, and U+DC10 would stand for byte 0x10, which is ASCII and needs
    // no escape.
    utf8::Encode(u"\xD800x\xDC10", u8Out.data());
    EXPECT_EQ(u8Out, "?x?");
}

TEST(Utf8Codec, ValidatorAcrossPieces) {
    const std::string u8Text =
        "ab\xE2\x82\xAC"
        "cd\xF0\x9F\x98\x80";
    // The eleven bytes are cut at twelve places, both ends included. At 3 the first piece ends
    // after E2 and the second starts with 82 AC, so the validator has to carry the open sequence
    // from one Feed to the next.
    for (size_t nCut = 0; nCut <= u8Text.size(); ++nCut) {
        SCOPED_TRACE(nCut);
        utf8::CValidator validator;
        EXPECT_TRUE(validator.Feed(u8Text.data(), nCut));
        EXPECT_TRUE(validator.Feed(u8Text.data() + nCut, u8Text.size() - nCut));
        EXPECT_TRUE(validator.Finish());
        EXPECT_TRUE(validator.HasMultiByte());
    }
    utf8::CValidator cut;
    // Feed accepts the open sequence because more bytes could follow; Finish is what finds it cut.
    EXPECT_TRUE(cut.Feed("ab\xE2\x82", 4));
    EXPECT_FALSE(cut.Finish());
    utf8::CValidator windows1252;
    // EB opens a three-byte sequence, but a space follows, so Feed can already refuse.
    EXPECT_FALSE(windows1252.Feed("Zo\xEB <", 5));
    utf8::CValidator ascii;
    EXPECT_TRUE(ascii.Feed("<call:1>A<eor>", 14));
    EXPECT_TRUE(ascii.Finish());
    EXPECT_FALSE(ascii.HasMultiByte());
}

// The ASCII tests read and write words, not bytes: one character outside ASCII is seen at any
// place in texts of every length around a word's.
TEST(Utf8Codec, OneNonAsciiCharacterIsSeenAnywhere) {
    CTempDir dir;
    // 17 is two words of eight bytes and one byte more.
    for (size_t n = 0; n <= 17; ++n) {
        const std::string u8Ascii(n, 'a');
        EXPECT_TRUE(bytescan::IsAscii(u8Ascii.data(), n)) << n;
        for (size_t k = 0; k < n; ++k) {
            SCOPED_TRACE("length " + std::to_string(n) + ", at " + std::to_string(k));
            std::string u8Bytes = u8Ascii;
            u8Bytes[k] = '\xE9';
            EXPECT_FALSE(bytescan::IsAscii(u8Bytes.data(), n));
            // Written as a value, a name and a type, in both encodings.
            std::u16string strText(n, u'a');
            strText[k] = u'\u00e9';
            for (const bool bUtf8 : {false, true}) {
                const std::string u8Path = dir.Path("out.adi");
                {
                    CADIFile file(bUtf8 ? CFileEncoding::Utf8()
                                        : CFileEncoding::SingleByte(CCodePage::GetDefault()));
                    ASSERT_TRUE(file.Open(u8Path, CADIFile::EMode::kCreateWrite));
                    file.WriteField(u"v", u"", strText);
                    // The arguments are name, type and value, so this field carries the text in
                    // the tag, while the one before carries it as the value.
                    file.WriteField(strText, strText, u"x");
                    file.Close();
                }
                // The count in the tag is of encoded bytes: for n = 3 it is 3 in windows-1252 and
                // 4 in UTF-8, where the accented letter takes two.
                const std::string u8Text = bUtf8 ? EncodeBytes(strText) : u8Bytes;
                EXPECT_EQ(ReadBytes(u8Path), "<v:" + std::to_string(u8Text.size()) + ">" + u8Text +
                                                 "<" + u8Text + ":1:" + u8Text + ">x")
                    << (bUtf8 ? "UTF-8" : "windows-1252");
            }
        }
    }
}

// The values of the fields a UTF-8 reader gives for a file's bytes, "|" between them.
std::string ReadValues(const CTempDir& dir, const std::string& u8Bytes) {
    CADIFile file(CFileEncoding::Utf8());
    EXPECT_TRUE(file.Open(dir.Write("in.adi", u8Bytes), CADIFile::EMode::kRead));
    std::u16string strName, strType, strValue;
    std::string u8Values;
    // The end of a record arrives as a field named "eor" and is left out. Values go through
    // EncodeBytes so that escaped bytes come back as themselves.
    while (file.ReadField(strName, strType, strValue) == 0) {
        if (strName != u"eor")
            u8Values +=
                (u8Values.empty() ? "" : "|") + ToUtf8(strName) + "=" + EncodeBytes(strValue);
    }
    return u8Values;
}

TEST(Utf8Reader, DeclaredLengthsCountBytesOrElseCharacters) {
    struct SRow {
        const char* m_pszName;
        std::string m_u8Bytes;
        std::string m_u8Values;
    };
    const SRow rows[] = {
        {"bytes", "<name:7>M\xC3\xBCller <qth:4>Zo\xC3\xAB\n<eor>",
         "name=M\xC3\xBCller|qth=Zo\xC3\xAB"},
        {"characters: bytes end inside one", "<qth:3>Zo\xC3\xAB<eor>", "qth=Zo\xC3\xAB"},
        {"characters: bytes leave a letter before the next tag",
         "<name:12>Ren\xC3\xA9"
         "e M\xC3\xBCller\r\n<call:4>W1AW<eor>",
         "name=Ren\xC3\xA9"
         "e M\xC3\xBCller|call=W1AW"},
        {"characters to the end of the file", "<name:4>J\xC3\xB6rg", "name=J\xC3\xB6rg"},
        {"neither ends cleanly: bytes, not cut inside a character", "<qth:3>Zo\xC3\xAB X <eor>",
         "qth=Zo"},
        {"bytes with a comment after them", "<name:7>M\xC3\xBCller // x\n<eor>",
         "name=M\xC3\xBCller"},
        {"a stray byte counts as one character", "<qth:5>Caf\xE9\xC3\xA9<eor>",
         "qth=Caf\xE9\xC3\xA9"},
        {"four-byte characters counted as characters", "<comment:4>73 \xF0\x9F\x98\x80 <eor>",
         "comment=73 \xF0\x9F\x98\x80"},
    };
    CTempDir dir;
    for (const SRow& row : rows) {
        SCOPED_TRACE(row.m_pszName);
        // In the last row the count 4 covers 7, 3, the space and the emoji, which counts once
        // though it is two UTF-16 units.
        EXPECT_EQ(ReadValues(dir, row.m_u8Bytes), row.m_u8Values);
    }
}

TEST(Utf8Reader, AValueCutByTheWindowEndsOnACharacter) {
    // 1,500 two-byte letters: the window holds part of them, cut between two bytes of one.
    std::string u8Value;
    for (int i = 0; i < 1500; ++i)
        u8Value += "\xC3\xA9";
    CTempDir dir;
    // The extra space moves the letters by one byte, so with the window's edge at a fixed place
    // one of the two runs splits a letter.
    for (const std::string& u8Pad : {""s, " "s}) {
        SCOPED_TRACE(u8Pad.size());
        CADIFile file(CFileEncoding::Utf8());
        ASSERT_TRUE(
            file.Open(dir.Write("long.adi", u8Pad + "<notes:3000>" + u8Value + "<call:4>W1AW<eor>"),
                      CADIFile::EMode::kRead));
        std::u16string strName, strType, strValue;
        ASSERT_EQ(file.ReadField(strName, strType, strValue), 0);
        EXPECT_FALSE(strValue.empty());
        // How many letters are kept depends on the window, so only the content is compared; half a
        // letter at the end would show as another character.
        EXPECT_EQ(strValue, std::u16string(strValue.size(), u'\u00e9'));
        // The rest of the long value has to be passed over, or this read would not arrive at the
        // call field.
        ASSERT_EQ(file.ReadField(strName, strType, strValue), 0);
        EXPECT_EQ(strValue, u"W1AW");
    }
}

TEST(Utf8Writer, ByteCountsEscapedBytesAndTheMark) {
    CTempDir dir;
    const std::string u8Path = dir.Path("out.adi");
    {
        CADIFile file(CFileEncoding::Utf8());
        ASSERT_TRUE(file.Open(u8Path, CADIFile::EMode::kCreateWrite));
        // Comes before the header text because the mark has to be the first three bytes of the
        // file.
        file.WriteByteOrderMark();
        file.WriteText(u"h\u00e9ader", true);
        CADIFRecord record;
        record.SetField(u"name", u"", u"M\u00fcller \U0001F600");
        record.SetField(u"qth", u"", u"Caf\xDCE9");  // the escape of byte E9
        record.WriteTo(file);
        file.Close();
    }
    const std::string u8Bytes = ReadBytes(u8Path);
    // Three bytes of mark, seven of header text and the line end make 12.
    EXPECT_EQ(u8Bytes.substr(0, 12),
              "\xEF\xBB\xBFh\xC3\xA9"
              "ader\r\n");
    // The count is 7 bytes for the name, 1 for the space and 4 for the emoji. Searching leaves the
    // order of the fields open.
    EXPECT_NE(u8Bytes.find("<name:12>M\xC3\xBCller \xF0\x9F\x98\x80"), std::string::npos);
    EXPECT_NE(u8Bytes.find("<qth:4>Caf\xE9"), std::string::npos);
    // Read back, the header has no mark and every value is as written.
    CADIFile input(CFileEncoding::Utf8());
    ASSERT_TRUE(input.Open(u8Path, CADIFile::EMode::kRead));
    std::u16string strHeader;
    // The result -1 does not end the reading: the loop below still gets the fields from the same
    // file.
    EXPECT_EQ(input.ReadHeader(strHeader), -1);  // no "<eoh>" in this file
    EXPECT_TRUE(input.HasByteOrderMark());
    CADIFRecord record;
    bool bEnd = false;
    // The body is empty because ReadFieldInto stores the field itself. bEnd is tested first, so
    // nothing is read past the end of the record.
    while (!bEnd && input.ReadFieldInto(record, bEnd) == 0) {
    }
    std::u16string strType, strValue;
    ASSERT_EQ(record.GetField(u"qth", strType, strValue), 0);
    EXPECT_EQ(strValue, u"Caf\xDCE9");
    ASSERT_EQ(record.GetField(u"name", strType, strValue), 0);
    EXPECT_EQ(strValue, u"M\u00fcller \U0001F600");
}

TEST(Utf8Reader, HeaderWithoutTheMark) {
    CTempDir dir;
    CADIFile file(CFileEncoding::Utf8());
    ASSERT_TRUE(
        file.Open(dir.Write("h.adi", "\xEF\xBB\xBFLog of J\xC3\xB6rg\n<eoh>\n<call:4>W1AW<eor>"),
                  CADIFile::EMode::kRead));
    std::u16string strHeader;
    EXPECT_EQ(file.ReadHeader(strHeader), 0);
    // The line break before "<eoh>" belongs to the header text, the mark does not.
    EXPECT_EQ(strHeader, u"Log of J\u00f6rg\n");
    EXPECT_TRUE(file.HasByteOrderMark());
    // The same bytes in windows-1252 keep the mark as header text, as they always did.
    CADIFile windows1252;
    // Opens the file written above a second time. Without an encoding given, the reader takes
    // single bytes, so EF BB BF become three characters and the two bytes of the accented letter
    // become two.
    ASSERT_TRUE(windows1252.Open(dir.Path("h.adi"), CADIFile::EMode::kRead));
    EXPECT_EQ(windows1252.ReadHeader(strHeader), 0);
    EXPECT_EQ(strHeader, u"\u00ef\u00bb\u00bfLog of J\u00c3\u00b6rg\n");
    EXPECT_FALSE(windows1252.HasByteOrderMark());
}

}  // namespace
}  // namespace corvane
