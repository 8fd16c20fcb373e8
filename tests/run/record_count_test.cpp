// Counting end-of-record tags in the pass that decides the encoding.
#include <gtest/gtest.h>

#include <string>

#include "run/record_count.h"
#include "support/temp_dir.h"

namespace corvane {
namespace {

TEST(RecordCountTest, CountsEveryEndOfRecordTagInAnyCase) {
    struct SCase {
        const char* m_pszText;
        int64_t m_nRecordEnds;
    };
    const SCase aCases[] = {
        {"", 0},
        {"<eor>", 1},
        {"<EOR><Eor><eOr>", 3},
        {"<call:4>W1AW<eor>\r\n<call:5>DL1AB<EOR>\r\n", 2},
        // Near misses: other five-byte tags, other lengths, blanks inside, a cut tag.
        {"<eoh> <eox> <xor> <eor > < eor> <eorr> <eo> <eor", 0},
        // Tags packed so that they fall on every position of an eight-byte word.
        {"x<eor>xx<eor><eor>xxx<eor>xxxx<eor>xxxxx<eor>xxxxxx<eor>xxxxxxx<eor>", 8},
        // "<" and ">" four bytes apart that are not a tag; a value holding "<eor>" counts too,
        // as the count reads bytes, not fields.
        {"<abc><eor:3>x<eor><comment:5><eor><eor>", 3},
    };
    CTempDir dir;
    for (const SCase& c : aCases) {
        SCOPED_TRACE(c.m_pszText);
        EXPECT_EQ(CountRecordEnds(dir.Write("log.adi", c.m_pszText)), c.m_nRecordEnds);
    }
}

TEST(RecordCountTest, CountsTagsAcrossTheReadChunksEdges) {
    // The file is read in 1 MiB chunks: a tag at every offset around a chunk's end.
    constexpr size_t kChunk = size_t{1} << 20;
    CTempDir dir;
    for (size_t nStart = kChunk - 9; nStart <= kChunk + 1; ++nStart) {
        std::string u8Text(nStart, ' ');
        u8Text += "<EoR>";
        u8Text.append(7, ' ');
        u8Text += "<eor>";
        SCOPED_TRACE(nStart);
        EXPECT_EQ(CountRecordEnds(dir.Write("log.adi", u8Text)), 2);
    }
}

// The same pass decides whether the input is UTF-8: a character, well-formed or not, is seen at
// every place around the 16-byte steps the pass takes and around a read chunk's end.
TEST(RecordCountTest, DecidesUtf8WhereverTheCharacterLies) {
    struct SCase {
        const char* m_pszName;
        std::string m_u8Character;
        bool m_bUtf8;
    };
    const SCase aCases[] = {
        {"two bytes", "\xC3\xA9", true},
        {"four bytes", "\xF0\x9F\x98\x80", true},
        {"a windows-1252 letter", "\xE9", false},
        {"a sequence cut short", "\xE2\x82", false},
        {"a stray continuation byte", "\x80", false},
        {"a character split by text", "\xE2\x82" + std::string(16, 'x') + "\xAC", false},
    };
    constexpr size_t kChunk = size_t{1} << 20;
    CTempDir dir;
    for (const SCase& c : aCases) {
        for (const size_t nBase : {size_t{0}, kChunk - 40}) {
            for (size_t nAt = nBase; nAt < nBase + 40; ++nAt) {
                SCOPED_TRACE(std::string(c.m_pszName) + " at " + std::to_string(nAt));
                std::string u8Text(nAt, 'a');
                u8Text += c.m_u8Character;
                u8Text += "<eor>" + std::string(40, 'b');
                const SInputScan scan = ScanInput(dir.Write("log.adi", u8Text));
                EXPECT_EQ(scan.m_bUtf8, c.m_bUtf8);
                EXPECT_EQ(scan.m_nRecordEnds, 1);
            }
        }
    }
}

// A large file is scanned as two halves at once: a tag or a character across the middle is
// counted and checked once, wherever it lies.
TEST(RecordCountTest, TwoHalvesMeetCleanly) {
    constexpr size_t kSize = (size_t{16} << 20) + 6;
    constexpr size_t kMiddle = kSize / 2;
    struct SCase {
        const char* m_pszName;
        std::string m_u8Bytes;
        int64_t m_nRecordEnds;
        bool m_bUtf8;
    };
    const SCase aCases[] = {
        {"a tag", "<eor>", 1, false},
        {"a tag and a character", "<eor>\xF0\x9F\x98\x80", 1, true},
        {"a character cut short", "\xE2\x82", 0, false},
        {"five continuation bytes", "\xC3\xA9\x80\x80\x80\x80\x80", 0, false},
    };
    CTempDir dir;
    const std::string u8Path = dir.Write("big.adi", std::string(kSize, 'a'));
    for (const SCase& c : aCases) {
        for (size_t nAt = kMiddle - 8; nAt <= kMiddle + 2; ++nAt) {
            SCOPED_TRACE(std::string(c.m_pszName) + " at the middle " +
                         std::to_string(static_cast<int64_t>(nAt) - static_cast<int64_t>(kMiddle)));
            std::string u8Text(kSize, 'a');
            u8Text.replace(nAt, c.m_u8Bytes.size(), c.m_u8Bytes);
            dir.Write("big.adi", u8Text);
            const SInputScan scan = ScanInput(u8Path);
            EXPECT_EQ(scan.m_nRecordEnds, c.m_nRecordEnds);
            EXPECT_EQ(scan.m_bUtf8, c.m_bUtf8);
        }
    }
}

}  // namespace
}  // namespace corvane
