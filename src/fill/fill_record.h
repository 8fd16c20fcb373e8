#pragma once

#include <string>

#include "adif/adif_record.h"
#include "fill/field_change.h"
#include "fill/fill_options.h"
#include "fill/record_guards.h"
#include "fill/replacement_ui.h"

namespace corvane {

// The lookup value of a tag; false (and an empty value) when the tag is absent.
inline bool GetLookup(const CLookupData& lookupData, const std::u16string& strTag,
                      std::u16string& strValue) {
    std::u16string strType;
    return lookupData.GetField(strTag, strType, strValue) == 0;
}

// Sets field strField from lookup tag strTag (trimmed, even when empty) when the record lacks
// the field and the lookup holds the tag. The observer, when given, is told of the field added.
void FillIfAbsent(const std::u16string& strField, const std::u16string& strTag, CADIFRecord& record,
                  const CLookupData& lookupData, IFieldChangeObserver* pObserver = nullptr);
// The same under the guards' value checks (when they are on): the value is set in its ADIF
// form (CheckFieldValue against the guards' entity and the record's state); one without is not
// set and, when bReportRefused, told to the observer as kept: not valid with its reason.
void FillIfAbsent(const std::u16string& strField, const std::u16string& strTag, CADIFRecord& record,
                  const CLookupData& lookupData, IFieldChangeObserver* pObserver,
                  const SRecordGuards& guards, bool bReportRefused = true);

// Fills and corrects the record from one lookup's data under the options' policies and the
// record's guards (GetRecordGuards); "name" takes the options' name format, the address the
// full name. Writes "county", "fullname", "writtenname" and "qth" into the lookup data. Always 0; a
// confirmed abort throws CRunAbort. The observer, when given, is told of every field change and
// every value a guard kept, in the order met.
int FillRecord(CLookupData& lookupData, CADIFRecord& record, const CFillOptions& options,
               IReplacementUi& ui, IFieldChangeObserver* pObserver = nullptr);

}  // namespace corvane
