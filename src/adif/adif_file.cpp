#include "adif/adif_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "adif/file_exception.h"
#include "adif/text.h"

namespace corvane {

namespace {

constexpr size_t kBufferBytes = size_t{1} << 20;
constexpr char kEohTag[] = "<eoh>";
constexpr size_t kEohLen = 5;

char LowerAsciiByte(char ch) {
    return (ch >= 'A' && ch <= 'Z') ? static_cast<char>(ch + ('a' - 'A')) : ch;
}

// Bytes of a chunk that decode into text: those before its first zero byte.
size_t TextBytes(const char* p, size_t n) {
    const void* pZero = std::memchr(p, 0, n);
    return pZero ? static_cast<size_t>(static_cast<const char*>(pZero) - p) : n;
}

}  // namespace

CADIFile::CADIFile(const CCodePage& codePage) : m_codePage(codePage) {}

CADIFile::~CADIFile() {
    try {
        Close();
    } catch (...) {
        // Destruction during unwinding must not throw; what was written stays written.
    }
}

bool CADIFile::Open(const std::string& strPath, EMode eMode) {
    if (IsOpen())
        return false;
    int nFd = -1;
    if (eMode == EMode::kRead) {
        nFd = ::open(strPath.c_str(), O_RDONLY | O_CLOEXEC);
        struct stat st {};
        if (nFd >= 0 && (::fstat(nFd, &st) != 0 || S_ISDIR(st.st_mode))) {
            ::close(nFd);
            errno = EISDIR;
            return false;
        }
    } else {
        nFd = ::open(strPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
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
    m_strPending.clear();
    return true;
}

void CADIFile::Close() {
    if (!IsOpen())
        return;
    const int nFd = m_nFd;
    try {
        if (m_eMode == EMode::kCreateWrite)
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

size_t CADIFile::FillWindow(uint64_t nPos, size_t nWanted, const char*& pWindow) {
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
    const size_t nRead = ReadAt(nPos + nKeep, m_vecBuffer.data() + nKeep, kBufferBytes - nKeep);
    m_nBufferLen = nKeep + nRead;
    m_bBufferReachesEnd = m_nBufferLen < kBufferBytes;
    pWindow = m_vecBuffer.data();
    return m_nBufferLen < nWanted ? m_nBufferLen : nWanted;
}

int CADIFile::ReadHeader(std::u16string& header) {
    const char* pChunk = nullptr;
    size_t n = FillWindow(0, kHeaderChunkBytes, pChunk);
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
    // Collect the header text: the first k units of the chunks' text.
    const uint64_t nHeaderUnits = nTextIndex - kEohLen;
    nChunkPos = 0;
    while (header.size() < nHeaderUnits) {
        n = FillWindow(nChunkPos, kHeaderChunkBytes, pChunk);
        size_t nText = TextBytes(pChunk, n);
        const uint64_t nMissing = nHeaderUnits - header.size();
        if (nText > nMissing)
            nText = static_cast<size_t>(nMissing);
        m_codePage.AppendDecoded(pChunk, nText, header);
        nChunkPos += n;
    }
    m_nPosition = nHeaderUnits + kEohLen;
    return 0;
}

int CADIFile::ReadField(std::u16string& name, std::u16string& type, std::u16string& value) {
    const uint64_t p = m_nPosition;
    const char* w = nullptr;
    const size_t n = FillWindow(p, kWindowBytes, w);
    m_nFailedReadPos = p;
    m_nPosition = p + n;  // a failed read leaves the position after the bytes it read
    if (n == 0)
        return -1;
    const size_t nW = TextBytes(w, n);
    const char* pOpen = static_cast<const char*>(std::memchr(w, '<', nW));
    const char* pClose = static_cast<const char*>(std::memchr(w, '>', nW));
    if (pOpen == nullptr || pClose == nullptr || pClose < pOpen)
        return -1;
    const size_t c = static_cast<size_t>(pOpen - w);
    const size_t e = static_cast<size_t>(pClose - w);

    std::u16string tag;
    tag.reserve(e - c - 1);
    for (size_t i = c + 1; i < e; ++i)
        tag += ToLowerAZ(m_codePage.DecodeByte(w[i]));

    const size_t k1 = tag.find(u':');
    const size_t k2 = tag.find(u':', k1 == std::u16string::npos ? 0 : k1 + 1);
    std::u16string_view lengthText;
    if (k1 == std::u16string::npos || k1 < 1) {
        name = tag;
    } else {
        name.assign(tag, 0, k1);
        const size_t nEnd = k2 == std::u16string::npos ? tag.size() : k2;
        lengthText = std::u16string_view(tag).substr(k1 + 1, nEnd - k1 - 1);
    }
    if (k2 != std::u16string::npos) {
        type.assign(tag, k2 + 1);
    } else {
        type.clear();
    }
    int64_t nLen = ReadLeadingInt(lengthText);
    if (nLen < 0)
        nLen = 0;
    const size_t nAvailable = nW - (e + 1);
    const size_t nTake =
        static_cast<uint64_t>(nLen) < nAvailable ? static_cast<size_t>(nLen) : nAvailable;
    value.clear();
    m_codePage.AppendDecoded(w + e + 1, nTake, value);
    m_nPosition = p + e + 1 + static_cast<uint64_t>(nLen);
    return 0;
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

void CADIFile::WritePending() {
    size_t nDone = 0;
    while (nDone < m_strPending.size()) {
        const ssize_t n = ::write(m_nFd, m_strPending.data() + nDone, m_strPending.size() - nDone);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            const int nErrno = errno;
            m_strPending.erase(0, nDone);
            throw CFileException("cannot write the output file", nErrno);
        }
        nDone += static_cast<size_t>(n);
    }
    m_nPosition += m_strPending.size();
    m_strPending.clear();
}

void CADIFile::WriteText(std::u16string_view text, bool bNewline) {
    m_codePage.AppendEncoded(text, m_strPending);
    if (bNewline)
        m_strPending += "\r\n";
    WritePending();
}

int CADIFile::WriteField(std::u16string_view name, std::u16string_view type,
                         std::u16string_view value) {
    if (name == u"eor") {
        m_strPending += "<eor>\r\n";
        WritePending();
        return 0;
    }
    if (value.empty())
        return 0;
    m_strPending += '<';
    m_codePage.AppendEncoded(name, m_strPending);
    m_strPending += ':';
    m_strPending += std::to_string(value.size());
    if (!type.empty()) {
        m_strPending += ':';
        m_codePage.AppendEncoded(type, m_strPending);
    }
    m_strPending += '>';
    m_codePage.AppendEncoded(value, m_strPending);
    return 0;
}

}  // namespace corvane
