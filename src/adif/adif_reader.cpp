#include "adif/adif_reader.h"

#include <cstring>
#include <limits>

#include "adif/adif_record.h"
#include "adif/byte_scan.h"
#include "adif/text.h"
#include "adif/utf8_codec.h"

namespace corvane {

namespace {

constexpr char kEohTag[] = "<eoh>";
constexpr size_t kEohLen = 5;

char LowerAsciiByte(char ch) {
    return (ch >= 'A' && ch <= 'Z') ? static_cast<char>(ch + ('a' - 'A')) : ch;
}

// ASCII white space: what may stand between a value and the next tag.
bool IsBlankByte(char ch) {
    return ch == ' ' || (ch >= '\t' && ch <= '\r');
}

// Bytes of a chunk that decode into text: those before its first zero byte.
size_t TextBytes(const char* p, size_t n) {
    const void* pZero = std::memchr(p, 0, n);
    return pZero ? static_cast<size_t>(static_cast<const char*>(pZero) - p) : n;
}

}  // namespace

void CADIFReader::Attach(int nFd) {
    m_window.Attach(nFd);
    m_nPosition = 0;
    m_nFailedReadPos = 0;
    m_nFieldPlace = 0;
}

int CADIFReader::ReadHeader(std::u16string& header) {
    const char* pChunk = nullptr;
    size_t n = m_window.Fill(0, kHeaderChunkBytes, pChunk);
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
            n = m_window.Fill(nChunkPos, kHeaderChunkBytes, pChunk);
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
        n = m_window.Fill(nChunkPos, kHeaderChunkBytes, pChunk);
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

int CADIFReader::ParseField(SFieldSpans& spans) {
    const uint64_t p = m_nPosition;
    const char* w = nullptr;
    const size_t n = m_window.Fill(p, kWindowBytes, w);
    m_nFailedReadPos = p;
    m_nPosition = p + n;  // a failed read leaves the position after the bytes it read
    if (n == 0)
        return -1;
    // The window's text ends at its first zero byte. The code page keeps ASCII as it is and
    // decodes no other byte to ASCII, so the brackets, colons, digits and letters A-Z are found
    // and lower-cased on the bytes.
    const size_t nText = m_window.GetTextLength(p, n);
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

void CADIFReader::FitUtf8Value(const char* w, size_t nText, size_t nWindow, size_t nValueStart,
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

int CADIFReader::ReadField(std::u16string& name, std::u16string& type, std::u16string& value) {
    SFieldSpans spans;
    if (ParseField(spans) != 0)
        return -1;
    DecodeLower(spans.m_pName, spans.m_nName, name);
    DecodeLower(spans.m_pType, spans.m_nType, type);
    DecodeValue(spans, value);
    return 0;
}

int CADIFReader::ReadFieldInto(CADIFRecord& record, bool& bEndOfRecord) {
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

void CADIFReader::SetName(SNameEntry& entry, const char* pBytes, size_t nBytes) const {
    entry.m_u8Bytes.assign(pBytes, nBytes);
    DecodeLower(pBytes, nBytes, entry.m_strName);
    entry.m_nHash = FieldHash(entry.m_strName);
    entry.m_bEor = entry.m_strName == u"eor";
}

void CADIFReader::DecodeLowerText(const char* pBytes, size_t nBytes, std::u16string& strOut) const {
    if (m_bUtf8) {
        utf8::Decode(pBytes, nBytes, strOut);
    } else {
        strOut.resize(nBytes);
        m_codePage.Decode(pBytes, nBytes, strOut.data());
    }
    for (char16_t& ch : strOut)
        ch = ToLowerAZ(ch);
}

int64_t CADIFReader::ReadOtherLength(const char* pBytes, size_t nBytes) const {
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

bool CADIFReader::FindUnreadTag(uint64_t& nOffset, uint64_t& nLine) {
    bool bFoundStart = false;
    bool bFoundTag = false;
    nOffset = m_nFailedReadPos;
    for (uint64_t nPos = m_nFailedReadPos; !bFoundTag;) {
        const char* p = nullptr;
        const size_t n = m_window.Fill(nPos, CReadWindow::kBufferBytes, p);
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
        size_t n = m_window.Fill(nPos, CReadWindow::kBufferBytes, p);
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

}  // namespace corvane
