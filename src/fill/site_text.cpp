#include "fill/site_text.h"

namespace corvane {

namespace {

// C0, DEL, C1, and the format characters that would split a line or reorder or hide text
// where a value is shown: the line and paragraph separators, the bidirectional embeddings,
// overrides and isolates, the zero-width space and joiners and the zero-width no-break space.
bool IsControl(char16_t ch) {
    if (ch < 0x20 || (ch >= 0x7F && ch <= 0x9F))
        return true;
    return (ch >= 0x200B && ch <= 0x200D) || (ch >= 0x2028 && ch <= 0x202E) ||
           (ch >= 0x2066 && ch <= 0x2069) || ch == 0xFEFF;
}

// The characters that end a line: each becomes one space.
bool IsLineBreak(char16_t ch) {
    return ch == u'\r' || ch == u'\n' || ch == u'\t' || ch == 0x2028 || ch == 0x2029;
}

}  // namespace

bool HasControlCharacter(std::u16string_view text) {
    for (char16_t ch : text) {
        if (IsControl(ch))
            return true;
    }
    return false;
}

std::u16string ToSiteText(std::u16string_view text) {
    std::u16string strOut;
    strOut.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t ch = text[i];
        if (!IsControl(ch)) {
            strOut += ch;
        } else if (IsLineBreak(ch)) {
            strOut += u' ';
            if (ch == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
        }
    }
    return strOut;
}

}  // namespace corvane
