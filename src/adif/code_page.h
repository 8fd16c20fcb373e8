#pragma once

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

// A single-byte, ASCII-compatible code page as a 256-entry table. Every byte decodes to exactly
// one UTF-16 unit and back, so any input survives a pass-through unchanged: bytes the code
// page leaves undefined decode to U+0080..U+00FF of the same value (or a private-use unit when
// that one is taken). A character the code page lacks encodes as "?".
class CCodePage {
public:
    static constexpr const char* kDefaultName = "windows-1252";

    // Builds the table from iconv; null with a reason when the name is unknown, multi-byte or
    // not ASCII-compatible.
    static std::unique_ptr<CCodePage> Create(const std::string& strName, std::string& strError);
    // windows-1252, built once.
    static const CCodePage& GetDefault();

    const std::string& GetName() const { return m_strName; }
    char16_t DecodeByte(unsigned char b) const { return m_aToUnit[b]; }
    void AppendDecoded(const char* pBytes, size_t nBytes, std::u16string& strOut) const;
    void AppendEncoded(std::u16string_view text, std::string& strOut) const;

private:
    CCodePage() = default;

    std::string m_strName;
    std::array<char16_t, 256> m_aToUnit{};
    std::vector<int16_t> m_anToByte;  // 65536 entries, -1 where the unit has no byte
};

}  // namespace corvane
