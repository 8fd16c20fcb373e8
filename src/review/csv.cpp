#include "review/csv.h"

namespace corvane {

namespace {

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

CCsvReader::CCsvReader(std::string_view text) : m_text(text) {
    if (m_text.substr(0, 3) == "\xEF\xBB\xBF")
        m_nPos = 3;
}

int CCsvReader::ReadRow(std::vector<std::string>& vecCells) {
    vecCells.clear();
    if (m_nPos >= m_text.size())
        return 1;
    m_nRowLine = m_nLine;
    m_nRowOffset = m_nPos;
    std::string u8Cell;
    for (;;) {
        u8Cell.clear();
        if (m_nPos < m_text.size() && m_text[m_nPos] == '"') {
            ++m_nPos;
            for (;;) {
                if (m_nPos >= m_text.size())
                    return -1;  // no closing quote
                const char ch = m_text[m_nPos++];
                if (ch == '"') {
                    if (m_nPos < m_text.size() && m_text[m_nPos] == '"') {
                        u8Cell += '"';
                        ++m_nPos;
                        continue;
                    }
                    break;
                }
                // A line break inside a cell counts as one line, CR LF included.
                if (ch == '\n' ||
                    (ch == '\r' && (m_nPos >= m_text.size() || m_text[m_nPos] != '\n')))
                    ++m_nLine;
                u8Cell += ch;
            }
            if (m_nPos < m_text.size() && m_text[m_nPos] != ',' && m_text[m_nPos] != '\r' &&
                m_text[m_nPos] != '\n')
                return -1;  // text after the closing quote
        } else {
            while (m_nPos < m_text.size() && m_text[m_nPos] != ',' && m_text[m_nPos] != '\r' &&
                   m_text[m_nPos] != '\n')
                u8Cell += m_text[m_nPos++];
        }
        if (!u8Cell.empty() && u8Cell[0] == '\'')
            u8Cell.erase(0, 1);
        vecCells.push_back(u8Cell);
        if (m_nPos >= m_text.size())
            return 0;
        const char ch = m_text[m_nPos++];
        if (ch == ',')
            continue;
        if (ch == '\r' && m_nPos < m_text.size() && m_text[m_nPos] == '\n')
            ++m_nPos;
        ++m_nLine;
        return 0;
    }
}

}  // namespace corvane
