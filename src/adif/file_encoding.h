#pragma once

#include <memory>
#include <string>

#include "adif/code_page.h"

namespace corvane {

// How the bytes of an ADIF file map to text: UTF-8 (declared lengths count bytes, possibly
// after a byte-order mark), or a single-byte code page.
class CFileEncoding {
public:
    static CFileEncoding Utf8(bool bByteOrderMark = false) {
        CFileEncoding encoding;
        encoding.m_bByteOrderMark = bByteOrderMark;
        return encoding;
    }
    static CFileEncoding SingleByte(const CCodePage& codePage) {
        CFileEncoding encoding;
        encoding.m_pCodePage = &codePage;
        return encoding;
    }

    bool IsUtf8() const { return m_pCodePage == nullptr; }
    // UTF-8 only: whether the file starts with the byte-order mark.
    bool HasByteOrderMark() const { return m_bByteOrderMark; }
    // The code page of a single-byte encoding; windows-1252 for UTF-8.
    const CCodePage& GetCodePage() const {
        return m_pCodePage ? *m_pCodePage : CCodePage::GetDefault();
    }
    // Whether the character (a code point) is written as itself: every character in UTF-8,
    // those the code page defines otherwise.
    bool CanHold(char32_t ch) const;
    // "UTF-8" or the code page's name.
    std::string GetName() const;

private:
    CFileEncoding() = default;
    const CCodePage* m_pCodePage = nullptr;  // null: UTF-8
    bool m_bByteOrderMark = false;
};

// What the CodePage setting and --codepage choose: the one code page named, UTF-8, or auto
// (UTF-8 when the input shows it, else the fallback code page).
enum class EEncodingChoice { kCodePage, kUtf8, kAuto };

// A CodePage setting's value: "auto" or "UTF-8" ("utf8"), in any letter case, or the name of a
// single-byte code page.
struct SEncodingSetting {
    EEncodingChoice m_eChoice = EEncodingChoice::kAuto;
    // The code page named, or windows-1252 as the fallback of auto and the page of UTF-8.
    std::shared_ptr<const CCodePage> m_pCodePage;
};

inline constexpr char kAutoEncodingName[] = "auto";
inline constexpr char kUtf8EncodingName[] = "UTF-8";

// 0 and the setting; -1 with the reason when the name is neither auto, UTF-8 nor a usable
// single-byte code page.
int ParseEncodingSetting(const std::string& u8Name, SEncodingSetting& setting,
                         std::string& u8Error);

// Single-byte code pages people's logs are written in, listed in the help texts (any other
// name of a single-byte, ASCII-compatible page in CCodePage's tables works as well).
inline constexpr const char* kCommonCodePages[] = {
    "windows-1250", "windows-1251", "windows-1252", "windows-1253", "windows-1254", "windows-1257",
    "ISO-8859-1",   "ISO-8859-2",   "ISO-8859-5",   "ISO-8859-7",   "ISO-8859-15",  "KOI8-R",
    "KOI8-U",       "CP437",        "CP850",        "CP866"};

}  // namespace corvane
