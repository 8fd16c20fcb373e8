#include "fill/field_change.h"

namespace corvane {

void SetObservedField(CADIFRecord& record, const std::u16string& strField,
                      const std::u16string& strType, const std::u16string& strValue,
                      EChangeKind eKind, IFieldChangeObserver* pObserver) {
    if (pObserver == nullptr) {
        record.SetField(strField, strType, strValue);
        return;
    }
    std::u16string strTypeBefore;
    std::u16string strBefore;
    const bool bHadBefore = record.GetField(strField, strTypeBefore, strBefore) == 0;
    record.SetField(strField, strType, strValue);
    if (bHadBefore && strTypeBefore == strType && strBefore == strValue)
        return;
    // An empty field is not written: adding one changes nothing in the output.
    if (!bHadBefore && strValue.empty())
        return;
    pObserver->OnFieldChanged(
        SFieldChange{strField, bHadBefore, strTypeBefore, strBefore, strType, strValue, eKind});
}

}  // namespace corvane
