#include "ui/field_labels.h"

#include "fill/compare_and_replace.h"

namespace corvane {

std::u16string GetFieldFormLabel(std::u16string_view strField) {
    // One table for the windows and the questions of both programs.
    return GetFieldLabel(strField);
}

}  // namespace corvane
