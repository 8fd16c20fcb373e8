/*
 * Resolves the name in a code page setting to an encoding choice plus a code page, and answers
 * which characters an encoding can write and what it is called. Names for auto and UTF-8 are
 * matched first, then the exact default name, and what is left goes to CCodePage::Create, which
 * also supplies the error text.
 */
#include "adif/file_encoding.h"

#include <string_view>

namespace corvane {

namespace {

char UpperAZ(char ch) {
    return ch >= 'a' && ch <= 'z' ? static_cast<char>(ch - 'a' + 'A') : ch;
}

// Whether the name is the word, the letter case of A to Z aside.
bool IsWord(std::string_view u8Name, std::string_view word) {
    if (u8Name.size() != word.size())
        return false;
    for (size_t i = 0; i < word.size(); ++i) {
        // Both sides are folded, so the spelling of the constant compared with does not matter:
        // "AUTO" matches "auto".
        if (UpperAZ(u8Name[i]) != UpperAZ(word[i]))
            return false;
    }
    return true;
}

}  // namespace

bool CFileEncoding::CanHold(char32_t ch) const {
    // UTF-8 holds code points up to U+10FFFF except the surrogates U+D800..U+DFFF.
    if (IsUtf8())
        return ch < 0xD800 || (ch > 0xDFFF && ch <= 0x10FFFF);
    // The range test must come before the cast, which would cut U+10041 down to U+0041 and report
    // it as "A".
    return ch <= 0xFFFF && m_pCodePage->CanHold(static_cast<char16_t>(ch));
}

std::string CFileEncoding::GetName() const {
    return IsUtf8() ? kUtf8EncodingName : m_pCodePage->GetName();
}

// The setting is assigned only on success; after -1 it keeps its earlier value.
int ParseEncodingSetting(const std::string& u8Name, SEncodingSetting& setting,
                         std::string& u8Error) {
    // windows-1252 is built once and lives as long as the program.
    const std::shared_ptr<const CCodePage> pDefault(&CCodePage::GetDefault(),
                                                    [](const CCodePage*) {});
    if (IsWord(u8Name, kAutoEncodingName)) {
        setting = {EEncodingChoice::kAuto, pDefault};
        return 0;
    }
    if (IsWord(u8Name, "UTF-8") || IsWord(u8Name, "UTF8")) {
        setting = {EEncodingChoice::kUtf8, pDefault};
        return 0;
    }
    // This match is exact; another casing such as "Windows-1252" goes through Create and gets a
    // page of its own, named as it was typed.
    if (u8Name == CCodePage::kDefaultName) {
        setting = {EEncodingChoice::kCodePage, pDefault};
        return 0;
    }
    std::shared_ptr<const CCodePage> pCodePage = CCodePage::Create(u8Name, u8Error);
    if (!pCodePage)
        return -1;
    setting = {EEncodingChoice::kCodePage, std::move(pCodePage)};
    return 0;
}

}  // namespace corvane
