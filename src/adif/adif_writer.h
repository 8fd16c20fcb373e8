#pragma once

#include <chrono>
#include <cstdint>
#include <string_view>
#include <vector>

#include "adif/code_page.h"

namespace corvane {

// An ADIF output written record by record. A record is collected and written at its
// end-of-record tag, so every finished record is in the file when a run stops early. Given a
// flush interval, the writer writes at an end-of-record only when its last write is at least
// that old (or much is pending); its owner then calls Flush before anything that waits, and
// WriteOut before closing. Write failures raise CFileException.
class CADIFWriter {
public:
    static constexpr size_t kMaxPendingBytes = size_t{1} << 18;

    CADIFWriter(const CCodePage& codePage, bool bUtf8) : m_codePage(codePage), m_bUtf8(bUtf8) {}

    // Writes to the descriptor (not owned) from now on, nothing pending or written yet.
    void Attach(int nFd);
    void Detach() { m_nFd = -1; }

    // The text, converted to the code page, then CR LF when bNewline; written at once.
    void WriteText(std::u16string_view text, bool bNewline);
    // "<name:len>value" or "<name:len:type>value"; nothing for an empty value; "<eor>" CR LF for
    // the name "eor", which also writes out the record (see SetFlushInterval). Always 0.
    int WriteField(std::u16string_view name, std::u16string_view type, std::u16string_view value) {
        // ASCII, most of a log, is written alike in every encoding: one byte per unit.
        if (name.size() == 3 && name == std::u16string_view(u"eor", 3))
            WriteRecordEnd();
        else if (!value.empty() && !WriteAsciiField(name, type, value))
            WriteOtherField(name, type, value);
        return 0;
    }
    // The byte-order mark, in UTF-8 only; written first, before any text.
    void WriteByteOrderMark();
    // Writes out whatever is pending, when anything is.
    void Flush() {
        if (m_nPending > 0)
            WriteOut();
    }
    // Writes the pending bytes to the file; on a failure the bytes not written stay pending.
    void WriteOut();
    // Bytes written to the file since Attach (pending ones not counted).
    uint64_t GetBytesWritten() const { return m_nBytesWritten; }
    // End-of-record tags written since Attach (some may still be pending).
    int64_t GetRecordsWritten() const { return m_nRecordsWritten; }
    // Whether a write to the file failed since Attach.
    bool HasWriteFailed() const { return m_bWriteFailed; }
    // The bytes at the file's start that end with a whole record or text (the header): what
    // the file may be cut back to after a failed write so that it never ends inside a record.
    uint64_t GetWholeBytes() const { return m_nWholeBytes; }
    // The records wholly in those bytes.
    int64_t GetWholeRecords() const { return m_nWholeRecords; }
    // 0 (the default): every end-of-record writes the record out. More: an end-of-record writes
    // out only when the last write is at least this old or kMaxPendingBytes are pending, so a
    // fast run makes one write call for many records.
    void SetFlushInterval(std::chrono::milliseconds interval);

private:
    // Room for nBytes more pending bytes; gives where they go.
    char* ReservePending(size_t nBytes) {
        if (m_nPending + nBytes > m_vecPending.size())
            GrowPending(nBytes);
        return m_vecPending.data() + m_nPending;
    }
    void GrowPending(size_t nBytes);
    void AppendPending(const char* pBytes, size_t nBytes);
    void WriteRecordEnd();
    // Under a flush interval: whether the last write is that old, looked at now and then.
    bool IsWriteDue();
    // The pending bytes so far end a record or a text: a point the file may be cut back to.
    void MarkWholeEnd() {
        m_vecPendingEnds.push_back({m_nBytesWritten + m_nPending, m_nRecordsWritten});
    }
    // The last end marked among the first nBytes written: the file is whole up to it.
    void TakeWholeEnds(uint64_t nBytes);
    // A field with a unit outside ASCII, in the file's encoding.
    void WriteOtherField(std::u16string_view name, std::u16string_view type,
                         std::u16string_view value);
    // The field when name, type and value are ASCII (true); false, nothing written, otherwise.
    bool WriteAsciiField(std::u16string_view name, std::u16string_view type,
                         std::u16string_view value);
    void WriteUtf8Field(std::u16string_view name, std::u16string_view type,
                        std::u16string_view value);

    const CCodePage& m_codePage;
    const bool m_bUtf8 = false;
    int m_nFd = -1;
    std::vector<char> m_vecPending;  // the first m_nPending bytes wait to be written
    size_t m_nPending = 0;
    uint64_t m_nBytesWritten = 0;
    std::chrono::milliseconds m_flushInterval{0};
    std::chrono::steady_clock::time_point m_lastWrite{};
    bool m_bWroteOnce = false;  // m_lastWrite holds a write made under the interval
    static constexpr int kEndsPerClockCheck = 8;
    int m_nEndsSinceClock = 0;
    int64_t m_nRecordsWritten = 0;
    bool m_bWriteFailed = false;
    // Ends of records and texts among the pending bytes: file offset, records up to it.
    struct SWholeEnd {
        uint64_t m_nBytes;
        int64_t m_nRecords;
    };
    std::vector<SWholeEnd> m_vecPendingEnds;
    uint64_t m_nWholeBytes = 0;
    int64_t m_nWholeRecords = 0;
};

}  // namespace corvane
