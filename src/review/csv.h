#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

// Appends one CSV row (RFC 4180) and CR LF: a cell holding a comma, a quote, CR or LF is quoted
// with its quotes doubled. A cell a spreadsheet would take for a formula (one that starts with
// =, +, -, @, a tab or CR) is written with a leading ', and so is a cell that starts with ' (then
// two), so that CCsvReader, which takes one leading ' away, gives every cell back exactly.
void AppendCsvRow(std::string& u8Out, const std::vector<std::string>& vecCells);

// Reads CSV rows (RFC 4180) from UTF-8 text: quoted cells may hold commas, doubled quotes and
// line breaks; rows end with CR LF, LF or CR; a leading byte order mark is skipped; one leading
// ' of a cell is taken away.
class CCsvReader {
public:
    explicit CCsvReader(std::string_view text);

    // 0 and the next row's cells; 1 at the end of the text; -1 when the row is malformed (a
    // quoted cell without its closing quote, or text after a closing quote).
    int ReadRow(std::vector<std::string>& vecCells);
    // The line (from 1) the row last read starts on.
    int64_t GetRowLine() const { return m_nRowLine; }
    // The byte offset in the text at which the row last read starts.
    size_t GetRowOffset() const { return m_nRowOffset; }

private:
    std::string_view m_text;
    size_t m_nPos = 0;
    int64_t m_nLine = 1;
    int64_t m_nRowLine = 1;
    size_t m_nRowOffset = 0;
};

}  // namespace corvane
