#pragma once

#include <string_view>

#include "adif/adif_record.h"

namespace corvane {

// Whether filling would treat the record's field as missing and fill it from an answer. A
// field that filling compares under a policy ("name", "gridsquare", "lat", "lon", "dxcc",
// "state", "cnty", "cqz", "qth") is missing when it is absent or holds only blanks, and a
// "lat" or "lon" also when it is a zero location; every other field only when it is absent.
// strField is a lower-case field name. No copies.
bool IsFieldMissing(const CADIFRecord& record, std::u16string_view strField);

// Whether a logged "lat" or "lon" value (blanks around removed) is a zero location, whatever its
// direction letter: filling counts it as no location.
bool IsZeroLocation(std::u16string_view strLogged);

}  // namespace corvane
