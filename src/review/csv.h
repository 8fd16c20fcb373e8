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

// Reads CSV rows (RFC 4180) from UTF-8 text in memory or from a file: quoted cells may hold
// commas, doubled quotes and line breaks (kept byte for byte); rows end with CR LF, LF or CR; a
// leading byte order mark is skipped; one leading ' of a cell is taken away. A file is read a
// block at a time, so memory holds one row, at most nMaxRowBytes of cells.
class CCsvReader {
public:
    explicit CCsvReader(std::string_view text, size_t nMaxRowBytes = SIZE_MAX);
    // Reads the open descriptor from where it stands; it stays open and is not closed here.
    explicit CCsvReader(int nFd, size_t nMaxRowBytes = SIZE_MAX);

    // 0 and the next row's cells; 1 at the end of the text; -1 when the row is malformed (a
    // quoted cell without its closing quote, text after a closing quote, a row longer than
    // the limit) or the file cannot be read, with the reason in GetError. After -1 the reader
    // reads nothing more.
    int ReadRow(std::vector<std::string>& vecCells);
    // The line (from 1) the row last read starts on.
    int64_t GetRowLine() const { return m_nRowLine; }
    // How the row last read ended: "\r\n", "\n", "\r", or "" at the end of the text.
    std::string_view GetRowEnd() const { return m_u8RowEnd; }
    // Why ReadRow gave -1.
    const std::string& GetError() const { return m_u8Error; }

private:
    // Whether nBytes are there to read, after reading further blocks when needed.
    bool Ensure(size_t nBytes);
    // The byte at the read position; -1 at the end of the text or after a read failure.
    int Peek();
    int Fail(std::string u8Error);
    // Appends the bytes up to the next of the stop bytes (or the end of the text) to the cell;
    // false as soon as the cell is longer than nMaxBytes.
    bool AppendUntil(std::string& u8Cell, std::string_view stops, size_t nMaxBytes);

    std::string m_u8Block;  // the file's bytes read last
    std::string_view m_text;
    size_t m_nPos = 0;
    int m_nFd = -1;
    size_t m_nMaxRowBytes;
    int64_t m_nLine = 1;
    int64_t m_nRowLine = 1;
    std::string_view m_u8RowEnd;
    std::string m_u8Error;
    bool m_bFailed = false;
    bool m_bStarted = false;
};

}  // namespace corvane
