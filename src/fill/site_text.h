#pragma once

#include <string>
#include <string_view>

namespace corvane {

// Whether the text holds a control character: C0 (tab and line breaks included), DEL or C1.
bool HasControlCharacter(std::u16string_view text);

// A value from a callbook as one line of plain text: each line break (CR LF, CR or LF) and each
// tab becomes one space; every other control character (C0, DEL, C1) is dropped, so nothing a
// service sends can move a terminal's cursor, set its title or split a line of a log or a CSV
// file. The only line breaks of a filled field are those filling puts between the lines of the
// address, which follow the Multiline separator.
std::u16string ToSiteText(std::u16string_view text);

}  // namespace corvane
