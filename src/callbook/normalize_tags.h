#pragma once

#include "adif/adif_record.h"

namespace corvane {

// Copies the values of HamQTH element names to the common names ("adr_name" to "fname",
// "adif" to "dxcc", ...), in a fixed order in which later rows see earlier results. Sources
// stay; existing targets are replaced. Applied to both services' answers.
void NormalizeTagNames(CLookupData& lookupData);

}  // namespace corvane
