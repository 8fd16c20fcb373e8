#pragma once

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "adif/byte_scan.h"

namespace corvane {

// A single-byte, ASCII-compatible code page as a 256-entry table. Every byte decodes to exactly
// one UTF-16 unit and back, so any input survives a pass-through unchanged: bytes the code
// page leaves undefined decode to U+0080..U+00FF of the same value (or a private-use unit when
// that one is taken). A character the code page lacks encodes as "?".
class CCodePage {
public:
    static constexpr const char* kDefaultName = "windows-1252";

    // Builds the table from the program's own code pages (glibc iconv's, the same on every
    // system), found by any name iconv takes for them, in any letter case; null with a reason
    // when the name is unknown, multi-byte or not ASCII-compatible.
    static std::unique_ptr<CCodePage> Create(const std::string& u8Name, std::string& u8Error);
    // windows-1252, built once.
    static const CCodePage& GetDefault();

    const std::string& GetName() const { return m_u8Name; }
    char16_t DecodeByte(unsigned char b) const { return m_aToUnit[b]; }
    // Whether the unit has a byte of its own (else it is written as "?").
    bool CanHold(char16_t unit) const { return m_anToByte[unit] >= 0; }
    void AppendDecoded(const char* pBytes, size_t nBytes, std::u16string& strOut) const;
    void AppendEncoded(std::u16string_view text, std::string& u8Out) const;
    // nBytes units from the bytes into pOut.
    void Decode(const char* pBytes, size_t nBytes, char16_t* pOut) const {
        // Bytes of 0x80 and up, rare in logs, go through the table.
        if (!bytescan::WidenAscii(pBytes, nBytes, pOut)) {
            for (size_t i = 0; i < nBytes; ++i)
                pOut[i] = m_aToUnit[static_cast<unsigned char>(pBytes[i])];
        }
    }
    // One byte per unit into pOut; gives the end of what was written.
    char* Encode(std::u16string_view text, char* pOut) const {
        const char16_t* pIn = text.data();
        const size_t n = text.size();
        if (n < 16) {
            for (size_t i = 0; i < n; ++i)
                pOut[i] = pIn[i] < 0x80 ? static_cast<char>(pIn[i]) : EncodeUnit(pIn[i]);
            return pOut + n;
        }
        // Narrow first (vectorised); units of 0x80 and up then go through the table.
        char16_t nHigh = 0;
        for (size_t i = 0; i < n; ++i) {
            pOut[i] = static_cast<char>(pIn[i]);
            nHigh |= pIn[i];
        }
        if (nHigh >= 0x80) {
            for (size_t i = 0; i < n; ++i) {
                if (pIn[i] >= 0x80)
                    pOut[i] = EncodeUnit(pIn[i]);
            }
        }
        return pOut + n;
    }

private:
    CCodePage() = default;
    char EncodeUnit(char16_t unit) const {
        const int16_t nByte = m_anToByte[unit];
        return nByte >= 0 ? static_cast<char>(nByte) : '?';
    }

    std::string m_u8Name;
    std::array<char16_t, 256> m_aToUnit{};
    std::vector<int16_t> m_anToByte;  // 65536 entries, -1 where the unit has no byte
};

}  // namespace corvane
