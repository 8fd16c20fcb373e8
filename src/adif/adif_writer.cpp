/*
 * Turns fields and texts into bytes in a pending buffer and writes that buffer to a descriptor. A
 * field is first tried as plain ASCII and encoded again from the same position if that fails; only
 * raising m_nPending makes its bytes count. Record ends and texts also mark their file offset, and
 * WriteOut moves the marks it has passed into the whole-bytes and whole-records totals.
 * m_nBytesWritten plus m_nPending is thus the offset of the next byte, on which the marks rely.
 */
#include "adif/adif_writer.h"

#include <cerrno>
#include <charconv>
#include <cstring>

#include "adif/byte_scan.h"
#include "adif/file_exception.h"
#include "adif/utf8_codec.h"
#include "platform/file.h"

namespace corvane {

namespace {

// The largest 64-bit number has 20 decimal digits, so to_chars cannot run out of room when callers
// reserve this many.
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

}  // namespace

// Bytes still pending are dropped, not written, so flush before attaching anew. The buffer keeps
// its size.
void CADIFWriter::Attach(int nFd) {
    m_nFd = nFd;
    m_nPending = 0;
    m_nBytesWritten = 0;
    m_nRecordsWritten = 0;
    m_bWriteFailed = false;
    m_vecPendingEnds.clear();
    m_nWholeBytes = 0;
    m_nWholeRecords = 0;
}

// Marks are in rising order. With marks at 100, 180 and 260 and 200 bytes written, the whole part
// becomes 180 and the mark at 260 stays for a later write. If none is reached, the earlier totals
// stand.
void CADIFWriter::TakeWholeEnds(uint64_t nBytes) {
    size_t nTaken = 0;
    while (nTaken < m_vecPendingEnds.size() && m_vecPendingEnds[nTaken].m_nBytes <= nBytes) {
        m_nWholeBytes = m_vecPendingEnds[nTaken].m_nBytes;
        m_nWholeRecords = m_vecPendingEnds[nTaken].m_nRecords;
        ++nTaken;
    }
    m_vecPendingEnds.erase(m_vecPendingEnds.begin(),
                           m_vecPendingEnds.begin() + static_cast<std::ptrdiff_t>(nTaken));
}

void CADIFWriter::GrowPending(size_t nBytes) {
    // With 4096 bytes of buffer, 4000 pending and 5000 more wanted, the size goes to 8192 and then
    // 16384. Resizing may move the buffer, so pointers from an earlier ReservePending end here.
    size_t nSize = m_vecPending.size() < 4096 ? 4096 : m_vecPending.size() * 2;
    while (nSize < m_nPending + nBytes)
        nSize *= 2;
    m_vecPending.resize(nSize);
}

void CADIFWriter::AppendPending(const char* pBytes, size_t nBytes) {
    std::memcpy(ReservePending(nBytes), pBytes, nBytes);
    m_nPending += nBytes;
}

void CADIFWriter::WriteOut() {
    size_t nDone = 0;
    // A write may take only part of the bytes, so the loop goes on from nDone; an interrupted call
    // is repeated.
    while (nDone < m_nPending) {
        const int64_t n = platform::WriteTo(m_nFd, m_vecPending.data() + nDone, m_nPending - nDone);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            // errno is saved first, as later calls may change it.
            const int nErrno = errno;
            // The unwritten rest moves to the front: with 300 of 1000 bytes written, 700 stay
            // pending and the written count rises by 300. The sum is unchanged, so the remaining
            // marks still fit and a later WriteOut can continue.
            std::memmove(m_vecPending.data(), m_vecPending.data() + nDone, m_nPending - nDone);
            m_nPending -= nDone;
            m_nBytesWritten += nDone;
            m_bWriteFailed = true;
            TakeWholeEnds(m_nBytesWritten);
            throw CFileException("cannot write the output file", nErrno);
        }
        nDone += static_cast<size_t>(n);
    }
    m_nBytesWritten += m_nPending;
    m_nPending = 0;
    // Everything pending was written, so the last mark covers all earlier ones.
    if (!m_vecPendingEnds.empty()) {
        m_nWholeBytes = m_vecPendingEnds.back().m_nBytes;
        m_nWholeRecords = m_vecPendingEnds.back().m_nRecords;
        m_vecPendingEnds.clear();
    }
    // Shrinking may discard the content, which is possible only because nothing is pending now.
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

void CADIFWriter::SetFlushInterval(std::chrono::milliseconds interval) {
    m_flushInterval = interval;
    // Makes the next record end write at once, which gives m_lastWrite a time to measure the new
    // interval from.
    m_bWroteOnce = false;
}

void CADIFWriter::WriteByteOrderMark() {
    if (m_bUtf8)
        AppendPending(utf8::kByteOrderMark, utf8::kByteOrderMarkBytes);
}

void CADIFWriter::WriteText(std::u16string_view text, bool bNewline) {
    // One UTF-16 unit takes at most 3 bytes in UTF-8 (a surrogate pair takes 4 for two units); the
    // 2 extra bytes are for CR LF.
    char* pOut = ReservePending((m_bUtf8 ? 3 * text.size() : text.size()) + 2);
    pOut = m_bUtf8 ? utf8::Encode(text, pOut) : m_codePage.Encode(text, pOut);
    if (bNewline) {
        *pOut++ = '\r';
        *pOut++ = '\n';
    }
    m_nPending = static_cast<size_t>(pOut - m_vecPending.data());
    MarkWholeEnd();
    WriteOut();
}

void CADIFWriter::WriteRecordEnd() {
    AppendPending("<eor>\r\n", 7);
    // Counted before the mark is made, because the mark stores the number of records including
    // this one.
    ++m_nRecordsWritten;
    MarkWholeEnd();
    // IsWriteDue stands last because it counts its calls: it is asked only when no other condition
    // already forces the write.
    if (m_flushInterval.count() <= 0 || m_nPending >= kMaxPendingBytes || !m_bWroteOnce ||
        IsWriteDue())
        WriteOut();
}

bool CADIFWriter::IsWriteDue() {
    // The clock is read at every kEndsPerClockCheck-th record end only: a fast run ends records
    // far more often than it needs to look, and a slow one waits, which flushes first.
    if (++m_nEndsSinceClock < kEndsPerClockCheck)
        return false;
    // Seven calls in a row answer false unseen, so a write can come up to seven record ends after
    // the interval has passed.
    m_nEndsSinceClock = 0;
    return std::chrono::steady_clock::now() - m_lastWrite >= m_flushInterval;
}

void CADIFWriter::WriteOtherField(std::u16string_view name, std::u16string_view type,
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

bool CADIFWriter::WriteAsciiField(std::u16string_view name, std::u16string_view type,
                                  std::u16string_view value) {
    // Written into the pending bytes but kept only when every unit proved ASCII; otherwise the
    // caller writes the field again over them.
    char* pOut = ReservePending(4 + name.size() + kMaxLengthDigits + type.size() + value.size());
    *pOut++ = '<';
    // On failure m_nPending is still unraised, so the half-written field is simply overwritten.
    if (!bytescan::NarrowAscii(name.data(), name.size(), pOut))
        return false;
    pOut += name.size();
    *pOut++ = ':';
    // ASCII takes one byte per unit, so the unit count is the byte length: "call" with value
    // "X1ABC" gives "<call:5>X1ABC".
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

void CADIFWriter::WriteUtf8Field(std::u16string_view name, std::u16string_view type,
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
