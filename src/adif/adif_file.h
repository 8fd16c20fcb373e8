#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "adif/byte_scan.h"
#include "adif/code_page.h"
#include "adif/file_encoding.h"
#include "adif/utf8_codec.h"

namespace corvane {

class CADIFRecord;

// An ADIF file: the input read field by field, or the output written record by record.
//
// The reader gives exactly what reading a 2047-byte window at the current position would give
// (tag search limits, zero-byte cut, position arithmetic), but serves the windows from a large
// buffer. The writer collects a record and writes it at its end-of-record tag, so every
// finished record is in the file when a run stops early. A writer given a flush interval writes
// at an end-of-record only when its last write is at least that old (or much is pending); its
// owner then calls Flush before anything that waits, and Close writes the rest.
//
// In UTF-8 a declared length counts bytes, but when the bytes would end the value inside a
// character or leave other text than white space before the next "<", while as many
// characters end it with only white space before the next "<" (a writer that counted
// characters), the characters are taken. A value is never cut inside a character.
class CADIFile {
public:
    // kCreateWrite creates or empties the file; kCreateNew creates it, failing with EEXIST when
    // the name is taken.
    enum class EMode { kRead, kCreateWrite, kCreateNew };

    static constexpr int kWindowBytes = 2047;
    static constexpr int kHeaderChunkBytes = 99;

    explicit CADIFile(const CCodePage& codePage = CCodePage::GetDefault());
    explicit CADIFile(const CFileEncoding& encoding);
    ~CADIFile();
    CADIFile(const CADIFile&) = delete;
    CADIFile& operator=(const CADIFile&) = delete;

    // false when the file cannot be opened (for reading, only a regular file opens: not a
    // folder, a device or a pipe); no exception.
    bool Open(const std::string& u8Path, EMode eMode);
    // A read-only descriptor of the regular file at the path; -1 for anything else (errno
    // EISDIR for a folder, EINVAL for a device or a pipe).
    static int OpenRegularFile(const std::string& u8Path);
    bool IsOpen() const { return m_nFd >= 0; }
    // Writes what is pending and closes; failures raise CFileException (the file is closed).
    void Close();
    int GetDescriptor() const { return m_nFd; }

    uint64_t GetPosition() const { return m_nPosition; }
    void Seek(uint64_t nPosition) { m_nPosition = nPosition; }

    // Header text up to "<eoh>" (any case); 0 when found or when the first byte is "<".
    // Without an end-of-header tag: empty header, reading restarts at byte 0, result -1.
    // In UTF-8 a byte-order mark at the start is not header text (see HasByteOrderMark).
    int ReadHeader(std::u16string& header);
    // UTF-8 only: whether ReadHeader found the file starting with the byte-order mark.
    bool HasByteOrderMark() const { return m_bByteOrderMark; }
    // 0 and the next field (name and type lower-cased A-Z); -1 when no field can be read,
    // leaving the three outputs as they were.
    int ReadField(std::u16string& name, std::u16string& type, std::u16string& value);
    // ReadField, then SetField of the field on the record, without the copies in between:
    // 0 with bEndOfRecord telling whether the field was named "eor" (which the record does not
    // hold); -1 when no field can be read, the record unchanged.
    int ReadFieldInto(CADIFRecord& record, bool& bEndOfRecord);

    // Whether a "<" lies in the file at or after the start of the last failed ReadField, that is
    // whether that failure left text unread rather than meeting the end. nOffset and nLine
    // (1-based) name the first non-blank byte from there.
    bool FindUnreadTag(uint64_t& nOffset, uint64_t& nLine);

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
    // Writes out whatever is pending.
    void Flush();
    // End-of-record tags written since the file was opened (some may still be pending).
    int64_t GetRecordsWritten() const { return m_nRecordsWritten; }
    // Whether a write to the file failed since it was opened.
    bool HasWriteFailed() const { return m_bWriteFailed; }
    // 0 (the default): every end-of-record writes the record out. More: an end-of-record writes
    // out only when the last write is at least this old or kMaxPendingBytes are pending, so a
    // fast run makes one write call for many records.
    void SetFlushInterval(std::chrono::milliseconds interval);

    static constexpr size_t kMaxPendingBytes = size_t{1} << 18;

private:
    // Where the parts of a field lie in the read buffer; valid until the next read.
    struct SFieldSpans {
        const char* m_pName;
        size_t m_nName;
        const char* m_pType;
        size_t m_nType;
        const char* m_pValue;
        size_t m_nValue;
        bool m_bMultiByte;  // UTF-8: the value holds bytes outside ASCII
    };
    // The field at the position as one window would show it, and the position after it; -1
    // when no field can be read.
    int ParseField(SFieldSpans& spans);
    // Bytes of the buffered window [nPos, nPos + nBytes) before its first zero byte.
    size_t GetTextLength(uint64_t nPos, size_t nBytes);
    // A field name as read: its bytes, its text (lower-cased) and its record hash.
    // With it, the type the field at that place had last (a field's type seldom changes).
    struct SNameEntry {
        std::string m_u8Bytes;
        std::u16string m_strName;
        uint32_t m_nHash = 0;
        bool m_bEor = false;
        std::string m_u8TypeBytes;
        std::u16string m_strType;
    };
    static constexpr size_t kNamePlaces = 64;
    SNameEntry& LookUpName(const char* pBytes, size_t nBytes) {
        // A log program writes its fields in the same order record after record, so the name
        // at a place in a record is most often the name the previous record had there: keep
        // each place's name with its text and hash, and compare the bytes.
        const size_t nPlace = m_nFieldPlace < kNamePlaces ? m_nFieldPlace : kNamePlaces;
        SNameEntry& entry = m_aNames[nPlace];
        if (nPlace == kNamePlaces || entry.m_u8Bytes.size() != nBytes ||
            !bytescan::SameBytes(pBytes, entry.m_u8Bytes.data(), nBytes))
            SetName(entry, pBytes, nBytes);
        m_nFieldPlace = entry.m_bEor ? 0 : m_nFieldPlace + 1;
        return entry;
    }
    void SetName(SNameEntry& entry, const char* pBytes, size_t nBytes) const;
    // Room for nBytes more pending bytes; gives where they go.
    char* ReservePending(size_t nBytes) {
        if (m_nPending + nBytes > m_vecPending.size())
            GrowPending(nBytes);
        return m_vecPending.data() + m_nPending;
    }
    void GrowPending(size_t nBytes);
    void AppendPending(const char* pBytes, size_t nBytes);
    // Makes [pos, pos + n) readable from the buffer with n = min(nWanted, bytes to the end).
    size_t FillWindow(uint64_t nPos, size_t nWanted, const char*& pWindow) {
        if (nPos >= m_nBufferStart && nPos - m_nBufferStart + nWanted <= m_nBufferLen) {
            pWindow = m_vecBuffer.data() + (nPos - m_nBufferStart);
            return nWanted;  // the usual case: the window lies in the buffer
        }
        return RefillWindow(nPos, nWanted, pWindow);
    }
    size_t RefillWindow(uint64_t nPos, size_t nWanted, const char*& pWindow);
    size_t ReadAt(uint64_t nPos, char* pDest, size_t nBytes);
    void WritePending();
    // The bytes as text, letters A-Z lower-cased.
    void DecodeLower(const char* pBytes, size_t nBytes, std::u16string& strOut) const {
        if (nBytes == 0)
            strOut.clear();  // most fields have no type
        else
            DecodeLowerText(pBytes, nBytes, strOut);
    }
    void DecodeLowerText(const char* pBytes, size_t nBytes, std::u16string& strOut) const;
    // UTF-8: the value's end moved to the character count or to a character's edge (see the
    // class comment); w, nText and nWindow as ParseField sees its window.
    void FitUtf8Value(const char* w, size_t nText, size_t nWindow, size_t nValueStart, int64_t nLen,
                      uint64_t nFieldPos, SFieldSpans& spans);
    // The value's text: its bytes through the code page, or as UTF-8 when they hold more than
    // ASCII (ASCII reads alike in both).
    void DecodeValue(const SFieldSpans& spans, std::u16string& strValue) const {
        if (spans.m_bMultiByte) {
            utf8::Decode(spans.m_pValue, spans.m_nValue, strValue);
            return;
        }
        strValue.resize(spans.m_nValue);
        m_codePage.Decode(spans.m_pValue, spans.m_nValue, strValue.data());
    }
    void WriteRecordEnd();
    // A field with a unit outside ASCII, in the file's encoding.
    void WriteOtherField(std::u16string_view name, std::u16string_view type,
                         std::u16string_view value);
    // The field when name, type and value are ASCII (true); false, nothing written, otherwise.
    bool WriteAsciiField(std::u16string_view name, std::u16string_view type,
                         std::u16string_view value);
    void WriteUtf8Field(std::u16string_view name, std::u16string_view type,
                        std::u16string_view value);
    // The declared length from the length text's bytes, as the number reader reads the decoded
    // text; 0 for a negative one. Digits only, the usual case, are read here.
    int64_t ReadLength(const char* pBytes, size_t nBytes) const {
        if (nBytes == 0 || nBytes > 9)
            return ReadOtherLength(pBytes, nBytes);
        int64_t nValue = 0;
        for (size_t i = 0; i < nBytes; ++i) {
            const unsigned nDigit = static_cast<unsigned char>(pBytes[i]) - unsigned{'0'};
            if (nDigit > 9)
                return ReadOtherLength(pBytes, nBytes);
            nValue = nValue * 10 + nDigit;
        }
        return nValue;
    }
    int64_t ReadOtherLength(const char* pBytes, size_t nBytes) const;

    const CCodePage& m_codePage;
    const bool m_bUtf8 = false;
    bool m_bByteOrderMark = false;
    int m_nFd = -1;
    EMode m_eMode = EMode::kRead;
    uint64_t m_nPosition = 0;
    uint64_t m_nFailedReadPos = 0;

    std::vector<char> m_vecBuffer;
    uint64_t m_nBufferStart = 0;
    size_t m_nBufferLen = 0;
    bool m_bBufferReachesEnd = false;
    // The first zero byte at or after m_nZeroSearchFrom lies at m_nZeroAt, or none lies before
    // m_nZeroSearchTo (then m_nZeroAt == m_nZeroSearchTo).
    uint64_t m_nZeroSearchFrom = 0;
    uint64_t m_nZeroSearchTo = 0;
    uint64_t m_nZeroAt = 0;

    // The names by their place in the record; the last entry serves places beyond.
    std::array<SNameEntry, kNamePlaces + 1> m_aNames;
    size_t m_nFieldPlace = 0;
    std::vector<char> m_vecPending;  // the first m_nPending bytes wait to be written
    size_t m_nPending = 0;
    std::chrono::milliseconds m_flushInterval{0};
    std::chrono::steady_clock::time_point m_lastWrite{};
    bool m_bWroteOnce = false;  // m_lastWrite holds a write made under the interval
    int64_t m_nRecordsWritten = 0;
    bool m_bWriteFailed = false;
};

}  // namespace corvane
