/*
 * Serves windows of a file from one buffer, moving the buffer forward only when a request does not
 * fit in it. A refill keeps the bytes already held from the requested position on and reads the
 * rest from the descriptor. The result of the last zero byte search is kept in absolute file
 * positions and is dropped whenever the buffer moves.
 */
#include "adif/read_window.h"

#include <cerrno>
#include <cstring>

#include "adif/file_exception.h"
#include "platform/file.h"

namespace corvane {

void CReadWindow::Attach(int nFd) {
    m_nFd = nFd;
    m_nBufferStart = 0;
    m_nBufferLen = 0;
    m_bBufferReachesEnd = false;
    // An end of 0 makes the next question about a non-empty window search again.
    m_nZeroSearchTo = 0;
}

// The descriptor is only forgotten, not closed; closing it is left to its owner.
void CReadWindow::Detach() {
    m_nFd = -1;
    m_pBuffer.reset();
    m_nBufferLen = 0;
}

// Repeats short and interrupted reads, so a result below nBytes means the end of the file was
// reached.
size_t CReadWindow::ReadAt(uint64_t nPos, char* pDest, size_t nBytes) {
    size_t nDone = 0;
    while (nDone < nBytes) {
        const int64_t n = platform::ReadAt(m_nFd, pDest + nDone, nBytes - nDone, nPos + nDone);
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

// Expects nWanted to be at most kBufferBytes, since a longer window would be cut to the buffer's
// size.
size_t CReadWindow::Refill(uint64_t nPos, size_t nWanted, const char*& pWindow) {
    const bool bInside = nPos >= m_nBufferStart && nPos <= m_nBufferStart + m_nBufferLen;
    if (bInside) {
        const size_t nOffset = static_cast<size_t>(nPos - m_nBufferStart);
        const size_t nAvailable = m_nBufferLen - nOffset;
        // With the end of the file already in the buffer, a shorter window is the full answer and
        // needs no read.
        if (nAvailable >= nWanted || m_bBufferReachesEnd) {
            pWindow = m_pBuffer.get() + nOffset;
            return nAvailable < nWanted ? nAvailable : nWanted;
        }
    }
    if (!m_pBuffer)
        m_pBuffer.reset(new char[kBufferBytes]);  // filled by reads: zeroing it would be waste
    size_t nKeep = 0;
    if (bInside) {
        const size_t nOffset = static_cast<size_t>(nPos - m_nBufferStart);
        nKeep = m_nBufferLen - nOffset;
        // Source and destination can overlap, hence memmove; it uses the old start, so
        // m_nBufferStart changes afterwards.
        std::memmove(m_pBuffer.get(), m_pBuffer.get() + nOffset, nKeep);
    }
    m_nBufferStart = nPos;
    m_nZeroSearchTo = 0;  // what was known of zero bytes went with the old buffer
    const size_t nRead = ReadAt(nPos + nKeep, m_pBuffer.get() + nKeep, kBufferBytes - nKeep);
    m_nBufferLen = nKeep + nRead;
    m_bBufferReachesEnd = m_nBufferLen < kBufferBytes;
    pWindow = m_pBuffer.get();
    return m_nBufferLen < nWanted ? m_nBufferLen : nWanted;
}

// The position must lie in the buffer. With a zero at 250, a search from 100 also answers for a
// window at 200 of 100 bytes (50 bytes of text), but one at 300 searches again.
void CReadWindow::FindZero(uint64_t nPos) {
    const uint64_t nBufferEnd = m_nBufferStart + m_nBufferLen;
    const char* pFrom = m_pBuffer.get() + (nPos - m_nBufferStart);
    const size_t nRest = static_cast<size_t>(nBufferEnd - nPos);
    const void* pZero = std::memchr(pFrom, 0, nRest);
    m_nZeroSearchFrom = nPos;
    m_nZeroSearchTo = nBufferEnd;
    m_nZeroAt =
        pZero ? nPos + static_cast<uint64_t>(static_cast<const char*>(pZero) - pFrom) : nBufferEnd;
}

}  // namespace corvane
