#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace corvane {

// An input file read at any position through one large buffer: Fill gives exactly the bytes a
// read of that window would give, without a system call while the window lies in the buffer,
// and GetTextLength where the window's text ends at a zero byte. Read failures raise
// CFileException.
class CReadWindow {
public:
    static constexpr size_t kBufferBytes = size_t{1} << 20;

    // Reads from the descriptor (not owned) from now on, nothing buffered yet.
    void Attach(int nFd);
    // Forgets the descriptor and frees the buffer.
    void Detach();

    // Makes [nPos, nPos + n) readable from the buffer with n = min(nWanted, bytes to the end);
    // gives n and where the bytes lie, valid until the next Fill.
    size_t Fill(uint64_t nPos, size_t nWanted, const char*& pWindow) {
        if (nPos >= m_nBufferStart && nPos - m_nBufferStart + nWanted <= m_nBufferLen) {
            pWindow = m_vecBuffer.data() + (nPos - m_nBufferStart);
            return nWanted;  // the usual case: the window lies in the buffer
        }
        return Refill(nPos, nWanted, pWindow);
    }
    // Bytes of the window [nPos, nPos + nBytes), just filled, before its first zero byte.
    size_t GetTextLength(uint64_t nPos, size_t nBytes) {
        // Zero bytes are rare: one search from a position to the end of the buffer answers every
        // later question until the position passes the zero found (or the buffer changes).
        if (nPos < m_nZeroSearchFrom || nPos > m_nZeroAt || nPos + nBytes > m_nZeroSearchTo)
            FindZero(nPos);
        return m_nZeroAt < nPos + nBytes ? static_cast<size_t>(m_nZeroAt - nPos) : nBytes;
    }

private:
    size_t Refill(uint64_t nPos, size_t nWanted, const char*& pWindow);
    size_t ReadAt(uint64_t nPos, char* pDest, size_t nBytes);
    // Searches the buffer from the position to its end for the first zero byte.
    void FindZero(uint64_t nPos);

    int m_nFd = -1;
    std::vector<char> m_vecBuffer;
    uint64_t m_nBufferStart = 0;
    size_t m_nBufferLen = 0;
    bool m_bBufferReachesEnd = false;
    // The first zero byte at or after m_nZeroSearchFrom lies at m_nZeroAt, or none lies before
    // m_nZeroSearchTo (then m_nZeroAt == m_nZeroSearchTo).
    uint64_t m_nZeroSearchFrom = 0;
    uint64_t m_nZeroSearchTo = 0;
    uint64_t m_nZeroAt = 0;
};

}  // namespace corvane
