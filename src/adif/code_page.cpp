#include "adif/code_page.h"

#include <algorithm>
#include <charconv>
#include <mutex>
#include <string_view>
#include <unordered_map>

namespace corvane {

// The embedded data/code_pages.txt (code_page_data.cpp, generated at build time), as pieces
// ended by a null pointer.
extern const char* const g_sz_code_pages_txt[];

namespace {

enum class EPageKind { kTable, kMultiByte, kNotAscii };

struct SPageEntry {
    EPageKind m_eKind = EPageKind::kTable;
    std::string_view m_table;  // a page's 128 cells for bytes 0x80..0xFF
};

// The pages of the embedded data by every name they go by, read once.
struct SPageIndex {
    std::string m_text;
    std::vector<SPageEntry> m_vecEntries;
    std::unordered_map<std::string_view, size_t> m_mapNames;
};

// Blanks between the words of a line; a CR before its end is one too (a checkout with CRLF).
constexpr const char* kSeparators = " \r\n";

// The names after a line's first word.
void AddNames(SPageIndex& index, std::string_view line, size_t nEntry) {
    size_t nPos = line.find(' ');
    while (nPos < line.size()) {
        const size_t nStart = nPos + 1;
        nPos = std::min(line.find_first_of(kSeparators, nStart), line.size());
        const std::string_view name = line.substr(nStart, nPos - nStart);
        if (!name.empty())
            index.m_mapNames.emplace(name, nEntry);
    }
}

const SPageIndex& GetIndex() {
    static const SPageIndex s_index = [] {
        SPageIndex index;
        for (const char* const* ppszPiece = g_sz_code_pages_txt; *ppszPiece; ++ppszPiece)
            index.m_text += *ppszPiece;
        const std::string_view text = index.m_text;
        size_t nPos = 0;
        while (nPos < text.size()) {
            size_t nEnd = text.find('\n', nPos);
            if (nEnd == std::string_view::npos)
                nEnd = text.size();
            const std::string_view line = text.substr(nPos, nEnd - nPos);
            nPos = nEnd + 1;
            if (line.starts_with("page ")) {
                // The 8 lines after the names hold the table.
                size_t nTableEnd = nPos;
                for (int i = 0; i < 8 && nTableEnd < text.size(); ++i) {
                    nTableEnd = text.find('\n', nTableEnd);
                    nTableEnd = nTableEnd == std::string_view::npos ? text.size() : nTableEnd + 1;
                }
                index.m_vecEntries.push_back(
                    {EPageKind::kTable, text.substr(nPos, nTableEnd - nPos)});
                nPos = nTableEnd;
            } else if (line.starts_with("multibyte ")) {
                index.m_vecEntries.push_back({EPageKind::kMultiByte, {}});
            } else if (line.starts_with("nonascii ")) {
                index.m_vecEntries.push_back({EPageKind::kNotAscii, {}});
            } else {
                continue;
            }
            AddNames(index, line, index.m_vecEntries.size() - 1);
        }
        return index;
    }();
    return s_index;
}

bool IsAsciiSpace(char ch) {
    return ch == ' ' || (ch >= '\t' && ch <= '\r');
}

// A name as iconv compares it: up to a NUL; trailing blanks, commas and slashes and the
// "//SUFFIX" parts (TRANSLIT, IGNORE, anything) dropped; then every character but ASCII
// letters, digits, "_-.,:" and a slash (at most one is left) removed and letters upper-cased.
// The table's names carry no closing slashes, so none are left here.
std::string NormaliseName(const std::string& u8Name) {
    std::string code(u8Name.c_str());
    for (;;) {
        while (!code.empty() &&
               (IsAsciiSpace(code.back()) || code.back() == ',' || code.back() == '/'))
            code.pop_back();
        size_t nSlashes = 0;
        size_t nSuffix = std::string::npos;
        for (size_t i = 0; i < code.size(); ++i) {
            if (code[i] == '/')
                ++nSlashes;
            if (code[i] == '/' || code[i] == ',')
                nSuffix = i;
        }
        if (nSlashes <= 1)
            break;
        code.resize(nSuffix);
    }
    std::string key;
    for (const char ch : code) {
        if ((ch >= 'a' && ch <= 'z'))
            key += static_cast<char>(ch - 'a' + 'A');
        else if ((ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') || ch == '_' || ch == '-' ||
                 ch == '.' || ch == ',' || ch == ':' || ch == '/')
            key += ch;
    }
    while (!key.empty() && key.back() == '/')
        key.pop_back();
    return key;
}

// The 128 cells of a table: a code point in hex, or -1 where the byte is undefined ("-").
std::array<int32_t, 128> ParseTable(std::string_view table) {
    std::array<int32_t, 128> anCells;
    anCells.fill(-1);
    size_t nCell = 0;
    size_t nPos = 0;
    while (nCell < anCells.size() && nPos < table.size()) {
        const size_t nEnd = std::min(table.find_first_of(kSeparators, nPos), table.size());
        const std::string_view cell = table.substr(nPos, nEnd - nPos);
        nPos = nEnd + 1;
        if (cell.empty())
            continue;
        int32_t nValue = -1;
        std::from_chars(cell.data(), cell.data() + cell.size(), nValue, 16);
        anCells[nCell++] = nValue;
    }
    return anCells;
}

}  // namespace

std::unique_ptr<CCodePage> CCodePage::Create(const std::string& u8Name, std::string& u8Error) {
    const SPageIndex& index = GetIndex();
    const auto it = index.m_mapNames.find(NormaliseName(u8Name));
    if (it == index.m_mapNames.end()) {
        u8Error = "unknown code page \"" + u8Name + "\"";
        return nullptr;
    }
    const SPageEntry& entry = index.m_vecEntries[it->second];
    if (entry.m_eKind == EPageKind::kMultiByte) {
        u8Error = "\"" + u8Name + "\" is not a single-byte code page";
        return nullptr;
    }
    if (entry.m_eKind == EPageKind::kNotAscii) {
        u8Error = "\"" + u8Name + "\" is not an ASCII-compatible single-byte code page";
        return nullptr;
    }
    const std::array<int32_t, 128> anHigh = ParseTable(entry.m_table);
    std::unique_ptr<CCodePage> pPage(new CCodePage());
    pPage->m_u8Name = u8Name;
    pPage->m_anToByte.assign(65536, -1);
    std::array<bool, 256> abUndefined{};
    for (int b = 0; b < 256; ++b) {
        const int32_t nCode = b < 0x80 ? b : anHigh[b - 0x80];
        if (nCode >= 0 && nCode <= 0xFFFF && pPage->m_anToByte[nCode] < 0) {
            pPage->m_aToUnit[b] = static_cast<char16_t>(nCode);
            pPage->m_anToByte[nCode] = static_cast<int16_t>(b);
        } else {
            abUndefined[b] = true;  // undefined, or a second byte for a unit already taken
        }
    }
    for (int b = 0; b < 256; ++b) {
        if (!abUndefined[b])
            continue;
        char16_t unit = static_cast<char16_t>(b);
        if (pPage->m_anToByte[unit] >= 0)
            unit = static_cast<char16_t>(0xF700 + b);
        pPage->m_aToUnit[b] = unit;
        pPage->m_anToByte[unit] = static_cast<int16_t>(b);
    }
    return pPage;
}

const CCodePage& CCodePage::GetDefault() {
    static std::unique_ptr<CCodePage> s_pDefault;
    static std::once_flag s_once;
    // Threads arriving together wait for a single build; ISO-8859-1 steps in when iconv cannot
    // supply the default page.
    std::call_once(s_once, [] {
        std::string u8Error;
        s_pDefault = Create(kDefaultName, u8Error);
        if (!s_pDefault)
            s_pDefault = Create("ISO-8859-1", u8Error);
    });
    return *s_pDefault;
}

void CCodePage::AppendDecoded(const char* pBytes, size_t nBytes, std::u16string& strOut) const {
    const size_t nOld = strOut.size();
    strOut.resize(nOld + nBytes);
    Decode(pBytes, nBytes, strOut.data() + nOld);
}

void CCodePage::AppendEncoded(std::u16string_view text, std::string& u8Out) const {
    const size_t nOld = u8Out.size();
    u8Out.resize(nOld + text.size());
    Encode(text, u8Out.data() + nOld);
}

}  // namespace corvane
