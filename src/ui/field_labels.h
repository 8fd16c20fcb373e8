#pragma once

#include <string>
#include <string_view>

namespace corvane {

// The name a window shows for an ADIF field a run fills: the label a logging form gives it
// ("Grid Square", "County", "ITU Zone", "QSL Via"); any other field by its ADIF name in capitals.
std::u16string GetFieldFormLabel(std::u16string_view strField);

}  // namespace corvane
