#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "adif/byte_scan.h"
#include "adif/code_page.h"
#include "adif/read_window.h"
#include "adif/utf8_codec.h"

namespace corvane {

class CADIFRecord;

// What reading met that the user is told of: a declared length that ran past the end of the
// file or over a record's end (the value was read up to the next tag), a field whose name its
// record already held (the later one kept), a value longer than a value may be (reading stopped).
enum class EReadNotice : uint8_t { kOverrun, kRepeated, kTooLong };

struct SReadNotice {
    EReadNotice m_eKind = EReadNotice::kOverrun;
    std::u16string m_strName;    // the field's name, lower-cased
    int64_t m_nDeclared = 0;     // the declared length (not for kRepeated)
    bool m_bTagFollows = false;  // kOverrun: a tag ended the value, not the end of the file
    int64_t m_nToNextTag = 0;    // kTooLong after an overrun: the bytes up to the next tag
};

// The notices of some reading: the first kMaxKept of them, and how many there were of each kind.
struct SReadNotices {
    static constexpr size_t kMaxKept = 16;
    std::vector<SReadNotice> m_vecNotices;
    std::array<int64_t, 3> m_anCount{};
    void Clear() {
        m_vecNotices.clear();
        m_anCount.fill(0);
    }
    void Add(SReadNotice notice) {
        ++m_anCount[static_cast<size_t>(notice.m_eKind)];
        if (m_vecNotices.size() < kMaxKept)
            m_vecNotices.push_back(std::move(notice));
    }
};

// An ADIF input read field by field. It gives exactly what reading a 2047-byte window at the
// current position would give (tag search limits, zero-byte cut, position arithmetic), but
// serves the windows from CReadWindow's buffer.
//
// In UTF-8 a declared length counts bytes, but when the bytes would end the value inside a
// character or leave other text than white space before the next "<", while as many
// characters end it with only white space before the next "<" (a writer that counted
// characters), the characters are taken. A value is never cut inside a character.
//
// A declared length that runs past the end of the file, or over a record's end (its span holds
// an end-of-record tag and either its end is not followed by blanks and a tag, or another tag
// follows that end-of-record tag), is not trusted: the value ends where the next tag begins
// (blanks before it left out), and reading goes on there. A value longer than the window is
// read whole, up to kMaxValueBytes; a longer one ends the reading (a kTooLong notice).
class CADIFReader {
public:
    static constexpr int kWindowBytes = 2047;
    static constexpr int kHeaderChunkBytes = 99;
    static constexpr int64_t kMaxValueBytes = int64_t{1} << 20;

    CADIFReader(const CCodePage& codePage, bool bUtf8) : m_codePage(codePage), m_bUtf8(bUtf8) {}

    // Reads from the descriptor (not owned), from its start.
    void Attach(int nFd);
    // Forgets the descriptor and frees the buffer.
    void Detach() { m_window.Detach(); }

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
    // hold); -1 when no field can be read, the record unchanged. With pWanted (lower-case
    // names), a field of another name is read past as any other (the position, the notices of
    // its value's length) but its value is not decoded nor the field set: for a reader that
    // looks at a few fields only.
    int ReadFieldInto(CADIFRecord& record, bool& bEndOfRecord,
                      const std::vector<std::u16string>* pWanted = nullptr);

    // The notices since the last call, moved into notices (which is cleared first).
    void TakeNotices(SReadNotices& notices) {
        notices.Clear();
        std::swap(notices, m_notices);
    }
    // Whether the last failed ReadField stopped at a value longer than kMaxValueBytes.
    bool HasStoppedAtLongValue() const { return m_bStoppedAtLongValue; }

    // Whether a "<" lies in the file at or after the start of the last failed ReadField, that is
    // whether that failure left text unread rather than meeting the end. nOffset and nLine
    // (1-based) name the first non-blank byte from there.
    bool FindUnreadTag(uint64_t& nOffset, uint64_t& nLine);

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
    // The value of a field whose declared span does not lie in the window's text: read whole
    // from the file, or up to the next tag for an overrun; -1 for a value too long. The name and
    // type spans are moved to storage of the reader's own first, as reading moves the buffer.
    int ReadLongValue(uint64_t nValuePos, int64_t nLen, SFieldSpans& spans);
    // Whether the span [nFrom, nFrom + nLen) of the file runs over a record's end (see the class
    // comment); nLen lies within the file.
    bool RunsOverRecordEnd(uint64_t nFrom, uint64_t nLen);
    // The offset of the first tag-shaped "<" at or after nFrom (the file's size when none), and
    // whether one was found.
    uint64_t FindNextTag(uint64_t nFrom, bool& bFound);
    // The value ends where the next tag begins: the spans and the position set, the notice
    // added. -1 when that value is too long.
    int EndAtNextTag(uint64_t nValuePos, int64_t nLen, SFieldSpans& spans);
    // Copies the text of [nFrom, nTo) of the file (up to its first zero byte) into the long
    // value's storage and points the value span there.
    void CopyValue(uint64_t nFrom, uint64_t nTo, SFieldSpans& spans);
    // The byte at the position, -1 at the end of the file.
    int ByteAt(uint64_t nPos);
    // The offset of the first ch in [nFrom, nTo), else nTo.
    uint64_t FindByte(char ch, uint64_t nFrom, uint64_t nTo);
    // Whether a tag-shaped "<" starts at the position.
    bool IsTagAt(uint64_t nPos);
    // Moves the name and type spans to storage of the reader's own.
    void KeepNameAndType(SFieldSpans& spans);
    void AddNotice(EReadNotice eKind, const SFieldSpans& spans, int64_t nDeclared, bool bTag);
    // A field name as read: its bytes, its text (lower-cased) and its record hash.
    // With it, the type the field of that name had last (a field's type seldom changes).
    struct SNameEntry {
        std::string m_u8Bytes;
        std::u16string m_strName;
        uint32_t m_nHash = 0;
        bool m_bEor = false;
        std::string m_u8TypeBytes;
        std::u16string m_strType;
        // Whether the name is among those of m_pWantedSeen, the last list it was looked up in.
        const std::vector<std::u16string>* m_pWantedSeen = nullptr;
        bool m_bWanted = false;
    };
    static constexpr size_t kNamePlaces = 64;
    static constexpr size_t kNameSlots = 256;  // a power of two
    SNameEntry& LookUpName(const char* pBytes, size_t nBytes) {
        // A log program writes its fields in the same order record after record, so the name
        // at a place in a record is most often the name the previous record had there: keep
        // the entry each place had last, and compare the bytes. Fields that some records leave
        // out shift the places after them; their names are then found by their bytes' hash.
        const size_t nPlace = m_nFieldPlace < kNamePlaces ? m_nFieldPlace : kNamePlaces;
        size_t nSlot = m_anPlaceSlots[nPlace];
        if (nSlot == kNameSlots || !HasBytes(m_aNames[nSlot], pBytes, nBytes)) {
            nSlot = NameSlot(pBytes, nBytes);
            if (!m_abNameSet[nSlot] || !HasBytes(m_aNames[nSlot], pBytes, nBytes)) {
                SetName(m_aNames[nSlot], pBytes, nBytes);
                m_abNameSet[nSlot] = true;
            }
            m_anPlaceSlots[nPlace] = static_cast<uint16_t>(nSlot);
        }
        SNameEntry* pEntry = &m_aNames[nSlot];
        m_nFieldPlace = pEntry->m_bEor ? 0 : m_nFieldPlace + 1;
        return *pEntry;
    }
    static bool HasBytes(const SNameEntry& entry, const char* pBytes, size_t nBytes) {
        return entry.m_u8Bytes.size() == nBytes &&
               bytescan::SameBytes(pBytes, entry.m_u8Bytes.data(), nBytes);
    }
    // The slot of m_aNames for a name's bytes.
    static size_t NameSlot(const char* pBytes, size_t nBytes) {
        uint32_t h = static_cast<uint32_t>(nBytes);
        for (size_t i = 0; i < nBytes; ++i)
            h = h * 31u + static_cast<unsigned char>(pBytes[i]);
        return (h ^ (h >> 11)) & (kNameSlots - 1);
    }
    void SetName(SNameEntry& entry, const char* pBytes, size_t nBytes) const;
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
    CReadWindow m_window;
    uint64_t m_nPosition = 0;
    uint64_t m_nFailedReadPos = 0;
    uint64_t m_nFailedReadEnd = 0;
    uint64_t m_nFileSize = 0;
    SReadNotices m_notices;
    bool m_bStoppedAtLongValue = false;
    // A long value's bytes, and its field's name and type, while the buffer moves.
    std::string m_u8LongValue;
    std::string m_u8LongName;
    std::string m_u8LongType;
    // The names read, by a hash of their bytes, and which slots hold one; beside them, the slot
    // each place in a record had last (kNameSlots: none yet; the last place serves places
    // beyond).
    std::array<SNameEntry, kNameSlots> m_aNames;
    std::array<bool, kNameSlots> m_abNameSet{};
    std::array<uint16_t, kNamePlaces + 1> m_anPlaceSlots = MakeNoPlaceSlots();
    static constexpr std::array<uint16_t, kNamePlaces + 1> MakeNoPlaceSlots() {
        std::array<uint16_t, kNamePlaces + 1> anSlots{};
        anSlots.fill(static_cast<uint16_t>(kNameSlots));
        return anSlots;
    }
    size_t m_nFieldPlace = 0;
};

}  // namespace corvane
