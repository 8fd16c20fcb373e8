#pragma once

#include <string>

namespace corvane {

// Signed decimal degrees to the ADIF location form XDDD MM.MMM for the field "lat" or "lon".
// A text holding N, S, E or W (upper case) is returned unchanged; any other field name gives
// the empty text and *pnCode 1 (else 0).
std::u16string FormatLocation(const std::u16string& strField, const std::u16string& strText,
                              int* pnCode = nullptr);

}  // namespace corvane
