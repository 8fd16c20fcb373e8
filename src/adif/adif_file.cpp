#include "adif/adif_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <limits>

#include "adif/adif_record.h"
#include "adif/byte_scan.h"
#include "adif/file_exception.h"
#include "adif/text.h"
#include "adif/utf8_codec.h"

namespace corvane {

namespace {

constexpr size_t kBufferBytes = size_t{1} << 20;
constexpr char kEohTag[] = "<eoh>";
constexpr size_t kEohLen = 5;

char LowerAsciiByte(char ch) {
    return (ch >= 'A' && ch <= 'Z') ? static_cast<char>(ch + ('a' - 'A')) : ch;
}

// ASCII white space: what may stand between a value and the next tag.
bool IsBlankByte(char ch) {
    return ch == ' ' || (ch >= '\t' && ch <= '\r');
}

constexpr size_t kMaxLengthDigits = 20;

// The number in decimal at pOut; gives the end. Lengths are mostly one or two digits.
char* WriteDecimal(char* pOut, size_t n) {
    if (n < 10) {
        *pOut = static_cast<char>('0' + n);
        return pOut + 1;
    }
    if (n < 100) {
        pOut[0] = static_cast<char>('0' + n / 10);
        pOut[1] = static_cast<char>('0' + n % 10);
        return pOut + 2;
    }
    return std::to_chars(pOut, pOut + kMaxLengthDigits, n).ptr;
}

// Bytes of a chunk that decode into text: those before its first zero byte.
size_t TextBytes(const char* p, size_t n) {
    const void* pZero = std::memchr(p, 0, n);
    return pZero ? static_cast<size_t>(static_cast<const char*>(pZero) - p) : n;
}

}  // namespace

CADIFile::CADIFile(const CCodePage& codePage) : m_codePage(codePage) {}

CADIFile::CADIFile(const CFileEncoding& encoding)
    : m_codePage(encoding.GetCodePage()), m_bUtf8(encoding.IsUtf8()) {}

CADIFile::~CADIFile() {
    try {
        Close();
    } catch (...) {
        // Destruction during unwinding must not throw; what was written stays written.
    }
}

int CADIFile::OpenRegularFile(const std::string& u8Path) {
    // Only a regular file is read: a device such as /dev/zero never ends and a pipe cannot be
    // read at a position. O_NONBLOCK keeps the open of a pipe from waiting for a writer (it
    // changes nothing for a regular file).
    const int nFd = ::open(u8Path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    struct stat st {};
    if (nFd >= 0 && (::fstat(nFd, &st) != 0 || !S_ISREG(st.st_mode))) {
        ::close(nFd);
        errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        return -1;
    }
    return nFd;
}

bool CADIFile::Open(const std::string& u8Path, EMode eMode) {
    if (IsOpen())
        return false;
    int nFd = -1;
    if (eMode == EMode::kRead) {
        nFd = OpenRegularFile(u8Path);
    } else {
        const int nCreate = eMode == EMode::kCreateNew ? O_EXCL : O_TRUNC;
        nFd = ::open(u8Path.c_str(), O_WRONLY | O_CREAT | nCreate | O_CLOEXEC, 0666);
    }
    if (nFd < 0)
        return false;
    m_nFd = nFd;
    m_eMode = eMode;
    m_nPosition = 0;
    m_nFailedReadPos = 0;
    m_nBufferStart = 0;
    m_nBufferLen = 0;
    m_bBufferReachesEnd = false;
    m_nZeroSearchTo = 0;
    m_nFieldPlace = 0;
    m_nPending = 0;
    m_nRecordsWritten = 0;
    m_bWriteFailed = false;
    return true;
}

void CADIFile::Close() {
    if (!IsOpen())
        return;
    const int nFd = m_nFd;
    try {
        if (m_eMode != EMode::kRead)
            WritePending();
    } catch (...) {
        m_nFd = -1;
        ::close(nFd);
        throw;
    }
    m_nFd = -1;
    m_vecBuffer.clear();
    m_vecBuffer.shrink_to_fit();
    if (::close(nFd) != 0)
        throw CFileException("cannot close the file", errno);
}

size_t CADIFile::ReadAt(uint64_t nPos, char* pDest, size_t nBytes) {
    size_t nDone = 0;
    while (nDone < nBytes) {
        const ssize_t n =
            ::pread(m_nFd, pDest + nDone, nBytes - nDone, static_cast<off_t>(nPos + nDone));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throw CFileException("cannot read the input file", errno);
        }
        if (n == 0)
            break;
        nDone += static_cast<size_t>(n);
    }
    return nDone;
}

size_t CADIFile::RefillWindow(uint64_t nPos, size_t nWanted, const char*& pWindow) {
    const bool bInside = nPos >= m_nBufferStart && nPos <= m_nBufferStart + m_nBufferLen;
    if (bInside) {
        const size_t nOffset = static_cast<size_t>(nPos - m_nBufferStart);
        const size_t nAvailable = m_nBufferLen - nOffset;
        if (nAvailable >= nWanted || m_bBufferReachesEnd) {
            pWindow = m_vecBuffer.data() + nOffset;
            return nAvailable < nWanted ? nAvailable : nWanted;
        }
    }
    if (m_vecBuffer.size() < kBufferBytes)
        m_vecBuffer.resize(kBufferBytes);
    size_t nKeep = 0;
    if (bInside) {
        const size_t nOffset = static_cast<size_t>(nPos - m_nBufferStart);
        nKeep = m_nBufferLen - nOffset;
        std::memmove(m_vecBuffer.data(), m_vecBuffer.data() + nOffset, nKeep);
    }
    m_nBufferStart = nPos;
    m_nZeroSearchTo = 0;  // what was known of zero bytes went with the old buffer
    const size_t nRead = ReadAt(nPos + nKeep, m_vecBuffer.data() + nKeep, kBufferBytes - nKeep);
    m_nBufferLen = nKeep + nRead;
    m_bBufferReachesEnd = m_nBufferLen < kBufferBytes;
    pWindow = m_vecBuffer.data();
    return m_nBufferLen < nWanted ? m_nBufferLen : nWanted;
}

int CADIFile::ReadHeader(std::u16string& header) {
    const char* pChunk = nullptr;
    size_t n = FillWindow(0, kHeaderChunkBytes, pChunk);
    m_bByteOrderMark = m_bUtf8 && n >= utf8::kByteOrderMarkBytes &&
                       std::memcmp(pChunk, utf8::kByteOrderMark, utf8::kByteOrderMarkBytes) == 0;
    if (n >= 1 && pChunk[0] == '<') {
        header.clear();
        m_nPosition = 0;
        return 0;
    }
    // Search the text of the 99-byte chunks (each cut at its first zero byte) for "<eoh>" in
    // any case, holding only a match state, so a file without the tag costs no memory.
    uint64_t nChunkPos = 0;
    uint64_t nTextIndex = 0;
    size_t nMatched = 0;
    bool bFound = false;
    while (n > 0 && !bFound) {
        const size_t nText = TextBytes(pChunk, n);
        for (size_t i = 0; i < nText; ++i, ++nTextIndex) {
            const char ch = LowerAsciiByte(pChunk[i]);
            if (ch == kEohTag[nMatched]) {
                ++nMatched;
            } else {
                nMatched = ch == '<' ? 1 : 0;
            }
            if (nMatched == kEohLen) {
                ++nTextIndex;
                bFound = true;
                break;
            }
        }
        nChunkPos += n;
        if (!bFound)
            n = FillWindow(nChunkPos, kHeaderChunkBytes, pChunk);
    }
    header.clear();
    if (!bFound) {
        m_nPosition = 0;  // no header: the records are read from the start
        return -1;
    }
    // Collect the header text: the first k units (bytes) of the chunks' text.
    const uint64_t nHeaderUnits = nTextIndex - kEohLen;
    nChunkPos = 0;
    std::string u8Bytes;  // UTF-8: decoded whole, as a character may span two chunks
    uint64_t nCollected = 0;
    while (nCollected < nHeaderUnits) {
        n = FillWindow(nChunkPos, kHeaderChunkBytes, pChunk);
        size_t nText = TextBytes(pChunk, n);
        const uint64_t nMissing = nHeaderUnits - nCollected;
        if (nText > nMissing)
            nText = static_cast<size_t>(nMissing);
        if (m_bUtf8)
            u8Bytes.append(pChunk, nText);
        else
            m_codePage.AppendDecoded(pChunk, nText, header);
        nCollected += nText;
        nChunkPos += n;
    }
    if (m_bUtf8) {
        const size_t nSkip = m_bByteOrderMark ? utf8::kByteOrderMarkBytes : 0;
        utf8::Decode(u8Bytes.data() + nSkip, u8Bytes.size() - nSkip, header);
    }
    m_nPosition = nHeaderUnits + kEohLen;
    return 0;
}

int CADIFile::ParseField(SFieldSpans& spans) {
    const uint64_t p = m_nPosition;
    const char* w = nullptr;
    const size_t n = FillWindow(p, kWindowBytes, w);
    m_nFailedReadPos = p;
    m_nPosition = p + n;  // a failed read leaves the position after the bytes it read
    if (n == 0)
        return -1;
    // The window's text ends at its first zero byte. The code page keeps ASCII as it is and
    // decodes no other byte to ASCII, so the brackets, colons, digits and letters A-Z are found
    // and lower-cased on the bytes.
    const size_t nText = GetTextLength(p, n);
    // The next tag most often starts right after the value or one blank after it.
    size_t c = 0;
    if (nText > 1 && w[0] != '<' && w[1] == '<') {
        c = 1;
    } else if (nText == 0 || w[0] != '<') {
        const char* pOpen = static_cast<const char*>(std::memchr(w, '<', nText));
        if (pOpen == nullptr)
            return -1;
        c = static_cast<size_t>(pOpen - w);
    }
    // The tag closes at the first ">" after its "<": text before the tag, a ">" left there by
    // a declared length that ran past the value included, is skipped as between fields. One
    // walk finds it and the first two colons within the tag.
    size_t k1 = std::string::npos;
    size_t k2 = std::string::npos;
    auto noteColon = [&](size_t nAt) {
        if (k1 == std::string::npos)
            k1 = nAt - c - 1;
        else if (k2 == std::string::npos)
            k2 = nAt - c - 1;
    };
    size_t e = c + 1;
    bool bClosed = false;
    if constexpr (bytescan::kWordScan) {
        for (; e + 8 <= nText; e += 8) {
            const uint64_t nWord = bytescan::LoadWord(w + e);
            const uint64_t nClose = bytescan::MatchBytes(nWord, '>');
            uint64_t nColons = bytescan::MatchBytes(nWord, ':');
            if (nClose != 0)
                nColons &= (nClose & (0 - nClose)) - 1;  // those before the ">"
            for (; nColons != 0; nColons &= nColons - 1)
                noteColon(e + bytescan::FirstMatch(nColons));
            if (nClose != 0) {
                e += bytescan::FirstMatch(nClose);
                bClosed = true;
                break;
            }
        }
    }
    for (; !bClosed && e < nText && w[e] != '>'; ++e) {
        if (w[e] == ':')
            noteColon(e);
    }
    if (e >= nText)
        return -1;
    const char* pTag = w + c + 1;
    const size_t nTag = e - c - 1;
    spans.m_pName = pTag;
    spans.m_pType = nullptr;
    spans.m_nType = 0;
    const char* pLength = nullptr;
    size_t nLength = 0;
    if (k1 == std::string::npos || k1 < 1) {
        spans.m_nName = nTag;
    } else {
        spans.m_nName = k1;
        pLength = pTag + k1 + 1;
        nLength = (k2 == std::string::npos ? nTag : k2) - k1 - 1;
    }
    if (k2 != std::string::npos) {
        spans.m_pType = pTag + k2 + 1;
        spans.m_nType = nTag - k2 - 1;
    }
    const int64_t nLen = ReadLength(pLength, nLength);
    const size_t nAvailable = nText - (e + 1);
    const size_t nTake =
        static_cast<uint64_t>(nLen) < nAvailable ? static_cast<size_t>(nLen) : nAvailable;
    spans.m_pValue = w + e + 1;
    spans.m_nValue = nTake;
    spans.m_bMultiByte = false;
    m_nPosition = p + e + 1 + static_cast<uint64_t>(nLen);
    if (m_bUtf8 && !bytescan::IsAscii(spans.m_pValue, nTake))  // ASCII: bytes and characters agree
        FitUtf8Value(w, nText, n, e + 1, nLen, p, spans);
    return 0;
}

void CADIFile::FitUtf8Value(const char* w, size_t nText, size_t nWindow, size_t nValueStart,
                            int64_t nLen, uint64_t nFieldPos, SFieldSpans& spans) {
    const unsigned char* pText = reinterpret_cast<const unsigned char*>(w);
    const size_t nTake = spans.m_nValue;
    spans.m_bMultiByte = true;
    // The end of the whole characters within nBytes of the value.
    auto charEdge = [&](size_t nBytes) {
        const size_t nEnd = nValueStart + nBytes;
        for (size_t nBack = 1; nBack <= 3 && nBack <= nBytes; ++nBack) {
            const unsigned char b = pText[nEnd - nBack];
            if (b < 0xC2 || b > 0xF4)
                continue;  // ASCII, a continuation byte, or no lead byte
            const size_t nLead = nEnd - nBack;
            const size_t nWanted = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : 2;
            const size_t nSeq = utf8::GetSequenceLength(pText + nLead, nText - nLead);
            // Inside a character, or at a window's edge that cuts one.
            const bool bCut = nSeq > nBack || (nSeq == 0 && nLead + nWanted > nText);
            return bCut && nWanted > nBack ? nBytes - nBack : nBytes;
        }
        return nBytes;
    };
    // Whether only white space lies between the offset and the next "<" (or the file's end).
    auto endsCleanly = [&](size_t nFrom) {
        for (size_t i = nFrom; i < nText; ++i) {
            if (w[i] == '<')
                return true;
            if (!IsBlankByte(w[i]))
                return false;
        }
        return nText == nWindow && nWindow < static_cast<size_t>(kWindowBytes);
    };
    const bool bBytesWhole = static_cast<uint64_t>(nLen) <= nTake && charEdge(nTake) == nTake;
    if (!(bBytesWhole && endsCleanly(nValueStart + nTake))) {
        // As characters: each well-formed sequence one, any other byte one.
        size_t nEnd = nValueStart;
        int64_t nChars = 0;
        for (; nChars < nLen && nEnd < nText; ++nChars) {
            const size_t nSeq = utf8::GetSequenceLength(pText + nEnd, nText - nEnd);
            nEnd += nSeq == 0 ? 1 : nSeq;
        }
        if (nChars == nLen && endsCleanly(nEnd)) {
            spans.m_nValue = nEnd - nValueStart;
            m_nPosition = nFieldPos + nEnd;
            return;
        }
    }
    spans.m_nValue = charEdge(nTake);
}

size_t CADIFile::GetTextLength(uint64_t nPos, size_t nBytes) {
    // Zero bytes are rare: one search from a position to the end of the buffer answers every
    // later question until the position passes the zero found (or the buffer changes).
    const uint64_t nBufferEnd = m_nBufferStart + m_nBufferLen;
    if (nPos < m_nZeroSearchFrom || nPos > m_nZeroAt || nPos + nBytes > m_nZeroSearchTo) {
        const char* pFrom = m_vecBuffer.data() + (nPos - m_nBufferStart);
        const size_t nRest = static_cast<size_t>(nBufferEnd - nPos);
        const void* pZero = std::memchr(pFrom, 0, nRest);
        m_nZeroSearchFrom = nPos;
        m_nZeroSearchTo = nBufferEnd;
        m_nZeroAt = pZero ? nPos + static_cast<uint64_t>(static_cast<const char*>(pZero) - pFrom)
                          : nBufferEnd;
    }
    return m_nZeroAt < nPos + nBytes ? static_cast<size_t>(m_nZeroAt - nPos) : nBytes;
}

int CADIFile::ReadField(std::u16string& name, std::u16string& type, std::u16string& value) {
    SFieldSpans spans;
    if (ParseField(spans) != 0)
        return -1;
    DecodeLower(spans.m_pName, spans.m_nName, name);
    DecodeLower(spans.m_pType, spans.m_nType, type);
    DecodeValue(spans, value);
    return 0;
}

int CADIFile::ReadFieldInto(CADIFRecord& record, bool& bEndOfRecord) {
    SFieldSpans spans;
    if (ParseField(spans) != 0)
        return -1;
    SNameEntry& name = LookUpName(spans.m_pName, spans.m_nName);
    bEndOfRecord = name.m_bEor;
    if (bEndOfRecord)
        return 0;  // the record does not hold it
    CADIFField& field = record.FindOrAddField(name.m_strName, name.m_nHash);
    if (spans.m_nType == 0) {
        field.m_strType.clear();
    } else {
        if (name.m_u8TypeBytes.size() != spans.m_nType ||
            !bytescan::SameBytes(spans.m_pType, name.m_u8TypeBytes.data(), spans.m_nType)) {
            name.m_u8TypeBytes.assign(spans.m_pType, spans.m_nType);
            DecodeLower(spans.m_pType, spans.m_nType, name.m_strType);
        }
        field.m_strType = name.m_strType;
    }
    DecodeValue(spans, field.m_strValue);
    return 0;
}

void CADIFile::SetName(SNameEntry& entry, const char* pBytes, size_t nBytes) const {
    entry.m_u8Bytes.assign(pBytes, nBytes);
    DecodeLower(pBytes, nBytes, entry.m_strName);
    entry.m_nHash = FieldHash(entry.m_strName);
    entry.m_bEor = entry.m_strName == u"eor";
}

void CADIFile::DecodeLowerText(const char* pBytes, size_t nBytes, std::u16string& strOut) const {
    if (m_bUtf8) {
        utf8::Decode(pBytes, nBytes, strOut);
    } else {
        strOut.resize(nBytes);
        m_codePage.Decode(pBytes, nBytes, strOut.data());
    }
    for (char16_t& ch : strOut)
        ch = ToLowerAZ(ch);
}

int64_t CADIFile::ReadOtherLength(const char* pBytes, size_t nBytes) const {
    // Digits straight from the bytes; anything else (blanks, a sign) through the common number
    // reader on the decoded text. Negative lengths count as 0.
    if (nBytes > 0 && pBytes[0] >= '0' && pBytes[0] <= '9') {
        constexpr int64_t kMax = std::numeric_limits<int32_t>::max();
        int64_t nValue = 0;
        for (size_t i = 0; i < nBytes && pBytes[i] >= '0' && pBytes[i] <= '9'; ++i) {
            nValue = nValue * 10 + (pBytes[i] - '0');
            if (nValue > kMax)
                return kMax;
        }
        return nValue;
    }
    if (nBytes == 0)
        return 0;
    std::u16string strText;
    m_codePage.AppendDecoded(pBytes, nBytes, strText);
    const int64_t nValue = ReadLeadingInt(strText);
    return nValue < 0 ? 0 : nValue;
}

bool CADIFile::FindUnreadTag(uint64_t& nOffset, uint64_t& nLine) {
    bool bFoundStart = false;
    bool bFoundTag = false;
    nOffset = m_nFailedReadPos;
    for (uint64_t nPos = m_nFailedReadPos; !bFoundTag;) {
        const char* p = nullptr;
        const size_t n = FillWindow(nPos, kBufferBytes, p);
        if (n == 0)
            break;
        for (size_t i = 0; i < n && !bFoundTag; ++i) {
            const char ch = p[i];
            if (!bFoundStart && ch != ' ' && ch != '\t' && ch != '\r' && ch != '\n') {
                bFoundStart = true;
                nOffset = nPos + i;
            }
            bFoundTag = ch == '<';
        }
        nPos += n;
    }
    if (!bFoundTag)
        return false;
    nLine = 1;
    for (uint64_t nPos = 0; nPos < nOffset;) {
        const char* p = nullptr;
        size_t n = FillWindow(nPos, kBufferBytes, p);
        if (n == 0)
            break;
        if (nPos + n > nOffset)
            n = static_cast<size_t>(nOffset - nPos);
        for (size_t i = 0; i < n; ++i)
            nLine += p[i] == '\n';
        nPos += n;
    }
    return true;
}

void CADIFile::GrowPending(size_t nBytes) {
    size_t nSize = m_vecPending.size() < 4096 ? 4096 : m_vecPending.size() * 2;
    while (nSize < m_nPending + nBytes)
        nSize *= 2;
    m_vecPending.resize(nSize);
}

void CADIFile::AppendPending(const char* pBytes, size_t nBytes) {
    std::memcpy(ReservePending(nBytes), pBytes, nBytes);
    m_nPending += nBytes;
}

void CADIFile::WritePending() {
    size_t nDone = 0;
    while (nDone < m_nPending) {
        const ssize_t n = ::write(m_nFd, m_vecPending.data() + nDone, m_nPending - nDone);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            const int nErrno = errno;
            std::memmove(m_vecPending.data(), m_vecPending.data() + nDone, m_nPending - nDone);
            m_nPending -= nDone;
            m_nPosition += nDone;
            m_bWriteFailed = true;
            throw CFileException("cannot write the output file", nErrno);
        }
        nDone += static_cast<size_t>(n);
    }
    m_nPosition += m_nPending;
    m_nPending = 0;
    if (m_vecPending.size() > 2 * kMaxPendingBytes) {
        // A long header grew the buffer; records need no more than this.
        m_vecPending.resize(kMaxPendingBytes);
        m_vecPending.shrink_to_fit();
    }
    if (m_flushInterval.count() > 0) {
        m_lastWrite = std::chrono::steady_clock::now();
        m_bWroteOnce = true;
    }
}

void CADIFile::Flush() {
    if (IsOpen() && m_eMode != EMode::kRead && m_nPending > 0)
        WritePending();
}

void CADIFile::SetFlushInterval(std::chrono::milliseconds interval) {
    m_flushInterval = interval;
    m_bWroteOnce = false;
}

void CADIFile::WriteByteOrderMark() {
    if (m_bUtf8)
        AppendPending(utf8::kByteOrderMark, utf8::kByteOrderMarkBytes);
}

void CADIFile::WriteText(std::u16string_view text, bool bNewline) {
    char* pOut = ReservePending((m_bUtf8 ? 3 * text.size() : text.size()) + 2);
    pOut = m_bUtf8 ? utf8::Encode(text, pOut) : m_codePage.Encode(text, pOut);
    if (bNewline) {
        *pOut++ = '\r';
        *pOut++ = '\n';
    }
    m_nPending = static_cast<size_t>(pOut - m_vecPending.data());
    WritePending();
}

void CADIFile::WriteRecordEnd() {
    AppendPending("<eor>\r\n", 7);
    ++m_nRecordsWritten;
    if (m_flushInterval.count() <= 0 || m_nPending >= kMaxPendingBytes || !m_bWroteOnce ||
        std::chrono::steady_clock::now() - m_lastWrite >= m_flushInterval)
        WritePending();
}

void CADIFile::WriteOtherField(std::u16string_view name, std::u16string_view type,
                               std::u16string_view value) {
    if (m_bUtf8) {
        WriteUtf8Field(name, type, value);
        return;
    }
    // "<" name ":" length [":" type] ">" value, one byte per unit.
    char* pOut = ReservePending(4 + name.size() + kMaxLengthDigits + type.size() + value.size());
    *pOut++ = '<';
    pOut = m_codePage.Encode(name, pOut);
    *pOut++ = ':';
    pOut = WriteDecimal(pOut, value.size());
    if (!type.empty()) {
        *pOut++ = ':';
        pOut = m_codePage.Encode(type, pOut);
    }
    *pOut++ = '>';
    pOut = m_codePage.Encode(value, pOut);
    m_nPending = static_cast<size_t>(pOut - m_vecPending.data());
}

bool CADIFile::WriteAsciiField(std::u16string_view name, std::u16string_view type,
                               std::u16string_view value) {
    // Written into the pending bytes but kept only when every unit proved ASCII; otherwise the
    // caller writes the field again over them.
    char* pOut = ReservePending(4 + name.size() + kMaxLengthDigits + type.size() + value.size());
    *pOut++ = '<';
    if (!bytescan::NarrowAscii(name.data(), name.size(), pOut))
        return false;
    pOut += name.size();
    *pOut++ = ':';
    pOut = WriteDecimal(pOut, value.size());
    if (!type.empty()) {
        *pOut++ = ':';
        if (!bytescan::NarrowAscii(type.data(), type.size(), pOut))
            return false;
        pOut += type.size();
    }
    *pOut++ = '>';
    if (!bytescan::NarrowAscii(value.data(), value.size(), pOut))
        return false;
    pOut += value.size();
    m_nPending = static_cast<size_t>(pOut - m_vecPending.data());
    return true;
}

void CADIFile::WriteUtf8Field(std::u16string_view name, std::u16string_view type,
                              std::u16string_view value) {
    // The declared length counts the value's bytes.
    const size_t nValueBytes = utf8::GetEncodedLength(value);
    char* pOut =
        ReservePending(4 + 3 * (name.size() + type.size()) + kMaxLengthDigits + nValueBytes);
    *pOut++ = '<';
    pOut = utf8::Encode(name, pOut);
    *pOut++ = ':';
    pOut = WriteDecimal(pOut, nValueBytes);
    if (!type.empty()) {
        *pOut++ = ':';
        pOut = utf8::Encode(type, pOut);
    }
    *pOut++ = '>';
    pOut = utf8::Encode(value, pOut);
    m_nPending = static_cast<size_t>(pOut - m_vecPending.data());
}

}  // namespace corvane
