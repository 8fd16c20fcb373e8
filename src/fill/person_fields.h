#pragma once

#include <string>

#include "adif/adif_record.h"
#include "fill/field_change.h"
#include "fill/fill_options.h"
#include "fill/replacement_ui.h"

namespace corvane {

// The full name of lookup data with common tag names: "fname", a blank, "name" (either may be
// absent; no blank at either end then).
std::u16string ComposeFullName(const CLookupData& lookupData);

// The QSL route list: the manager ("qslmgr"), then LoTW, eQSL, Direct and Bureau for the flags
// set to "1", "Y" or "y", joined by ",".
std::u16string ComposeQslRoute(const CLookupData& lookupData);

// Fills only the fields that belong to the operator wherever the station is: "name" (under the
// Name policy), and "email", "web" and "qsl_via" when absent. Nothing of the location, address,
// zones or entity. Writes "fullname" into the lookup data. A confirmed abort throws CRunAbort.
// The observer, when given, is told of every field changed.
void FillPersonFields(CLookupData& lookupData, CADIFRecord& record, const CFillOptions& options,
                      IReplacementUi& ui, IFieldChangeObserver* pObserver = nullptr);

}  // namespace corvane
