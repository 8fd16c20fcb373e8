#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace corvane {

// UTF-8 as the files hold it, lossless for any bytes: a byte that is not part of a well-formed
// sequence decodes to the lone low surrogate U+DC80..U+DCFF (U+DC00 + the byte), which no
// decoded valid text contains, and encodes back to that same byte.
namespace utf8 {

inline constexpr char16_t kEscapeBase = 0xDC00;
inline constexpr char kByteOrderMark[] = "\xEF\xBB\xBF";
inline constexpr size_t kByteOrderMarkBytes = 3;

// The length (2 to 4) of the well-formed multi-byte sequence at p within nAvailable bytes; 0
// when the bytes there start none (an ASCII byte included).
size_t GetSequenceLength(const unsigned char* p, size_t nAvailable);

// The text of the bytes, replacing strOut.
void Decode(const char* pBytes, size_t nBytes, std::u16string& strOut);
void AppendDecoded(const char* pBytes, size_t nBytes, std::u16string& strOut);

// The bytes the text encodes to: escaped bytes as themselves, other lone surrogates as "?".
size_t GetEncodedLength(std::u16string_view text);
// Writes the GetEncodedLength(text) bytes to pOut; gives their end.
char* Encode(std::u16string_view text, char* pOut);

// Whether bytes are well-formed UTF-8, fed in pieces: a sequence may span two pieces.
class CValidator {
public:
    // false from the first byte that is not part of a well-formed sequence on.
    bool Feed(const char* pBytes, size_t nBytes);
    // false when the bytes fed ended inside a sequence (or were not well-formed).
    bool Finish() const { return m_bValid && m_nPending == 0; }
    bool HasMultiByte() const { return m_bMultiByte; }
    // Whether the bytes fed so far end on a character's edge (no sequence is left open).
    bool IsBetweenCharacters() const { return m_nPending == 0; }

private:
    bool m_bValid = true;
    bool m_bMultiByte = false;
    unsigned char m_aPending[4] = {};
    size_t m_nPending = 0;  // bytes of a sequence cut by the end of the last piece
};

}  // namespace utf8
}  // namespace corvane
