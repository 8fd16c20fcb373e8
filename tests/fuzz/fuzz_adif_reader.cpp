// The ADIF reader over arbitrary bytes: ReadHeader, then ReadField until -1, checked step by
// step against a literal reading of one 2047-byte window per field (and 99-byte chunks for the
// header), from the start, from a few positions inside the input, and with the input placed
// so that it straddles the reader's internal buffer boundary.
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "adif/adif_file.h"
#include "adif/code_page.h"
#include "adif/read_window.h"
#include "adif/text.h"
#include "fuzz/fuzz_support.h"

namespace corvane::fuzz {
namespace {

// The reader's internal buffer size; inputs are also placed across a multiple of it.
constexpr uint64_t kReaderBufferBytes = CReadWindow::kBufferBytes;

// One window read per field, exactly as the format's reading rules say, with the reader's two
// departures: a declared length past the end of the file or over a record's end ends the value
// at the next tag (blanks before it left out), and a value longer than the window's text is
// taken from the file whole, up to 1 MiB (a longer one ends the reading).
class CWindowReader {
public:
    CWindowReader(int nFd, const CCodePage& codePage) : m_nFd(nFd), m_codePage(codePage) {}

    uint64_t m_nPosition = 0;
    uint64_t m_nLastStart = 0;

    int ReadHeader(std::u16string& header) {
        char chunk[100] = {};
        ssize_t n = pread(m_nFd, chunk, 99, 0);
        if (n >= 1 && chunk[0] == '<') {
            header.clear();
            m_nPosition = 0;
            return 0;
        }
        std::u16string text;
        std::u16string lower;  // text lower-cased, searched only where a new tag may be
        uint64_t nOffset = 0;
        while (n > 0) {
            const size_t nOld = text.size();
            AppendText(chunk, static_cast<size_t>(n), text);
            lower += ToLowerAZ(std::u16string_view(text).substr(nOld));
            const size_t k = lower.find(u"<eoh>", nOld < 4 ? 0 : nOld - 4);
            if (k != std::u16string::npos) {
                header = text.substr(0, k);
                m_nPosition = k + 5;
                return 0;
            }
            nOffset += static_cast<uint64_t>(n);
            std::memset(chunk, 0, sizeof chunk);
            n = pread(m_nFd, chunk, 99, static_cast<off_t>(nOffset));
        }
        // Without an end-of-header tag the records are read from the start.
        header.clear();
        m_nPosition = 0;
        return -1;
    }

    int ReadField(std::u16string& name, std::u16string& type, std::u16string& value) {
        const uint64_t p = m_nPosition;
        m_nLastStart = p;
        char window[2048] = {};
        const ssize_t n = pread(m_nFd, window, 2047, static_cast<off_t>(p));
        if (n <= 0)
            return -1;
        m_nPosition = p + static_cast<uint64_t>(n);
        std::u16string w;
        AppendText(window, static_cast<size_t>(n), w);
        const size_t c = w.find(u'<');
        const size_t e = c == std::u16string::npos ? c : w.find(u'>', c);
        if (e == std::u16string::npos)
            return -1;
        const std::u16string tag = ToLowerAZ(w.substr(c + 1, e - c - 1));
        const size_t k1 = tag.find(u':');
        const size_t k2 = k1 == std::u16string::npos ? k1 : tag.find(u':', k1 + 1);
        std::u16string lengthText;
        if (k1 == std::u16string::npos || k1 < 1) {
            name = tag;
        } else {
            name = tag.substr(0, k1);
            lengthText =
                tag.substr(k1 + 1, (k2 == std::u16string::npos ? tag.size() : k2) - k1 - 1);
        }
        type = k2 == std::u16string::npos ? std::u16string() : tag.substr(k2 + 1);
        // Digits first: read up to 15 of them (a length any message can name); else the common
        // number reader's 32 bits.
        int64_t nLen = 0;
        if (!lengthText.empty() && lengthText[0] >= u'0' && lengthText[0] <= u'9') {
            for (size_t i = 0; i < lengthText.size() && lengthText[i] >= u'0' &&
                               lengthText[i] <= u'9' && nLen <= 999999999999999;
                 ++i)
                nLen = nLen * 10 + (lengthText[i] - u'0');
            if (nLen > 999999999999999)
                nLen = 999999999999999;
        } else {
            nLen = ReadLeadingInt(lengthText);
        }
        if (nLen < 0)
            nLen = 0;
        const uint64_t nValue = p + e + 1;
        const uint64_t nDeclared = static_cast<uint64_t>(nLen);
        const bool bInWindow = e + 1 + nDeclared <= w.size();
        const bool bZeroCut = w.size() < static_cast<size_t>(n) && !bInWindow;
        if (!bZeroCut &&
            (nValue + nDeclared > FileSize() || RunsOverRecordEnd(nValue, nDeclared))) {
            uint64_t nTag = nValue;
            while (nTag < FileSize() && !IsTagAt(nTag))
                ++nTag;
            uint64_t nEnd = nTag;
            while (nEnd > nValue && IsBlank(At(nEnd - 1)))
                --nEnd;
            if (nEnd - nValue > kMaxValue)
                return -1;
            value = Decode(nValue, nEnd);
            m_nPosition = nTag;
            return 0;
        }
        if (!bInWindow && !bZeroCut) {
            if (nDeclared > kMaxValue)
                return -1;
            value = Decode(nValue, nValue + nDeclared);
        } else {
            value = w.substr(e + 1, static_cast<size_t>(nLen));
        }
        m_nPosition = nValue + nDeclared;
        return 0;
    }

private:
    static constexpr uint64_t kMaxValue = uint64_t{1} << 20;

    uint64_t FileSize() {
        if (!m_bFileRead) {
            char buffer[65536];
            for (uint64_t nPos = 0;;) {
                const ssize_t n = pread(m_nFd, buffer, sizeof buffer, static_cast<off_t>(nPos));
                if (n <= 0)
                    break;
                m_u8File.append(buffer, static_cast<size_t>(n));
                nPos += static_cast<uint64_t>(n);
            }
            m_bFileRead = true;
        }
        return m_u8File.size();
    }
    char At(uint64_t i) { return i < FileSize() ? m_u8File[i] : '\0'; }
    static bool IsBlank(char ch) { return ch == ' ' || (ch >= '\t' && ch <= '\r'); }
    static bool IsNameChar(char ch) {
        return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') ||
               ch == '_';
    }
    // "<" name [":" digits [":" letters]] ">".
    bool IsTagAt(uint64_t i) {
        uint64_t j = i + 1;
        while (j - i - 1 < 256 && IsNameChar(At(j)))
            ++j;
        if (At(i) != '<' || j == i + 1)
            return false;
        if (At(j) == ':') {
            const uint64_t nDigits = ++j;
            while (j - nDigits < 20 && At(j) >= '0' && At(j) <= '9')
                ++j;
            if (j == nDigits)
                return false;
            if (At(j) == ':') {
                const uint64_t nType = ++j;
                while (j - nType < 16 && IsNameChar(At(j)))
                    ++j;
                if (j == nType)
                    return false;
            }
        }
        return At(j) == '>';
    }
    bool RunsOverRecordEnd(uint64_t nFrom, uint64_t nLen) {
        bool bRecordEnd = false;
        for (uint64_t i = nFrom; i < nFrom + nLen && i < FileSize(); ++i) {
            if (At(i) != '<' || ToLowerAZ(FromUtf8(m_u8File.substr(i + 1, 3))) != u"eor" ||
                (At(i + 4) != '>' && At(i + 4) != ':'))
                continue;
            const size_t nClose = m_u8File.find('>', i + 4);
            if (nClose >= i + 32)
                continue;
            bRecordEnd = true;
            uint64_t j = nClose + 1;
            while (j < nFrom + nLen && IsBlank(At(j)))
                ++j;
            if (j < nFrom + nLen && IsTagAt(j))
                return true;
        }
        uint64_t j = nFrom + nLen;
        while (j < FileSize() && IsBlank(At(j)))
            ++j;
        return bRecordEnd && j < FileSize() && At(j) != '<';
    }
    std::u16string Decode(uint64_t nFrom, uint64_t nTo) {
        std::u16string text;
        AppendText(m_u8File.data() + nFrom, static_cast<size_t>(nTo - nFrom), text);
        return text;
    }

    // The bytes up to the first zero byte, decoded one unit per byte.
    void AppendText(const char* pBytes, size_t nBytes, std::u16string& text) const {
        const size_t nText = strnlen(pBytes, nBytes);
        const size_t nOld = text.size();
        text.resize(nOld + nText);
        for (size_t i = 0; i < nText; ++i)
            text[nOld + i] = m_codePage.DecodeByte(static_cast<unsigned char>(pBytes[i]));
    }

    int m_nFd;
    const CCodePage& m_codePage;
    std::string m_u8File;  // the whole file, read at the first need
    bool m_bFileRead = false;
};

std::string Show(const std::u16string& text) {
    return ToUtf8(text.substr(0, 80));
}

// Reads fields with both readers from where each stands until -1, comparing every step.
void CompareFields(CADIFile& file, CWindowReader& reference, uint64_t nFileSize,
                   bool bCheckUnread) {
    std::u16string name = u"(before)", type = u"(before)", value = u"(before)";
    std::u16string refName = name, refType = type, refValue = value;
    // Each successful read moves at least two bytes on, so this bounds a correct reader.
    const uint64_t nMaxFields = nFileSize / 2 + 2;
    for (uint64_t nField = 0;; ++nField) {
        FUZZ_CHECK(nField <= nMaxFields, "more fields than the file can hold");
        const uint64_t nBefore = file.GetPosition();
        const int nResult = file.ReadField(name, type, value);
        const int nRefResult = reference.ReadField(refName, refType, refValue);
        FUZZ_CHECK(nResult == nRefResult, "field %llu at %llu: result %d, window reading %d",
                   static_cast<unsigned long long>(nField),
                   static_cast<unsigned long long>(nBefore), nResult, nRefResult);
        FUZZ_CHECK(name == refName && type == refType && value == refValue,
                   "field %llu at %llu: <%s|%s|%s> but window reading <%s|%s|%s>",
                   static_cast<unsigned long long>(nField),
                   static_cast<unsigned long long>(nBefore), Show(name).c_str(), Show(type).c_str(),
                   Show(value).c_str(), Show(refName).c_str(), Show(refType).c_str(),
                   Show(refValue).c_str());
        FUZZ_CHECK(file.GetPosition() == reference.m_nPosition,
                   "field %llu: position %llu, window reading %llu",
                   static_cast<unsigned long long>(nField),
                   static_cast<unsigned long long>(file.GetPosition()),
                   static_cast<unsigned long long>(reference.m_nPosition));
        if (nResult != 0)
            break;
        FUZZ_CHECK(file.GetPosition() >= nBefore + 2, "a read field did not advance the reader");
        FUZZ_CHECK(value.size() <= static_cast<size_t>(CADIFReader::kMaxValueBytes),
                   "a value longer than a value may be");
    }

    if (!bCheckUnread)
        return;
    // What the run reports after a stop: whether a "<" is left from the failed read's start,
    // the first non-blank byte from there and its line.
    uint64_t nOffset = 0;
    uint64_t nLine = 0;
    const bool bUnread = file.FindUnreadTag(nOffset, nLine);
    const int nFd = file.GetDescriptor();
    std::string u8Rest;
    char buffer[4096];
    for (uint64_t nPos = reference.m_nLastStart;;) {
        const ssize_t n = pread(nFd, buffer, sizeof buffer, static_cast<off_t>(nPos));
        if (n <= 0)
            break;
        u8Rest.append(buffer, static_cast<size_t>(n));
        nPos += static_cast<uint64_t>(n);
    }
    const size_t nTag = u8Rest.find('<');
    FUZZ_CHECK(bUnread == (nTag != std::string::npos), "unread tag %d", bUnread ? 1 : 0);
    if (bUnread) {
        const size_t nStart = u8Rest.find_first_not_of(" \t\r\n");
        FUZZ_CHECK(nOffset == reference.m_nLastStart + nStart, "unread offset %llu",
                   static_cast<unsigned long long>(nOffset));
        uint64_t nLines = 1;
        for (uint64_t nPos = 0; nPos < nOffset;) {
            const size_t nWant = nOffset - nPos < sizeof buffer ? nOffset - nPos : sizeof buffer;
            const ssize_t n = pread(nFd, buffer, nWant, static_cast<off_t>(nPos));
            if (n <= 0)
                break;
            for (ssize_t i = 0; i < n; ++i)
                nLines += buffer[i] == '\n';
            nPos += static_cast<uint64_t>(n);
        }
        FUZZ_CHECK(nLine == nLines, "unread line %llu, counted %llu",
                   static_cast<unsigned long long>(nLine), static_cast<unsigned long long>(nLines));
    }
}

void CheckFile(const std::string& u8Path, uint64_t nFileSize, const uint8_t* pData, size_t nSize,
               size_t nSeeks) {
    const CCodePage& codePage = CCodePage::GetDefault();
    CADIFile file(codePage);
    FUZZ_CHECK(file.Open(u8Path, CADIFile::EMode::kRead));
    CWindowReader reference(file.GetDescriptor(), codePage);

    std::u16string header = u"(before)";
    std::u16string refHeader = header;
    const int nResult = file.ReadHeader(header);
    const int nRefResult = reference.ReadHeader(refHeader);
    FUZZ_CHECK(nResult == nRefResult, "header result %d, chunk reading %d", nResult, nRefResult);
    FUZZ_CHECK(header == refHeader, "header text differs");
    FUZZ_CHECK(file.GetPosition() == reference.m_nPosition, "header end %llu, chunk reading %llu",
               static_cast<unsigned long long>(file.GetPosition()),
               static_cast<unsigned long long>(reference.m_nPosition));
    // Finding the unread text counts lines from the start: checked where the file is small.
    const bool bCheckUnread = nFileSize == nSize;
    CompareFields(file, reference, nFileSize, bCheckUnread);

    // Reading on from positions the input names, in the order given: the reader may be asked
    // for any position, before or after what its buffer holds.
    for (size_t i = 0; i < nSeeks && i < nSize; ++i) {
        const uint64_t nPos = (nFileSize - nSize) + pData[i] % (nSize + 1);
        file.Seek(nPos);
        reference.m_nPosition = nPos;
        CompareFields(file, reference, nFileSize, bCheckUnread);
    }
}

}  // namespace
}  // namespace corvane::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize) {
    using namespace corvane::fuzz;
    static CMemoryFile s_plain("in.adi");
    static CMemoryFile s_straddle("straddle.adi");

    CheckFile(s_plain.Fill(pData, nSize), nSize, pData, nSize, 2);

    // The same bytes after one field whose declared value (zero bytes, a hole in the file)
    // ends just before a buffer boundary, so the input's first windows cross it.
    const uint64_t nShift = nSize == 0 ? 1 : 1 + (pData[nSize - 1] * 31u) % 2100u;
    const uint64_t nInputStart = kReaderBufferBytes - nShift;
    std::string u8Tag;
    for (uint64_t nValue = nInputStart - 11;;) {  // the tag "<f:NNNNNNN>" takes 11 bytes
        u8Tag = "<f:" + std::to_string(nValue) + ">";
        if (u8Tag.size() + nValue == nInputStart)
            break;
        nValue = nInputStart - u8Tag.size();
    }
    s_straddle.Clear(nInputStart);
    s_straddle.WriteAt(0, u8Tag.data(), u8Tag.size());
    s_straddle.WriteAt(nInputStart, pData, nSize);
    CheckFile(s_straddle.GetPath(), nInputStart + nSize, pData, nSize, 1);
    return 0;
}
