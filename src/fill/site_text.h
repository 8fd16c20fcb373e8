#pragma once

#include <string>
#include <string_view>

namespace corvane {

// Whether the text holds a control character: C0 (tab and line breaks included), DEL, C1, the
// line and paragraph separators (U+2028, U+2029), the bidirectional controls (U+202A-U+202E,
// U+2066-U+2069) or a zero-width character (U+200B-U+200D, U+FEFF).
bool HasControlCharacter(std::u16string_view text);

// A value from a callbook as one line of plain text: each line break (CR LF, CR, LF, U+2028,
// U+2029) and each tab becomes one space; every other control character is dropped, so nothing a
// service sends can move a terminal's cursor, set its title or split a line of a log or a CSV
// file. The only line breaks of a filled field are those filling puts between the lines of the
// address, which follow the Multiline separator.
std::u16string ToSiteText(std::u16string_view text);

}  // namespace corvane
