#pragma once

#include <string>

#include "adif/adif_record.h"
#include "fill/replacement_ui.h"

namespace corvane {

// The label the replacement question shows for a field name ("Grid Square", "DXCC Entity",
// "State", "CQ Zone"; the name itself otherwise).
std::u16string GetFieldLabel(const std::u16string& strField);

// Applies one policy group to field strField of the record, comparing it with lookup tag
// strTag: "No" fills only an empty field, "Yes" replaces a different value, "Ask" asks.
// Only the policy text's first character counts. A confirmed abort throws CRunAbort.
void CompareAndReplace(std::u16string strField, std::u16string strTag, CADIFRecord& record,
                       std::u16string strPolicy, const CLookupData& lookupData, IReplacementUi& ui);

}  // namespace corvane
