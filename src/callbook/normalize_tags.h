#pragma once

#include <span>

#include "adif/adif_record.h"

namespace corvane {

// One row of the renaming: the value of the source name is copied to the target name.
struct SRenameRow {
    const char16_t* m_pszSource;
    const char16_t* m_pszTarget;
};

// The rows in the order NormalizeTagNames applies them.
std::span<const SRenameRow> GetRenameRows();

// Copies the values of HamQTH element names to the common names ("adr_name" to "fname",
// "adif" to "dxcc", ...), in a fixed order in which later rows see earlier results. Sources
// stay; existing targets are replaced. Applied to both services' answers.
void NormalizeTagNames(CLookupData& lookupData);

}  // namespace corvane
