#pragma once

#include <string>

#include "adif/adif_record.h"
#include "fill/fill_options.h"
#include "fill/replacement_ui.h"

namespace corvane {

// Sets field strField from lookup tag strTag (trimmed, even when empty) when the record lacks
// the field and the lookup holds the tag.
void FillIfAbsent(const std::u16string& strField, const std::u16string& strTag, CADIFRecord& record,
                  const CLookupData& lookupData);

// Fills and corrects the record from one lookup's data under the options' policies. Writes
// "county", "fullname" and "qth" into the lookup data. Always 0; a confirmed abort throws
// CRunAbort.
int FillRecord(CLookupData& lookupData, CADIFRecord& record, const CFillOptions& options,
               IReplacementUi& ui);

}  // namespace corvane
