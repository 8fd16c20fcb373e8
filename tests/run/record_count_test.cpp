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

}  // namespace
}  // namespace corvane
