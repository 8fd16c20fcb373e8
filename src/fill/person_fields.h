#pragma once

#include <string>

#include "adif/adif_record.h"
#include "fill/field_change.h"
#include "fill/fill_options.h"
#include "fill/record_guards.h"
#include "fill/replacement_ui.h"

namespace corvane {

// The full name of lookup data with common tag names: "fname", a blank, "name" (either may be
// absent; no blank at either end then).
std::u16string ComposeFullName(const CLookupData& lookupData);

// The first name of lookup data with common tag names: the first word of HamQTH's one name
// element ("adr_name", the whole name) when the answer has it, else "fname". Empty when none.
std::u16string ComposeFirstName(const CLookupData& lookupData);

// The name filling writes to the "name" field in the format: the full name; the first name; or
// the nickname (QRZ "nickname", HamQTH "nick") when the answer has one, else the first name.
// An answer without a name of the kind asked (a club has only a last name) gives the full name.
std::u16string ComposeName(const CLookupData& lookupData, ENameFormat eFormat);

// The Name policy applied to the record's "name" with strName, the name to write (see
// ComposeName), which goes into the lookup data as "writtenname". "fullname" is not touched.
void CompareName(const std::u16string& strName, CLookupData& lookupData, CADIFRecord& record,
                 const CFillOptions& options, IReplacementUi& ui, IFieldChangeObserver* pObserver,
                 const SRecordGuards& guards = SRecordGuards{});

// The QSL route list: the manager ("qslmgr"), then LoTW, eQSL, Direct and Bureau for the flags
// set to "1", "Y" or "y", joined by ",".
std::u16string ComposeQslRoute(const CLookupData& lookupData);

// Fills only the fields that belong to the operator wherever the station is: "name" (under the
// Name policy, in the options' name format), and "email", "web" and "qsl_via" when absent.
// Nothing of the location, address, zones or entity. Writes "fullname" and "writtenname" into
// the lookup data. A confirmed abort throws CRunAbort.
// The observer, when given, is told of every field changed.
void FillPersonFields(CLookupData& lookupData, CADIFRecord& record, const CFillOptions& options,
                      IReplacementUi& ui, IFieldChangeObserver* pObserver = nullptr);

}  // namespace corvane
