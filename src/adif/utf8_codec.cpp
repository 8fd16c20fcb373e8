/*
 * Converts between file bytes and UTF-16 without losing malformed bytes, and checks bytes that
 * arrive in pieces. GetSequenceLength is the one judge of what is well-formed, used by both
 * AppendDecoded and CValidator. Encode undoes the decoding; its caller first sizes the output with
 * GetEncodedLength, so those two must sort units into the same cases. CValidator carries a cut
 * sequence from one Feed to the next, and Finish gives the verdict once the last piece is in.
 */
#include "adif/utf8_codec.h"

#include <cstdint>
#include <cstring>

#include "adif/byte_scan.h"

namespace corvane::utf8 {

namespace {

bool IsContinuation(unsigned char b, unsigned char nLow = 0x80, unsigned char nHigh = 0xBF) {
    return b >= nLow && b <= nHigh;
}

}  // namespace

size_t GetSequenceLength(const unsigned char* p, size_t nAvailable) {
    if (nAvailable < 2)
        return 0;
    const unsigned char b0 = p[0];
    // Leads C0 and C1 are left out because they could only start overlong forms of ASCII.
    if (b0 >= 0xC2 && b0 <= 0xDF)
        return IsContinuation(p[1]) ? 2 : 0;
    unsigned char nLow = 0x80;
    unsigned char nHigh = 0xBF;
    size_t nLen = 0;
    if (b0 >= 0xE0 && b0 <= 0xEF) {
        nLen = 3;
        if (b0 == 0xE0)
            nLow = 0xA0;  // no overlong forms
        else if (b0 == 0xED)
            nHigh = 0x9F;  // no surrogates
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        nLen = 4;
        if (b0 == 0xF0)
            nLow = 0x90;
        else if (b0 == 0xF4)
            nHigh = 0x8F;  // nothing beyond U+10FFFF
    } else {
        return 0;
    }
    // Only the second byte has a narrowed range; with it, four-byte sequences run from F0 90 80 80
    // (U+10000) to F4 8F BF BF (U+10FFFF).
    if (nAvailable < nLen || !IsContinuation(p[1], nLow, nHigh))
        return 0;
    for (size_t i = 2; i < nLen; ++i) {
        if (!IsContinuation(p[i]))
            return 0;
    }
    return nLen;
}

// Appends after the text already in strOut. The string is first grown for the worst case, one unit
// per byte, then cut back to the units written.
void AppendDecoded(const char* pBytes, size_t nBytes, std::u16string& strOut) {
    const size_t nOld = strOut.size();
    strOut.resize(nOld + nBytes);  // never more units than bytes
    char16_t* pOut = strOut.data() + nOld;
    if (bytescan::WidenAscii(pBytes, nBytes, pOut))
        return;  // most text is ASCII throughout
    const unsigned char* p = reinterpret_cast<const unsigned char*>(pBytes);
    size_t nUnits = 0;
    // Starts over from the first byte, so anything the ASCII attempt left in the output is
    // overwritten.
    for (size_t i = 0; i < nBytes;) {
        const unsigned char b0 = p[i];
        if (b0 < 0x80) {
            pOut[nUnits++] = b0;
            ++i;
            continue;
        }
        const size_t nLen = GetSequenceLength(p + i, nBytes - i);
        if (nLen == 0) {
            // Only this one byte is escaped and the next is judged afresh: ED A0 80, a surrogate
            // in UTF-8 form, becomes DCED DCA0 DC80, and Encode turns these back into the same
            // three bytes.
            pOut[nUnits++] = static_cast<char16_t>(kEscapeBase + b0);
            ++i;
            continue;
        }
        char32_t ch = 0;
        if (nLen == 2)
            ch = (b0 & 0x1Fu) << 6 | (p[i + 1] & 0x3Fu);
        else if (nLen == 3)
            ch = (b0 & 0x0Fu) << 12 | (p[i + 1] & 0x3Fu) << 6 | (p[i + 2] & 0x3Fu);
        else
            ch = (b0 & 0x07u) << 18 | (p[i + 1] & 0x3Fu) << 12 | (p[i + 2] & 0x3Fu) << 6 |
                 (p[i + 3] & 0x3Fu);
        // Two units for four bytes, so the output stays within the size reserved above.
        if (ch >= 0x10000) {
            ch -= 0x10000;
            pOut[nUnits++] = static_cast<char16_t>(0xD800 + (ch >> 10));
            pOut[nUnits++] = static_cast<char16_t>(0xDC00 + (ch & 0x3FF));
        } else {
            pOut[nUnits++] = static_cast<char16_t>(ch);
        }
        i += nLen;
    }
    strOut.resize(nOld + nUnits);
}

void Decode(const char* pBytes, size_t nBytes, std::u16string& strOut) {
    strOut.clear();
    AppendDecoded(pBytes, nBytes, strOut);
}

// Must give exactly what Encode writes: a change to the cases of one needs the same change in the
// other, or Encode runs past the buffer or leaves part of it unset.
size_t GetEncodedLength(std::u16string_view text) {
    const size_t n = text.size();
    size_t i = 0;
    while (i < n && text[i] < 0x80)
        ++i;  // most values are ASCII throughout
    size_t nBytes = i;
    for (; i < n; ++i) {
        const char16_t ch = text[i];
        if (ch < 0x80) {
            ++nBytes;
        } else if (ch < 0x800) {
            nBytes += 2;
        } else if (ch >= 0xD800 && ch <= 0xDBFF && i + 1 < n && text[i + 1] >= 0xDC00 &&
                   text[i + 1] <= 0xDFFF) {
            nBytes += 4;
            ++i;
        } else if (ch >= 0xD800 && ch <= 0xDFFF) {
            ++nBytes;  // an escaped byte, or "?"
        } else {
            nBytes += 3;
        }
    }
    return nBytes;
}

// Writes no terminating zero and checks no bounds; pOut must have room for GetEncodedLength(text)
// bytes.
char* Encode(std::u16string_view text, char* pOut) {
    const size_t n = text.size();
    const char16_t* pIn = text.data();
    size_t i = 0;
    while (i < n && pIn[i] < 0x80)
        *pOut++ = static_cast<char>(pIn[i++]);
    for (; i < n; ++i) {
        const char16_t ch = pIn[i];
        if (ch < 0x80) {
            *pOut++ = static_cast<char>(ch);
        } else if (ch < 0x800) {
            *pOut++ = static_cast<char>(0xC0 | (ch >> 6));
            *pOut++ = static_cast<char>(0x80 | (ch & 0x3F));
        } else if (ch >= 0xD800 && ch <= 0xDBFF && i + 1 < n && text[i + 1] >= 0xDC00 &&
                   text[i + 1] <= 0xDFFF) {
            const char32_t cp = 0x10000 + ((ch - 0xD800u) << 10) + (text[i + 1] - 0xDC00u);
            *pOut++ = static_cast<char>(0xF0 | (cp >> 18));
            *pOut++ = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            *pOut++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            *pOut++ = static_cast<char>(0x80 | (cp & 0x3F));
            // The low half is consumed with its high half. In D83D DC80 (U+1F480) the second unit
            // lies in the escape range and would otherwise be written again as the byte 80.
            ++i;
        } else if (ch >= kEscapeBase + 0x80 && ch <= kEscapeBase + 0xFF) {
            *pOut++ = static_cast<char>(ch - kEscapeBase);
        } else if (ch >= 0xD800 && ch <= 0xDFFF) {
            *pOut++ = '?';
        } else {
            *pOut++ = static_cast<char>(0xE0 | (ch >> 12));
            *pOut++ = static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
            *pOut++ = static_cast<char>(0x80 | (ch & 0x3F));
        }
    }
    return pOut;
}

// A true result with bytes still pending is no final verdict, which is why Finish also looks at
// m_nPending. Once false, the validator stays false.
bool CValidator::Feed(const char* pBytes, size_t nBytes) {
    if (!m_bValid)
        return false;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(pBytes);
    size_t i = 0;
    if (m_nPending > 0) {
        // Complete the sequence the last piece cut.
        unsigned char aSeq[4];
        std::memcpy(aSeq, m_aPending, m_nPending);
        size_t nSeq = m_nPending;
        // May take more bytes than the sequence needs; the position is set right once its length
        // is known.
        while (nSeq < 4 && i < nBytes)
            aSeq[nSeq++] = p[i++];
        const size_t nLen = GetSequenceLength(aSeq, nSeq);
        if (nLen == 0) {
            if (nSeq < 4 && i == nBytes) {
                // still cut (a piece of one or two bytes): keep it if it may yet be well-formed
                std::memcpy(m_aPending, aSeq, nSeq);
                m_nPending = nSeq;
                return true;
            }
            m_bValid = false;
            return false;
        }
        // Counts only the bytes this piece gave to the sequence. With E2 pending and 82 AC 41 fed,
        // the length is 3, so i becomes 2 and the 41 is checked below.
        i = nLen - m_nPending;
        m_nPending = 0;
        m_bMultiByte = true;
    }
    while (i < nBytes) {
        // ASCII runs eight bytes at a time.
        while (i + 8 <= nBytes) {
            uint64_t nWord;
            // Copied because p + i may not be aligned for a 64-bit read. The mask tests the top
            // bit of each byte, so byte order does not matter.
            std::memcpy(&nWord, p + i, 8);
            if (nWord & 0x8080808080808080ull)
                break;
            i += 8;
        }
        // The run may have ended exactly at the end of the piece, where p[i] must not be read.
        if (i >= nBytes)
            break;
        if (p[i] < 0x80) {
            ++i;
            continue;
        }
        const size_t nLen = GetSequenceLength(p + i, nBytes - i);
        if (nLen == 0) {
            const size_t nRest = nBytes - i;
            const unsigned char b0 = p[i];
            const size_t nWanted = b0 >= 0xF0 ? 4 : b0 >= 0xE0 ? 3 : 2;
            // A lead byte cut by the end of the piece: decided with the next piece.
            if (b0 >= 0xC2 && b0 <= 0xF4 && nRest < nWanted) {
                // At most three bytes are kept, as nRest is below nWanted, so they fit m_aPending.
                std::memcpy(m_aPending, p + i, nRest);
                m_nPending = nRest;
                return true;
            }
            m_bValid = false;
            return false;
        }
        m_bMultiByte = true;
        i += nLen;
    }
    return true;
}

}  // namespace corvane::utf8
