/*
 * Writes rows of cells as CSV text and reads such text back one row at a time; the writer adds a
 * leading ' where it is needed and the reader takes it off. The reader works on m_text from m_nPos
 * on, which is either the caller's text or a view of m_u8Block that Ensure refills from the
 * descriptor. ReadRow decides on single bytes through Peek and copies runs through AppendUntil, so
 * a cell may cross the end of a block. The first error stays in m_u8Error and ends the reading.
 */
#include "review/csv.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "adif/text.h"
#include "platform/file.h"

namespace corvane {

namespace {

constexpr size_t kBlockBytes = size_t{1} << 16;
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
// The first characters that make a spreadsheet read a cell as a formula, and the mark itself.
constexpr std::string_view kMarkedStarts = "=+-@\t\r'";

}  // namespace

void AppendCsvRow(std::string& u8Out, const std::vector<std::string>& vecCells) {
    for (size_t i = 0; i < vecCells.size(); ++i) {
        if (i > 0)
            u8Out += ',';
        const std::string& u8Cell = vecCells[i];
        const bool bMarked = !u8Cell.empty() && kMarkedStarts.find(u8Cell[0]) != std::string::npos;
        // A cell that starts with the byte-order mark is quoted: unquoted at the start of a
        // text, a reader would take the mark for the text's own.
        if (u8Cell.find_first_of(",\"\r\n") == std::string::npos &&
            (bMarked || !u8Cell.starts_with(kByteOrderMark))) {
            if (bMarked)
                u8Out += '\'';
            u8Out += u8Cell;
            continue;
        }
        // The mark goes inside the quotes, where ReadRow meets it as the first character of the
        // cell: =a,b becomes "'=a,b".
        u8Out += bMarked ? "\"'" : "\"";
        for (const char ch : u8Cell) {
            if (ch == '"')
                u8Out += '"';
            u8Out += ch;
        }
        u8Out += '"';
    }
    u8Out += "\r\n";
}

CCsvReader::CCsvReader(std::string_view text, size_t nMaxRowBytes)
    : m_text(text), m_nMaxRowBytes(nMaxRowBytes) {}

CCsvReader::CCsvReader(int nFd, size_t nMaxRowBytes) : m_nFd(nFd), m_nMaxRowBytes(nMaxRowBytes) {}

bool CCsvReader::Ensure(size_t nBytes) {
    while (m_text.size() - m_nPos < nBytes) {
        if (m_nFd < 0)
            return false;
        // The bytes read already are in cells: only the unread rest is kept.
        m_u8Block.erase(0, m_nPos);
        m_nPos = 0;
        const size_t nKept = m_u8Block.size();
        // This may move the block in memory, so m_text must be set again below before it is read.
        m_u8Block.resize(nKept + kBlockBytes);
        int64_t nRead = 0;
        do {
            nRead = platform::ReadFrom(m_nFd, m_u8Block.data() + nKept, kBlockBytes);
        } while (nRead < 0 && errno == EINTR);
        m_u8Block.resize(nKept + static_cast<size_t>(nRead > 0 ? nRead : 0));
        m_text = m_u8Block;
        if (nRead <= 0) {
            if (nRead < 0)
                m_u8Error = std::string("the file cannot be read: ") + std::strerror(errno);
            // No read is tried after the end or a failure; Ensure then serves only what is left in
            // m_text.
            m_nFd = -1;
            return false;
        }
    }
    return true;
}

int CCsvReader::Peek() {
    // Without the cast a byte 0xFF would equal -1, the end, where char is signed.
    return Ensure(1) ? static_cast<unsigned char>(m_text[m_nPos]) : -1;
}

int CCsvReader::Fail(std::string u8Error) {
    if (m_u8Error.empty())  // a read failure is the first cause
        m_u8Error = std::move(u8Error);
    m_bFailed = true;
    return -1;
}

bool CCsvReader::AppendUntil(std::string& u8Cell, std::string_view stops, size_t nMaxBytes) {
    while (Peek() >= 0) {
        const size_t nStop = m_text.find_first_of(stops, m_nPos);
        const size_t nEnd = nStop == std::string_view::npos ? m_text.size() : nStop;
        u8Cell.append(m_text, m_nPos, nEnd - m_nPos);
        m_nPos = nEnd;
        // Checked after the copy, so the cell can pass the limit by part of one run before it is
        // refused.
        if (u8Cell.size() > nMaxBytes)
            return false;
        if (nStop != std::string_view::npos)
            break;
    }
    return true;
}

int CCsvReader::ReadRow(std::vector<std::string>& vecCells) {
    vecCells.clear();
    if (m_bFailed)
        return -1;
    if (!m_bStarted) {
        m_bStarted = true;
        // The result does not matter: for a text shorter than the mark, substr gives what is there
        // and nothing is skipped.
        Ensure(kByteOrderMark.size());
        if (m_text.substr(m_nPos, kByteOrderMark.size()) == kByteOrderMark)
            m_nPos += kByteOrderMark.size();
    }
    const char* const pszBadQuote = "a quoted cell does not end properly";
    auto tooLong = [this] {
        return Fail("the row is longer than " +
                    ToUtf8(CountToText(static_cast<int64_t>(m_nMaxRowBytes))) + " bytes");
    };
    // A line end that closes the text starts no further row: "a\n" gives one row, then 1.
    if (Peek() < 0)
        return m_u8Error.empty() ? 1 : Fail(std::string());
    m_nRowLine = m_nLine;
    m_u8RowEnd = std::string_view();
    size_t nRowBytes = 0;
    for (;;) {
        std::string& u8Cell = vecCells.emplace_back();
        // Each cell costs its length and 1 for its separator. With a limit of 10, "abcd,efgh"
        // takes 5 + 5 and fits, while "abcd,efghi" takes 11 and fails.
        const size_t nMaxCell = m_nMaxRowBytes - std::min(nRowBytes, m_nMaxRowBytes);
        // A quote opens a quoted cell only as its first byte; in a"b it is plain text.
        if (Peek() == '"') {
            ++m_nPos;
            for (;;) {
                if (!AppendUntil(u8Cell, "\"\r\n", nMaxCell))
                    return tooLong();
                const int ch = Peek();
                // After a read failure Fail keeps that reason instead of this one.
                if (ch < 0)
                    return Fail(pszBadQuote);  // no closing quote
                ++m_nPos;
                if (ch == '"') {
                    if (Peek() != '"')
                        break;
                    // The second quote of a pair is skipped here and the first is added below, so
                    // "" gives one quote.
                    ++m_nPos;
                } else if (ch == '\n' || Peek() != '\n') {
                    ++m_nLine;  // a line break inside a cell counts as one line, CR LF included
                }
                u8Cell += static_cast<char>(ch);
            }
            const int ch = Peek();
            if (ch >= 0 && ch != ',' && ch != '\r' && ch != '\n')
                return Fail(pszBadQuote);  // text after the closing quote
        } else if (!AppendUntil(u8Cell, ",\r\n", nMaxCell)) {
            return tooLong();
        }
        if (!u8Cell.empty() && u8Cell[0] == '\'')
            u8Cell.erase(0, 1);
        nRowBytes += u8Cell.size() + 1;
        if (nRowBytes > m_nMaxRowBytes)
            return tooLong();
        const int ch = Peek();
        // The last row needs no line end; its cells count unless a read failure cut it short.
        if (ch < 0)
            return m_u8Error.empty() ? 0 : Fail(std::string());
        ++m_nPos;
        if (ch == ',')
            continue;
        // Peek loads the next block if needed, so a CR LF split between two blocks is still one
        // row end.
        if (ch == '\r' && Peek() == '\n') {
            ++m_nPos;
            m_u8RowEnd = "\r\n";
        } else {
            m_u8RowEnd = ch == '\r' ? "\r" : "\n";
        }
        ++m_nLine;
        return 0;
    }
}

}  // namespace corvane
