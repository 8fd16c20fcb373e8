/*
 * Turns callbook text into one line by replacing line breaks and tabs with spaces and dropping
 * other controls; HasControlCharacter tells whether a text holds any of them.
 */
#include "fill/site_text.h"

namespace corvane {

namespace {

bool IsControl(char16_t ch) {
    return ch < 0x20 || (ch >= 0x7F && ch <= 0x9F);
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
        } else if (ch == u'\r' || ch == u'\n' || ch == u'\t') {
            strOut += u' ';
            // Skips the LF of a CR LF pair, so the pair gives one space, not two.
            if (ch == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
        }
    }
    return strOut;
}

}  // namespace corvane
