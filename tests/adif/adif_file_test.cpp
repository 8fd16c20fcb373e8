/*
 * Checks how ADIF logs are read and written through CADIFile and CADIFRecord. Small inputs and
 * sample logs are compared with tables of expected fields, while sample logs, a corpus and
 * generated bytes are compared with ReadFieldsByWindows, a slow reference reading over the whole
 * file in memory. ReadRecordsBothWays adds a second agreement: reading field by field and reading
 * straight into a reused record must give equal records and stop at the same position. The writer
 * tests compare the bytes on disk, some of them while the file is still open, to pin down when
 * pending bytes go out. A change to the rules for lengths, record ends or zero bytes has to be
 * made in the reference and in the tables as well as in the reader.
 */
#include "adif/adif_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <vector>

#include "adif/adif_record.h"
#include "adif/text.h"
#include "support/fixture_corpus.h"
#include "support/temp_dir.h"

namespace corvane {
namespace {

// One field as the reader hands it out: name and type in lower case, value with its case kept. An
// empty type means the tag named none. The defaulted comparison lets EXPECT_EQ compare whole
// vectors of fields.
struct SField {
    std::u16string m_strName;
    std::u16string m_strType;
    std::u16string m_strValue;
    bool operator==(const SField&) const = default;
};

// GoogleTest finds this by argument-dependent lookup and prints a failed comparison as
// "qso_date:d=20240101" rather than as raw bytes.
std::ostream& operator<<(std::ostream& os, const SField& f) {
    return os << ToUtf8(f.m_strName) << ":" << ToUtf8(f.m_strType) << "=" << ToUtf8(f.m_strValue);
}

// What one pass over a file gave. The fields are gathered whatever the header result is, so a row
// can expect -1 together with fields.
struct SReadResult {
    int m_nHeaderResult = 0;
    std::u16string m_strHeader;
    std::vector<SField> m_vecFields;
};

// Reads the header, then the fields until ReadField returns something other than 0. The check on
// Open is EXPECT, not ASSERT, because GoogleTest's ASSERT macros need a function that returns
// void.
SReadResult ReadAll(const std::string& u8Path) {
    CADIFile file;
    EXPECT_TRUE(file.Open(u8Path, CADIFile::EMode::kRead));
    SReadResult result;
    // Must come before the first ReadField: it leaves the position behind the end-of-header tag,
    // or at the start of the file when there is no header.
    result.m_nHeaderResult = file.ReadHeader(result.m_strHeader);
    SField field;
    while (file.ReadField(field.m_strName, field.m_strType, field.m_strValue) == 0)
        result.m_vecFields.push_back(field);
    return result;
}

// A literal reading of one 2047-byte window per field, as the reader must behave, over the
// whole file held in memory: the buffered reader is checked against it. Two departures from the
// window: a declared length that runs past the end of the file or over a record's end ends the
// value at the next tag (blanks before it left out), and a longer value than the window holds is
// taken from the file whole, up to 1 MiB (a longer one ends the reading).
std::vector<SField> ReadFieldsByWindows(const std::string& u8Path, uint64_t nStart) {
    // The code page has to give one character per byte, because positions found in the decoded
    // window are used below as byte offsets into the file.
    const CCodePage& cp = CCodePage::GetDefault();
    const std::string f = ReadBytes(u8Path);
    // Reads as zero past the end of the file, so the scans below stop there by themselves: zero is
    // neither a name character, a digit, a letter nor a blank.
    auto at = [&f](size_t i) { return i < f.size() ? f[i] : '\0'; };
    // Space and the bytes 9 to 13, compared directly so that the locale has no say.
    auto isBlank = [](char ch) { return ch == ' ' || (ch >= '\t' && ch <= '\r'); };
    // The cast matters for bytes such as 0xE9, which are negative where char is signed;
    // std::isalnum is undefined for those.
    auto isNameChar = [](char ch) {
        return std::isalnum(static_cast<unsigned char>(ch)) || ch == '_';
    };
    // Whether a well-formed tag starts at i: "<", a name of at least one character, then
    // optionally ":" with digits, then optionally ":" with letters, then ">". It is stricter than
    // the main loop, which also takes "<call: 6>" as a tag; it serves to find where an overlong
    // value ends, so stray brackets in text must not count.
    auto isTagAt = [&](size_t i) {
        size_t j = i + 1;
        while (isNameChar(at(j)))
            ++j;
        if (at(i) != '<' || j == i + 1)
            return false;
        if (at(j) == ':') {
            const size_t nDigits = ++j;
            while (at(j) >= '0' && at(j) <= '9')
                ++j;
            if (j == nDigits)
                return false;
            if (at(j) == ':') {
                const size_t nType = ++j;
                while (std::isalpha(static_cast<unsigned char>(at(j))))
                    ++j;
                if (j == nType)
                    return false;
            }
        }
        return at(j) == '>';
    };
    // Decides whether a declared length has swallowed a record's end. An end-of-record tag inside
    // the value is not enough, since a comment may hold one as text. It counts as swallowed when
    // another tag follows it inside the value, or when the value stops at something that is not a
    // tag. The caller makes sure that the range lies within the file.
    auto runsOverRecordEnd = [&](size_t nFrom, size_t nLen) {
        bool bRecordEnd = false;
        // Tags that start inside the value are looked at even if they close beyond it. With
        // "<call:8>N0XMPL<eor>" the 8 bytes are "N0XMPL<e", and the tag starting at byte 6 still
        // counts.
        for (size_t i = f.find('<', nFrom); i < nFrom + nLen; i = f.find('<', i + 1)) {
            const std::u16string strTag = ToLowerAZ(FromUtf8(f.substr(i + 1, 3)));
            const size_t nClose = f.find('>', i + 4);
            // Takes "<eor>" and "<eor:0>" in either case, with the closing bracket less than 32
            // bytes from the opening one. A missing bracket gives npos, which fails the same test.
            if (strTag != u"eor" || (at(i + 4) != '>' && at(i + 4) != ':') || nClose >= i + 32)
                continue;
            bRecordEnd = true;
            // For "<call:20>N0XMPL<eor>\n<call:6>N1XMPL" the tag ends at byte 11 of the value, the
            // line break is skipped and "<call:6>" starts at 12, still inside the 20 bytes: the
            // length ran over the record's end.
            size_t j = nClose + 1;
            while (j < nFrom + nLen && isBlank(at(j)))
                ++j;
            if (j < nFrom + nLen && isTagAt(j))
                return true;
        }
        // In "<comment:9>a <eor> b<eor>" the text "b" follows the inner tag and the value stops
        // right before a "<", so the length is believed. In the 8-byte case above the value stops
        // at "o", so it is not.
        size_t j = nFrom + nLen;
        while (j < f.size() && isBlank(f[j]))
            ++j;
        return bRecordEnd && j < f.size() && f[j] != '<';
    };
    std::vector<SField> fields;
    uint64_t p = nStart;
    // Each pass takes one field at p. The reading ends at the end of the file, when the window
    // holds no complete tag, or at a value longer than 1 MiB.
    for (;;) {
        // At most 2047 bytes are copied in, so the last byte stays zero and the text is
        // terminated.
        char window[2048] = {};
        const std::string u8Window = p < f.size() ? f.substr(p, 2047) : std::string();
        const size_t n = u8Window.size();
        if (n == 0)
            break;
        u8Window.copy(window, n);
        std::u16string w;
        // Decoding stops at the first zero byte, so w can be shorter than n. A tag behind a zero
        // byte is then not seen, which ends the reading just as a window without a tag does.
        cp.AppendDecoded(window, strnlen(window, n), w);
        const size_t c = w.find(u'<');
        // The bracket is searched from the "<" on, so a ">" in skipped text, as in "A -> <eor>",
        // does not close the tag.
        const size_t e = c == std::u16string::npos ? c : w.find(u'>', c);
        if (e == std::u16string::npos)
            break;
        const std::u16string tag = ToLowerAZ(w.substr(c + 1, e - c - 1));
        // For "qso_date:8:d" k1 is 8 and k2 is 10: the name is what precedes k1, the length lies
        // between the two and the type follows k2.
        const size_t k1 = tag.find(u':');
        const size_t k2 = tag.find(u':', k1 == std::u16string::npos ? 0 : k1 + 1);
        SField field;
        std::u16string strLength;
        // Without a colon, or with one in first place, the whole tag is the name and there is no
        // length. "<:5:d>" becomes the name ":5:d", yet its type "d" is still taken below.
        if (k1 == std::u16string::npos || k1 == 0) {
            field.m_strName = tag;
        } else {
            field.m_strName = tag.substr(0, k1);
            strLength = tag.substr(k1 + 1, (k2 == std::u16string::npos ? tag.size() : k2) - k1 - 1);
        }
        if (k2 != std::u16string::npos)
            field.m_strType = tag.substr(k2 + 1);
        // Blanks before the number and text after it do not matter: " 6" gives 6 and "3x" gives 3.
        // A negative length counts as 0, so the bytes after the tag are skipped as text.
        int64_t nLen = ReadLeadingInt(strLength);
        if (nLen < 0)
            nLen = 0;
        const size_t nValue = p + e + 1;
        // The cap keeps the sums below from overflowing on a length such as 99999999999999. It
        // lies far above the 1 MiB limit, so it does not change which values are accepted.
        const size_t nLenBytes = static_cast<size_t>(std::min<int64_t>(nLen, int64_t{1} << 40));
        const bool bInWindow = e + 1 + nLenBytes <= w.size();
        // True when a zero byte cut the window short and the value reaches past the cut. Such a
        // value ends at the zero byte, while the position still moves on by the declared length.
        const bool bZeroCut = w.size() < n && !bInWindow;
        // Decodes bytes from the file up to the first zero byte, so a value taken whole is cut in
        // the same way as one taken from the window.
        auto decode = [&](size_t nFrom, size_t nTo) {
            const std::string u8Value = f.substr(nFrom, nTo - nFrom);
            std::u16string strValue;
            cp.AppendDecoded(u8Value.data(), strnlen(u8Value.data(), u8Value.size()), strValue);
            return strValue;
        };
        // The order of the tests matters: the file's end is checked first, so runsOverRecordEnd
        // sees a range that lies within the file. The zero-byte case is left out because its
        // length is followed as declared.
        if (!bZeroCut && (nValue + nLenBytes > f.size() || runsOverRecordEnd(nValue, nLenBytes))) {
            // The value ends at the first well-formed tag after it, or at the end of the file when
            // there is none.
            size_t nTag = f.find('<', nValue);
            while (nTag != std::string::npos && !isTagAt(nTag))
                nTag = f.find('<', nTag + 1);
            if (nTag == std::string::npos)
                nTag = f.size();
            // Blanks before that tag belong to the layout, not to the value: "<call:10>AB \r\n"
            // gives "AB".
            size_t nEnd = nTag;
            while (nEnd > nValue && isBlank(f[nEnd - 1]))
                --nEnd;
            if (nEnd - nValue > (size_t{1} << 20))
                break;
            field.m_strValue = decode(nValue, nEnd);
            fields.push_back(field);
            // Continues at the tag found, not at the declared length; this keeps the record's end
            // and the following records from being lost.
            p = nTag;
            continue;
        }
        // The value crosses the window's edge, so it is read from the file. Exactly 1048576 bytes
        // are still accepted; one more ends the reading, and the field is not reported.
        if (!bInWindow && !bZeroCut) {
            if (nLenBytes > (size_t{1} << 20))
                break;
            field.m_strValue = decode(nValue, nValue + nLenBytes);
        } else {
            // With a zero cut, substr stops at the end of w. For "<call:5>AB\0CD<eor>" w ends
            // after "AB", which becomes the value.
            field.m_strValue = w.substr(e + 1, nLenBytes);
        }
        fields.push_back(field);
        // Moves on by the declared length, even if the value was cut. In the example above that is
        // 8 + 5 = 13, where "<eor>" starts. A position past the end gives an empty window and ends
        // the loop.
        p = p + e + 1 + static_cast<uint64_t>(nLen);
    }
    return fields;
}

// The records from nStart on, each as its fields in map order: once through ReadField and
// SetField into a fresh record per record, once through ReadFieldInto into one record reused
// with Clear. Both must give the same.
using CRecordFields = std::vector<std::vector<SField>>;
void ReadRecordsBothWays(const std::string& u8Path, uint64_t nStart, CRecordFields& byField,
                         CRecordFields& byRecord) {
    // Copies the fields in the order Walk visits them, so the comparison covers that order as well
    // as the contents.
    auto walk = [](const CADIFRecord& record) {
        std::vector<SField> fields;
        record.Walk([&fields](const CADIFField& f) {
            fields.push_back({f.m_strName, f.m_strType, f.m_strValue});
        });
        return fields;
    };
    CADIFile first;
    ASSERT_TRUE(first.Open(u8Path, CADIFile::EMode::kRead));
    first.Seek(nStart);
    // A record is added even when the reading stops before an end-of-record tag, so the list
    // closes with the fields left over, often none. The second loop does the same, which keeps the
    // two lists comparable.
    for (bool bMore = true; bMore;) {
        CADIFRecord record;
        SField field;
        // The end-of-record field closes the record and is not stored in it. bMore turns false
        // when the read fails, and that ends the outer loop too.
        while ((bMore = first.ReadField(field.m_strName, field.m_strType, field.m_strValue) == 0) &&
               field.m_strName != u"eor")
            record.SetField(field.m_strName, field.m_strType, field.m_strValue);
        byField.push_back(walk(record));
    }
    CADIFile second;
    ASSERT_TRUE(second.Open(u8Path, CADIFile::EMode::kRead));
    second.Seek(nStart);
    CADIFRecord reused;
    for (bool bMore = true; bMore;) {
        // Without Clear, fields of the previous record would show up in this one. bEnd starts
        // afresh for the same reason: a value left true would end the next record after its first
        // field.
        reused.Clear();
        bool bEnd = false;
        while ((bMore = second.ReadFieldInto(reused, bEnd) == 0) && !bEnd) {
        }
        byRecord.push_back(walk(reused));
    }
    // Equal records are not enough: both ways must also have used up the same bytes.
    EXPECT_EQ(second.GetPosition(), first.GetPosition());
}

TEST(ReadField, Cases) {
    struct SRow {
        const char* m_pszName;
        std::string m_u8Input;
        std::vector<SField> m_vecExpected;
    };
    // Longer than the 2047-byte window, so the value cannot come from a single window.
    const std::string u8LongValue(3000, 'x');
    // Inputs with a zero byte are built with an explicit length, since a plain literal would end
    // at the zero. The window rows count from the end of the leading <x:0>: 2037 blanks and the 9
    // bytes of "<call:1>A" make 2046 and fit, while 2047 blanks fill the window before any tag
    // appears.
    const std::vector<SRow> rows = {
        {"plain and typed",
         "<CALL:6>N0CALL<QSO_DATE:8:D>20240101",
         {{u"call", u"", u"N0CALL"}, {u"qso_date", u"d", u"20240101"}}},
        {"end-of-record forms",
         "<eor><EOR><eor:0>",
         {{u"eor", u"", u""}, {u"eor", u"", u""}, {u"eor", u"", u""}}},
        {"value holds brackets",
         "<comment:5>a<b>c<eor>",
         {{u"comment", u"", u"a<b>c"}, {u"eor", u"", u""}}},
        {"short length skips the rest as text",
         "<call:4>N0CALL<eor>",
         {{u"call", u"", u"N0CA"}, {u"eor", u"", u""}}},
        {"negative length", "<call:-3>xyz<eor>", {{u"call", u"", u""}, {u"eor", u"", u""}}},
        {"length past the end", "<call:10>AB", {{u"call", u"", u"AB"}}},
        {"overlong length: the value ends at the next tag",
         "<call:99999999999>AB<eor>",
         {{u"call", u"", u"AB"}, {u"eor", u"", u""}}},
        {"length past the end, no tag after it: blanks left out",
         "<call:10>AB \r\n",
         {{u"call", u"", u"AB"}}},
        {"length over the record's end",
         "<call:20>N0XMPL<eor>\n<call:6>N1XMPL<eor>",
         {{u"call", u"", u"N0XMPL"},
          {u"eor", u"", u""},
          {u"call", u"", u"N1XMPL"},
          {u"eor", u"", u""}}},
        {"length into the end-of-record tag",
         "<call:8>N0XMPL<eor>\n<call:2>K1<eor>",
         {{u"call", u"", u"N0XMPL"},
          {u"eor", u"", u""},
          {u"call", u"", u"K1"},
          {u"eor", u"", u""}}},
        {"length over a record's end that lands on a tag",
         "<comment:19>ab<eor>\r\n<call:2>K1<eor>",
         {{u"comment", u"", u"ab"}, {u"eor", u"", u""}, {u"call", u"", u"K1"}, {u"eor", u"", u""}}},
        {"a value holding an end-of-record tag as text",
         "<comment:9>a <eor> b<eor>",
         {{u"comment", u"", u"a <eor> b"}, {u"eor", u"", u""}}},
        {"length into another tag, no record's end: the rest skipped as text",
         "<call:6>N0X<band:3>20m<eor>",
         {{u"call", u"", u"N0X<ba"}, {u"eor", u"", u""}}},
        {"arrow before the next tag is skipped",
         "<call:1>A -> <eor>",
         {{u"call", u"", u"A"}, {u"eor", u"", u""}}},
        {"tag not closed in the window", "<call:1>A <eor", {{u"call", u"", u"A"}}},
        {"tag without length",
         "<PROGRAMID>MixW<call:1>A",
         {{u"programid", u"", u""}, {u"call", u"", u"A"}}},
        {"colon and digit only", "<:5>abcde<call:1>X", {{u":5", u"", u""}, {u"call", u"", u"X"}}},
        {"colon first with type", "<:5:d>abcde", {{u":5:d", u"d", u""}}},
        {"blank before the length", "<call: 6>N0CALL", {{u"call", u"", u"N0CALL"}}},
        {"length with trailing text", "<call:3x>ABC", {{u"call", u"", u"ABC"}}},
        {"zero byte ahead of the tag", std::string("ab\0<call:1>A", 12), {}},
        {"zero byte inside a value",
         std::string("<call:5>AB\0CD<eor>", 18),
         {{u"call", u"", u"AB"}, {u"eor", u"", u""}}},
        {"text without a tag after the last record",
         "<call:1>A<eor>\r\n\r\n",
         {{u"call", u"", u"A"}, {u"eor", u"", u""}}},
        {"more than a window without a tag", std::string(2047, ' ') + "<call:1>A", {}},
        {"tag just inside the window",
         std::string(2037, ' ') + "<call:1>A",
         {{u"call", u"", u"A"}}},
        {"long value read whole, next field read",
         "<notes:3000>" + u8LongValue + "<call:3>ABC",
         {{u"notes", u"", std::u16string(3000, u'x')}, {u"call", u"", u"ABC"}}},
        {"value of 1 MiB read whole",
         "<notes:1048576>" + std::string(1048576, 'y') + "<call:3>ABC",
         {{u"notes", u"", std::u16string(1048576, u'y')}, {u"call", u"", u"ABC"}}},
        {"longer value: reading ends before it",
         "<call:3>ABC<notes:1048577>" + std::string(1048577, 'y') + "<eor>",
         {{u"call", u"", u"ABC"}}},
        {"cp1252 bytes",
         "<name:4>Jos\xe9<qth:2>\x80\x81",
         {{u"name", u"", u"Jos\u00e9"}, {u"qth", u"", u"\u20ac\u0081"}}},
    };
    CTempDir dir;
    for (const SRow& row : rows) {
        SCOPED_TRACE(row.m_pszName);
        const std::string u8Path = dir.Write("in.adi", "<x:0>" + row.m_u8Input);
        SReadResult result = ReadAll(u8Path);
        // Stops here if nothing was read, because erasing the first element of an empty vector is
        // undefined.
        ASSERT_FALSE(result.m_vecFields.empty());
        result.m_vecFields.erase(result.m_vecFields.begin());  // the leading <x:0> forces no header
        EXPECT_EQ(result.m_vecFields, row.m_vecExpected);
        CRecordFields byField, byRecord;
        // Starts at byte 0 without ReadHeader, so the leading field is part of the first record in
        // both lists.
        ReadRecordsBothWays(u8Path, 0, byField, byRecord);
        EXPECT_EQ(byRecord, byField);
    }
}

TEST(ReadField, FailedReadLeavesOutputsAndTellsAboutUnreadText) {
    CTempDir dir;
    // The 43 bytes are counted by hand so that the text behind the zero byte is kept. The first
    // record ends at byte 14, and the zero at byte 21 hides the tag of the second one.
    const std::string u8Path =
        dir.Write("in.adi", std::string("<call:1>A<eor>\r\nnote \0 here\r\n<call:1>B<eor>", 43));
    CADIFile file;
    ASSERT_TRUE(file.Open(u8Path, CADIFile::EMode::kRead));
    std::u16string strName, strType, strValue;
    ASSERT_EQ(file.ReadField(strName, strType, strValue), 0);
    ASSERT_EQ(file.ReadField(strName, strType, strValue), 0);
    EXPECT_EQ(file.ReadField(strName, strType, strValue), -1);
    EXPECT_EQ(strName, u"eor");
    uint64_t nOffset = 0, nLine = 0;
    ASSERT_TRUE(file.FindUnreadTag(nOffset, nLine));
    EXPECT_EQ(nOffset, 16u);  // the "n" of "note"
    EXPECT_EQ(nLine, 2u);

    // The rest after the last record is a remark without any tag, so there is nothing unread to
    // tell about.
    const std::string u8Clean = dir.Write("clean.adi", "<call:1>A<eor>\r\n# end\r\n");
    CADIFile clean;
    ASSERT_TRUE(clean.Open(u8Clean, CADIFile::EMode::kRead));
    while (clean.ReadField(strName, strType, strValue) == 0) {
    }
    EXPECT_FALSE(clean.FindUnreadTag(nOffset, nLine));
}

// A first byte "<" means there is no header: the result is 0, and header fields, "eoh" included,
// come out as ordinary fields. Otherwise the text up to the end-of-header tag is the header, and
// -1 tells that no such tag was found.
TEST(ReadHeader, Cases) {
    struct SRow {
        const char* m_pszName;
        std::string m_u8Input;
        int m_nResult;
        std::u16string m_strHeader;
        std::vector<SField> m_vecFields;
    };
    // With 97 characters ahead of it the tag takes bytes 97 to 101, so "<e" falls into the first
    // 99-byte chunk and "oh>" into the second.
    const std::string u8LongText(97, 'h');
    const std::vector<SRow> rows = {
        {"no header", "<call:1>A<eor>", 0, u"", {{u"call", u"", u"A"}, {u"eor", u"", u""}}},
        {"header fields when the first byte is <",
         "<adif_ver:5>3.1.4<eoh><call:1>A",
         0,
         u"",
         {{u"adif_ver", u"", u"3.1.4"}, {u"eoh", u"", u""}, {u"call", u"", u"A"}}},
        {"header keeps case and line break",
         "Log\r\n<EOH>\r\n<call:1>A",
         0,
         u"Log\r\n",
         {{u"call", u"", u"A"}}},
        {"mixed-case tag", "x<Eoh><call:1>A", 0, u"x", {{u"call", u"", u"A"}}},
        {"tag across the 99-byte chunks",
         u8LongText + "<eoh><call:1>A",
         0,
         std::u16string(97, u'h'),
         {{u"call", u"", u"A"}}},
        {"byte-order mark stays in the header",
         "\xEF\xBB\xBFhdr<eoh>",
         0,
         u"\u00ef\u00bb\u00bfhdr",
         {}},
        {"empty file", "", -1, u"", {}},
        {"missing end-of-header tag reads the records from the start",
         "\r\nprose\r\n<call:1>A<eor>",
         -1,
         u"",
         {{u"call", u"", u"A"}, {u"eor", u"", u""}}},
    };
    CTempDir dir;
    for (const SRow& row : rows) {
        SCOPED_TRACE(row.m_pszName);
        const SReadResult result = ReadAll(dir.Write("in.adi", row.m_u8Input));
        EXPECT_EQ(result.m_nHeaderResult, row.m_nResult);
        EXPECT_EQ(result.m_strHeader, row.m_strHeader);
        EXPECT_EQ(result.m_vecFields, row.m_vecFields);
    }
}

// The fields are set in another order than the one expected in the file: the record decides the
// order, which is neither that of setting nor the alphabet (name comes before address).
TEST(Writer, FieldFormsAndRecordBytes) {
    CTempDir dir;
    const std::string u8Path = dir.Path("out.adi");
    {
        CADIFile file;
        ASSERT_TRUE(file.Open(u8Path, CADIFile::EMode::kCreateWrite));
        // The flag asks for a line break after the text. Empty text with the flag gives a blank
        // line, and without it nothing.
        file.WriteText(u"# line", true);
        file.WriteText(u"", true);
        file.WriteText(u"", false);
        CADIFRecord record;
        record.SetField(u"qso_date", u"d", u"20240101");
        record.SetField(u"call", u"", u"N0CALL");
        // A field with an empty value does not appear in the written record.
        record.SetField(u"comment", u"", u"");
        record.WriteTo(file);
        CADIFRecord other;
        other.SetField(u"address", u"m", u"a\r\nb");
        // The character that windows-1252 lacks is written as "?", and the length counts written
        // bytes: "Jos\xe9 ?" makes 6.
        other.SetField(u"name", u"", u"Jos\u00e9 \u4e2d");
        other.WriteTo(file);
        file.Close();
    }
    EXPECT_EQ(ReadBytes(u8Path),
              "# line\r\n\r\n"
              "<call:6>N0CALL<qso_date:8:d>20240101<eor>\r\n"
              "<name:6>Jos\xe9 ?<address:4:m>a\r\nb<eor>\r\n");
}

TEST(Writer, FinishedRecordsAreInTheFileBeforeClose) {
    CTempDir dir;
    const std::string u8Path = dir.Path("out.adi");
    CADIFile file;
    ASSERT_TRUE(file.Open(u8Path, CADIFile::EMode::kCreateWrite));
    CADIFRecord record;
    record.SetField(u"call", u"", u"N0CALL");
    record.WriteTo(file);
    // A field without an end-of-record after it stays pending, so someone reading the file
    // meanwhile finds whole records.
    file.WriteField(u"call", u"", u"PENDING");
    EXPECT_EQ(ReadBytes(u8Path), "<call:6>N0CALL<eor>\r\n");
}

// Follows the pending bytes through each way they reach the file: the first end-of-record, Flush,
// the size limit and destruction.
TEST(Writer, FlushIntervalHoldsRecordsUntilFlushSizeOrDestruction) {
    CTempDir dir;
    const std::string u8Path = dir.Path("out.adi");
    CADIFRecord record;
    record.SetField(u"call", u"", u"N0CALL");
    const std::string u8Record = "<call:6>N0CALL<eor>\r\n";
    // Lives outside the block because the expected content is built after the file object is gone.
    size_t nWritten = 0;
    {
        CADIFile file;
        ASSERT_TRUE(file.Open(u8Path, CADIFile::EMode::kCreateWrite));
        // An hour cannot pass during the test, so time plays no part in the writes that follow.
        file.SetFlushInterval(std::chrono::hours(1));
        record.WriteTo(file);  // nothing written before: the first end-of-record writes
        record.WriteTo(file);
        nWritten = 2;
        EXPECT_EQ(ReadBytes(u8Path), u8Record);
        file.Flush();
        // The file now holds two records of 21 bytes, 42 in all. The loop below goes on while the
        // size stays at that, which means until the writer puts out pending bytes by itself.
        EXPECT_EQ(ReadBytes(u8Path), u8Record + u8Record);
        // Enough pending bytes are written at an end-of-record whatever the interval.
        while (ReadBytes(u8Path).size() == 2 * u8Record.size()) {
            record.WriteTo(file);
            ++nWritten;
            // Ends the test instead of looping forever if the size limit has no effect.
            ASSERT_LE(nWritten * u8Record.size(), 2 * CADIFile::kMaxPendingBytes);
        }
        // The write must not come too early either: by then at least kMaxPendingBytes were written
        // in all.
        EXPECT_GE(nWritten * u8Record.size(), CADIFile::kMaxPendingBytes);
        // One record more, so that something is pending when the block ends; the check on the
        // smaller file size proves that it is.
        record.WriteTo(file);
        ++nWritten;
        EXPECT_LT(ReadBytes(u8Path).size(), nWritten * u8Record.size());
    }  // destruction, as when an abort leaves the run, writes what is pending
    std::string u8Expected;
    for (size_t i = 0; i < nWritten; ++i)
        u8Expected += u8Record;
    EXPECT_EQ(ReadBytes(u8Path), u8Expected);
}

// On Linux /dev/full opens normally and fails each write as if the disk were full. The exception
// has to come from WriteText itself, not from a later Close.
TEST(Writer, WriteFailureRaisesFileException) {
    if (!std::filesystem::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full on this system";
    CADIFile file;
    ASSERT_TRUE(file.Open("/dev/full", CADIFile::EMode::kCreateWrite));
    EXPECT_ANY_THROW(file.WriteText(u"x", true));
}

// POSIX allows a folder to be opened read-only and reports the error at the first read, so Open
// has to refuse it on its own account.
TEST(Reader, FolderCannotBeOpenedForReading) {
    CTempDir dir;
    CADIFile file;
    EXPECT_FALSE(file.Open(dir.GetPath(), CADIFile::EMode::kRead));
    EXPECT_FALSE(file.Open(dir.Path("missing.adi"), CADIFile::EMode::kRead));
}

// Reads from any offset without looking for a header, so a start in the middle of a tag or value
// can be compared with the reference as well.
std::vector<SField> ReadFieldsBuffered(const std::string& u8Path, uint64_t nStart) {
    CADIFile file;
    EXPECT_TRUE(file.Open(u8Path, CADIFile::EMode::kRead));
    file.Seek(nStart);
    std::vector<SField> fields;
    SField field;
    while (file.ReadField(field.m_strName, field.m_strType, field.m_strValue) == 0)
        fields.push_back(field);
    return fields;
}

// Every .adi file of the folder, from its first field on, reads as window reading reads it,
// and the same field by field as record by record.
void CheckEveryLogAgreesWithWindowReading(const std::filesystem::path& dir) {
    ASSERT_TRUE(std::filesystem::is_directory(dir)) << dir;
    int nFiles = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        if (entry.path().extension() != ".adi")
            continue;
        SCOPED_TRACE(entry.path().filename().string());
        ++nFiles;
        CADIFile file;
        ASSERT_TRUE(file.Open(entry.path().string(), CADIFile::EMode::kRead));
        std::u16string strHeader;
        // The result is not needed: whatever it is, the position afterwards is where the fields
        // start, and both readings begin there.
        file.ReadHeader(strHeader);
        const uint64_t nStart = file.GetPosition();
        const std::vector<SField> expected = ReadFieldsByWindows(entry.path().string(), nStart);
        EXPECT_EQ(ReadFieldsBuffered(entry.path().string(), nStart), expected);
        CRecordFields byField, byRecord;
        ReadRecordsBothWays(entry.path().string(), nStart, byField, byRecord);
        EXPECT_EQ(byRecord, byField);
    }
    // A folder without .adi files would otherwise pass without having compared anything.
    EXPECT_GT(nFiles, 0);
}

TEST(Reader, AgreesWithWindowReadingOnOwnLogs) {
    CheckEveryLogAgreesWithWindowReading(std::filesystem::path(CORVANE_TEST_DATA_DIR) / "adif");
}

TEST(Reader, AgreesWithWindowReadingOnTheCorpus) {
    const std::filesystem::path dir = GetCorpusDirOrSkip("adif");
    // Going on with an empty path would fail the folder check instead of leaving the test.
    if (dir.empty())
        return;
    CheckEveryLogAgreesWithWindowReading(dir);
}

// The fields as text, one entry per record: "name=value" or "name:type=value", joined by "|",
// the end-of-record tag included; fields after the last one make a last entry.
std::vector<std::u16string> RecordsAsText(const std::vector<SField>& fields) {
    std::vector<std::u16string> records;
    std::u16string strRecord;
    for (const SField& field : fields) {
        // The text is empty just before a record's first field, since each field adds at least a
        // "=". A record of one call reads "call=A|eor=".
        if (!strRecord.empty())
            strRecord += u'|';
        strRecord += field.m_strName;
        if (!field.m_strType.empty())
            strRecord += u':' + field.m_strType;
        strRecord += u'=' + field.m_strValue;
        if (field.m_strName == u"eor") {
            records.push_back(strRecord);
            strRecord.clear();
        }
    }
    if (!strRecord.empty())
        records.push_back(strRecord);
    return records;
}

// The reader keeps the last name and type it saw at each place in a record: a type that
// changes there, or a name that changes, is read afresh each time.
TEST(Reader, TypesChangingAtOnePlaceAreReadEachTime) {
    CTempDir dir;
    const std::string u8Path =
        dir.Write("types.adi",
                  "<f:1:D>a<eor><f:1:N>b<eor><f:1>c<eor><f:1:d>d<eor><f:1:Nx>e<eor><g:1:N>f<eor>");
    CRecordFields byField, byRecord;
    ReadRecordsBothWays(u8Path, 0, byField, byRecord);
    EXPECT_EQ(byRecord, byField);
    // The third entry must not inherit the "n" before it, and "Nx" must not be taken for the "N"
    // seen earlier. The last record has the type of an earlier one under a new name.
    const std::u16string aTypes[] = {u"d", u"n", u"", u"d", u"nx", u"n"};
    // At least, not exactly: after the sixth end-of-record the list closes with one more, empty
    // record.
    ASSERT_GE(byRecord.size(), std::size(aTypes));
    for (size_t i = 0; i < std::size(aTypes); ++i) {
        ASSERT_EQ(byRecord[i].size(), 1u) << i;
        EXPECT_EQ(byRecord[i][0].m_strType, aTypes[i]) << i;
    }
}

TEST(Reader, OwnLogsReadAsWritten) {
    struct SRow {
        const char* m_pszFile;
        std::u16string m_strHeader;  // the header result is 0 for every one
        std::vector<std::u16string> m_vecRecords;
    };
    // Values stand here as decoded, one character per byte, so the UTF-8 logs show two or more
    // characters for one letter. In a log that starts with a tag the header text is empty and the
    // header's own fields, "eoh" included, run into the first record.
    const std::vector<SRow> rows = {
        {"latin1_crlf.adi",
         u"Fictional sample log for the Corvane tests, written in Latin-1 (ISO 8859-1).\r\n"
         u"Operator: Zo\u00eb Fiktiv \u00a9 nobody\r\n<adif_ver:5>3.1.4\r\n"
         u"<programid:13>CorvaneSample\r\n",
         {u"call=EA7XMPL|qso_date=20240612|time_on=1830|band=20m|mode=SSB|"
          u"name=Jos\u00e9 Mu\u00f1oz|qth=M\u00e1laga|eor=",
          // wrapped over two lines, a blank before the line end
          u"call=DL9XMPL|qso_date=20240613|time_on=070500|band=40m|mode=CW|"
          u"name=J\u00fcrgen Gro\u00df|qth=K\u00f6ln-S\u00fcd|eor=",
          u"call=F5XMPL|qso_date=20240614|time_on=2215|band=80m|mode=SSB|"
          u"comment=73 et \u00e0 bient\u00f4t, \u00a9 none|eor="}},
        {"utf8_bom.adi",
         u"\u00ef\u00bb\u00bf# ----------------------------------------------\n"
         u"#  Fictional sample log, UTF-8 with a byte-order mark\n"
         u"# ----------------------------------------------\n\n"
         u"<ADIF_VER:5>3.1.4 <PROGRAMID:13>CorvaneSample ",
         // UTF-8 read as windows-1252, one character per byte
         {u"call=SM5XMPL|band=15m|mode=FT8|qso_date=20240701|time_on=101500|"
          u"name=\u00c3\u2026sa \u00c3\u2013berg|eor=",
          u"call=OH2XMPL|band=15m|mode=FT8|qso_date=20240701|time_on=102230|"
          u"qth=Jyv\u00c3\u00a4skyl\u00c3\u00a4|comment=tnx \u00f0\u0178\u02dc\u20ac|eor="}},
        {"length_overruns.adi",
         u"Fictional sample: declared lengths that run past their values.",
         // each value ends at the next tag: no record is swallowed
         {u"call=N0XMPL|eor=", u"call=N1XMPL|band=40m|eor=", u"call=W2XMPL|comment=short note|eor=",
          u"call=W3XMPL|eor="}},
        {"no_header.adi",
         u"",
         {u"call=G4XMPL|qso_date:d=20230415|time_on=0930|band=80m|mode=CW|eor=",
          u"call=G3XMPL|qso_date:d=20230415|time_on=0942|band=80m|mode=CW|eor="}},
        {"header_only.adi", u"Fictional sample: a header and no records.\n<adif_ver:5>3.1.4\n", {}},
        {"value_holds_tag.adi",
         u"Fictional sample: values that hold text shaped like tags.\r\n",
         {u"call=ZL2XMPL|comment=worked <call:7>ZL9XMPL as well|qso_date=20240102|eor=",
          u"call=ZL3XMPL|notes=a<b>c</b> <eor> d|eor="}},
        {"utf8_char_counts.adi",
         u"Fictional sample: UTF-8 values whose lengths count characters.\n",
         // cut after 12 and 3 bytes (once inside a letter); the rest before the next tag is skipped
         {u"call=EA4XMPL|name=Ren\u00c3\u00a9e M\u00c3\u00bcll|qth=Zo\u00c3|band=20m|eor="}},
        {"mixed_case_typed.adi",
         u"Fictional sample: tags in mixed case, with data type indicators.\r\n"
         u"<PROGRAMID>CorvaneSample\r\n<ADIF_VER:5>3.1.4\r\n<USERDEF1:8:N>qrp_watt\r\n",
         {u"call=VE3XMPL|qso_date:d=20240520|time_on:t=143000|band=20M|mode=CW|cqz:n=4|"
          u"qrp_watt:n=5|app_corvanesample_rig:s=KX2-ish|eor=",
          u"call=VE7XMPL|qso_date:d=20240521|time_on:t=0101|band=40m|mode=SSB|"
          u"app_corvanesample_rig:s=IC-7|eor="}},
        {"stray_close_bracket.adi",
         u"",
         // the value of 8 letters declared as 14 runs into the next tag: the text from there to
         // the next "<", its ">" included, is skipped
         {u"adif_vers=2.2|programid=Cloudlog <PROG|eoh=|call=N1XMPL|qso_date=20240301|mode=SSB|"
          u"band=20m|eor=",
          u"call=W1XMPL|qso_date=20240302|mode=CW|band=40m|eor=",
          u"call=K1XMPL|qso_date=20240303|mode=FT8|band=30m|eor="}},
    };
    const std::filesystem::path dir = std::filesystem::path(CORVANE_TEST_DATA_DIR) / "adif";
    for (const SRow& row : rows) {
        SCOPED_TRACE(row.m_pszFile);
        const SReadResult result = ReadAll((dir / row.m_pszFile).string());
        EXPECT_EQ(result.m_nHeaderResult, 0);
        EXPECT_EQ(result.m_strHeader, row.m_strHeader);
        EXPECT_EQ(RecordsAsText(result.m_vecFields), row.m_vecRecords);
    }
}

// Compares the buffered reader with the reference on about 3 MiB of mixed pieces, where the sample
// logs are not relied on to reach a buffer's end.
TEST(Reader, AgreesWithWindowReadingAroundBufferBoundaries) {
    // Fields, zero bytes and long values placed so they straddle the 1 MiB buffer edges.
    std::mt19937 rng(7);
    // The fixed seed lets a failure be repeated with the same build.
    std::string u8Bytes;
    const size_t kTarget = (size_t{1} << 20) * 3 + 5000;
    while (u8Bytes.size() < kTarget) {
        switch (rng() % 6) {
            case 0:
                u8Bytes += "<call:6>N0CALL";
                break;
            // The declared length (0 to 2499) and the real one (0 to 2599) are drawn separately,
            // so some values run on into the next pieces and others leave text to skip. Lengths
            // above 2047 also go past the window.
            case 1:
                u8Bytes +=
                    "<notes:" + std::to_string(rng() % 2500) + ">" + std::string(rng() % 2600, 'v');
                break;
            case 2:
                u8Bytes += std::string(rng() % 40, ' ') + "\r\n";
                break;
            case 3:
                u8Bytes += "<eor>";
                break;
            case 4:
                u8Bytes += "<QSO_DATE:8:D>20240101";
                break;
            default:
                // Kept rare, one in 50 of these pieces, because a zero byte ahead of a tag ends
                // the reading.
                if (rng() % 50 == 0)
                    u8Bytes += '\0';
                u8Bytes += "<x:3>a>b";
                break;
        }
    }
    CTempDir dir;
    const std::string u8Path = dir.Write("gen.adi", u8Bytes);
    // A walk from 0 can end at a zero byte long before the first edge, so three more starts lie
    // right beside it. From 2046 bytes before 1 MiB the first 2047-byte window reaches exactly one
    // byte past it. These offsets may fall inside a tag or value, and both readings must still
    // agree.
    for (uint64_t nStart : {uint64_t{0}, uint64_t{(1u << 20) - 3}, uint64_t{(1u << 20) - 2046},
                            uint64_t{(1u << 20) + 1}}) {
        SCOPED_TRACE(nStart);
        const std::vector<SField> expected = ReadFieldsByWindows(u8Path, nStart);
        EXPECT_EQ(ReadFieldsBuffered(u8Path, nStart), expected);
        CRecordFields byField, byRecord;
        ReadRecordsBothWays(u8Path, nStart, byField, byRecord);
        EXPECT_EQ(byRecord, byField);
    }
}

}  // namespace
}  // namespace corvane
