#include "adif/adif_reader.h"

#include <cstring>

#include "adif/adif_record.h"
#include "adif/byte_scan.h"
#include "adif/text.h"
#include "adif/utf8_codec.h"
#include "platform/file.h"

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
    platform::SFileInfo info;
    m_nFileSize = platform::GetFileInfo(nFd, info) == 0 ? info.m_nSize : 0;
    m_notices.Clear();
    m_bStoppedAtLongValue = false;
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
    m_nFailedReadEnd = p + n;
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
    const size_t nTag = e - c - 1;
    // The parts as offsets into the window: a check of a long span moves the buffer.
    const size_t nNameOff = c + 1;
    size_t nName = nTag;
    size_t nTypeOff = 0;
    size_t nType = 0;
    size_t nLengthOff = 0;
    size_t nLength = 0;
    if (k1 != std::string::npos && k1 >= 1) {
        nName = k1;
        nLengthOff = nNameOff + k1 + 1;
        nLength = (k2 == std::string::npos ? nTag : k2) - k1 - 1;
    }
    if (k2 != std::string::npos) {
        nTypeOff = nNameOff + k2 + 1;
        nType = nTag - k2 - 1;
    }
    auto pointSpans = [&](const char* pWindow) {
        spans.m_pName = pWindow + nNameOff;
        spans.m_nName = nName;
        spans.m_pType = nType == 0 ? nullptr : pWindow + nTypeOff;
        spans.m_nType = nType;
        spans.m_pValue = pWindow + e + 1;
        spans.m_bMultiByte = false;
    };
    pointSpans(w);
    const int64_t nLen = ReadLength(nLength == 0 ? nullptr : w + nLengthOff, nLength);
    const size_t nAvailable = nText - (e + 1);
    const uint64_t nValuePos = p + e + 1;
    if (static_cast<uint64_t>(nLen) > nAvailable) {
        if (nText == n)
            return ReadLongValue(nValuePos, nLen, spans);
        // A window cut by a zero byte: the value is cut there, as unreadable text follows.
        spans.m_nValue = nAvailable;
        m_nPosition = nValuePos + static_cast<uint64_t>(nLen);
        if (m_bUtf8 && !bytescan::IsAscii(spans.m_pValue, nAvailable))
            FitUtf8Value(w, nText, n, e + 1, nLen, p, spans);
        return 0;
    }
    const size_t nTake = static_cast<size_t>(nLen);
    spans.m_nValue = nTake;
    m_nPosition = nValuePos + nTake;
    // Only a value holding a "<" can hold a record's end.
    if (nTake > 0 && std::memchr(spans.m_pValue, '<', nTake) != nullptr) {
        KeepNameAndType(spans);
        if (RunsOverRecordEnd(nValuePos, static_cast<uint64_t>(nLen)))
            return EndAtNextTag(nValuePos, nLen, spans);
        m_window.Fill(p, kWindowBytes, w);  // the same bytes, perhaps elsewhere
        pointSpans(w);
        spans.m_nValue = nTake;
    }
    if (m_bUtf8 && !bytescan::IsAscii(spans.m_pValue, nTake))  // ASCII: bytes and characters agree
        FitUtf8Value(w, nText, n, e + 1, nLen, p, spans);
    return 0;
}

int CADIFReader::ByteAt(uint64_t nPos) {
    const char* p = nullptr;
    return m_window.Fill(nPos, 1, p) == 0 ? -1 : static_cast<unsigned char>(*p);
}

uint64_t CADIFReader::FindByte(char ch, uint64_t nFrom, uint64_t nTo) {
    constexpr size_t kChunk = 64 * 1024;
    for (uint64_t nPos = nFrom; nPos < nTo;) {
        const uint64_t nRest = nTo - nPos;
        const char* p = nullptr;
        const size_t n =
            m_window.Fill(nPos, nRest < kChunk ? static_cast<size_t>(nRest) : kChunk, p);
        if (n == 0)
            break;
        if (const void* pFound = std::memchr(p, ch, n))
            return nPos + static_cast<uint64_t>(static_cast<const char*>(pFound) - p);
        nPos += n;
    }
    return nTo;
}

bool CADIFReader::IsTagAt(uint64_t nPos) {
    // "<" name [":" digits [":" letters]] ">", the name of letters, digits and underscores.
    if (ByteAt(nPos) != '<')
        return false;
    uint64_t i = nPos + 1;
    auto isNameByte = [](int ch) {
        return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') ||
               ch == '_';
    };
    const uint64_t nNameStart = i;
    while (i - nNameStart < 256 && isNameByte(ByteAt(i)))
        ++i;
    if (i == nNameStart)
        return false;
    if (ByteAt(i) == '>')
        return true;
    if (ByteAt(i) != ':')
        return false;
    const uint64_t nDigits = ++i;
    while (i - nDigits < 20 && ByteAt(i) >= '0' && ByteAt(i) <= '9')
        ++i;
    if (i == nDigits)
        return false;
    if (ByteAt(i) == ':') {
        const uint64_t nTypeStart = ++i;
        while (i - nTypeStart < 16 && isNameByte(ByteAt(i)))
            ++i;
        if (i == nTypeStart)
            return false;
    }
    return ByteAt(i) == '>';
}

bool CADIFReader::RunsOverRecordEnd(uint64_t nFrom, uint64_t nLen) {
    const uint64_t nEnd = nFrom + nLen;
    bool bRecordEnd = false;
    for (uint64_t nOpen = FindByte('<', nFrom, nEnd); nOpen < nEnd;
         nOpen = FindByte('<', nOpen + 1, nEnd)) {
        if (LowerAsciiByte(static_cast<char>(ByteAt(nOpen + 1))) != 'e' ||
            LowerAsciiByte(static_cast<char>(ByteAt(nOpen + 2))) != 'o' ||
            LowerAsciiByte(static_cast<char>(ByteAt(nOpen + 3))) != 'r')
            continue;
        const int chAfter = ByteAt(nOpen + 4);
        if (chAfter != '>' && chAfter != ':')
            continue;
        const uint64_t nClose = FindByte('>', nOpen + 4, nOpen + 32);
        if (nClose >= nOpen + 32)
            continue;
        bRecordEnd = true;
        // Another record's field after it, within the span: the span swallowed a record.
        uint64_t i = nClose + 1;
        while (i < nEnd && IsBlankByte(static_cast<char>(ByteAt(i))))
            ++i;
        if (i < nEnd && IsTagAt(i))
            return true;
    }
    if (!bRecordEnd)
        return false;
    // A value that holds an end-of-record tag as text ends where a tag, or the file, follows.
    uint64_t i = nEnd;
    int ch = ByteAt(i);
    while (ch >= 0 && IsBlankByte(static_cast<char>(ch)))
        ch = ByteAt(++i);
    return ch >= 0 && ch != '<';
}

uint64_t CADIFReader::FindNextTag(uint64_t nFrom, bool& bFound) {
    for (uint64_t nOpen = FindByte('<', nFrom, m_nFileSize); nOpen < m_nFileSize;
         nOpen = FindByte('<', nOpen + 1, m_nFileSize)) {
        if (IsTagAt(nOpen)) {
            bFound = true;
            return nOpen;
        }
    }
    bFound = false;
    return m_nFileSize;
}

void CADIFReader::KeepNameAndType(SFieldSpans& spans) {
    m_u8LongName.assign(spans.m_pName, spans.m_nName);
    m_u8LongType.assign(spans.m_pType == nullptr ? "" : spans.m_pType, spans.m_nType);
    spans.m_pName = m_u8LongName.data();
    spans.m_pType = spans.m_nType == 0 ? nullptr : m_u8LongType.data();
}

void CADIFReader::CopyValue(uint64_t nFrom, uint64_t nTo, SFieldSpans& spans) {
    m_u8LongValue.clear();
    constexpr size_t kChunk = 64 * 1024;
    for (uint64_t nPos = nFrom; nPos < nTo;) {
        const uint64_t nRest = nTo - nPos;
        const char* p = nullptr;
        const size_t n =
            m_window.Fill(nPos, nRest < kChunk ? static_cast<size_t>(nRest) : kChunk, p);
        if (n == 0)
            break;
        const size_t nText = TextBytes(p, n);
        m_u8LongValue.append(p, nText);
        if (nText < n)
            break;  // the text ends at a zero byte, as a window's does
        nPos += n;
    }
    spans.m_pValue = m_u8LongValue.data();
    spans.m_nValue = m_u8LongValue.size();
    spans.m_bMultiByte = m_bUtf8 && !bytescan::IsAscii(spans.m_pValue, spans.m_nValue);
}

void CADIFReader::AddNotice(EReadNotice eKind, const SFieldSpans& spans, int64_t nDeclared,
                            bool bTag) {
    SReadNotice notice;
    notice.m_eKind = eKind;
    if (m_notices.m_vecNotices.size() < SReadNotices::kMaxKept)
        DecodeLower(spans.m_pName, spans.m_nName, notice.m_strName);
    notice.m_nDeclared = nDeclared;
    notice.m_bTagFollows = bTag;
    m_notices.Add(std::move(notice));
}

int CADIFReader::EndAtNextTag(uint64_t nValuePos, int64_t nLen, SFieldSpans& spans) {
    bool bFound = false;
    const uint64_t nTag = FindNextTag(nValuePos, bFound);
    uint64_t nEnd = nTag;
    while (nEnd > nValuePos && IsBlankByte(static_cast<char>(ByteAt(nEnd - 1))))
        --nEnd;
    if (nEnd - nValuePos > static_cast<uint64_t>(kMaxValueBytes)) {
        AddNotice(EReadNotice::kTooLong, spans, nLen, false);
        m_notices.m_vecNotices.back().m_nToNextTag = static_cast<int64_t>(nEnd - nValuePos);
        m_bStoppedAtLongValue = true;
        m_nPosition = m_nFailedReadEnd;  // as any failed read leaves it
        return -1;
    }
    CopyValue(nValuePos, nEnd, spans);
    m_nPosition = nTag;
    AddNotice(EReadNotice::kOverrun, spans, nLen, bFound);
    return 0;
}

int CADIFReader::ReadLongValue(uint64_t nValuePos, int64_t nLen, SFieldSpans& spans) {
    KeepNameAndType(spans);
    const uint64_t nDeclared = static_cast<uint64_t>(nLen);
    if (nValuePos > m_nFileSize || nDeclared > m_nFileSize - nValuePos ||
        RunsOverRecordEnd(nValuePos, nDeclared))
        return EndAtNextTag(nValuePos, nLen, spans);
    if (nLen > kMaxValueBytes) {
        AddNotice(EReadNotice::kTooLong, spans, nLen, false);
        m_bStoppedAtLongValue = true;
        m_nPosition = m_nFailedReadEnd;  // as any failed read leaves it
        return -1;
    }
    CopyValue(nValuePos, nValuePos + nDeclared, spans);
    m_nPosition = nValuePos + nDeclared;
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

int CADIFReader::ReadFieldInto(CADIFRecord& record, bool& bEndOfRecord,
                               const std::vector<std::u16string>* pWanted) {
    SFieldSpans spans;
    if (ParseField(spans) != 0)
        return -1;
    SNameEntry& name = LookUpName(spans.m_pName, spans.m_nName);
    bEndOfRecord = name.m_bEor;
    if (bEndOfRecord)
        return 0;  // the record does not hold it
    if (pWanted != nullptr) {
        if (name.m_pWantedSeen != pWanted) {
            name.m_pWantedSeen = pWanted;
            name.m_bWanted = false;
            for (const std::u16string& strWanted : *pWanted)
                name.m_bWanted = name.m_bWanted || strWanted == name.m_strName;
        }
        if (!name.m_bWanted)
            return 0;
    }
    const int nCountBefore = record.GetCount();
    CADIFField& field = record.FindOrAddFieldToSet(name.m_strName, name.m_nHash);
    if (record.GetCount() == nCountBefore)
        AddNotice(EReadNotice::kRepeated, spans, 0, false);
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
    entry.m_pWantedSeen = nullptr;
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
        // Large enough for any message to name the length, small enough for offset arithmetic.
        constexpr int64_t kMax = int64_t{999999999999999};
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
