#pragma once

#include <string>
#include <string_view>

#include "adif/adif_record.h"
#include "fill/field_change.h"
#include "fill/fill_options.h"
#include "fill/record_guards.h"
#include "fill/replacement_ui.h"

namespace corvane {

// The label the windows and the questions show for a field name, as a logging form gives it
// ("Grid Square", "County", "ITU Zone", "QSL Via"; any other field by its name in capitals).
std::u16string GetFieldLabel(std::u16string_view strField);

// Applies one policy group to field strField of the record, comparing it with lookup tag
// strTag: No fills only an empty field, Yes replaces a different value, Ask asks. A value the
// record's guards keep is neither replaced nor asked about. With the guards' value checks the
// site value is first brought to its ADIF form (CheckFieldValue, against the guards' entity and,
// for "cnty", the record's state); a value without one is neither written nor asked about, and
// told as kept: not valid with its reason. A confirmed abort throws CRunAbort. The observer,
// when given, is told of the change made or the value kept.
void CompareAndReplace(const std::u16string& strField, const std::u16string& strTag,
                       CADIFRecord& record, EPolicy ePolicy, const CLookupData& lookupData,
                       IReplacementUi& ui, IFieldChangeObserver* pObserver = nullptr,
                       const SRecordGuards& guards = SRecordGuards{});

}  // namespace corvane
