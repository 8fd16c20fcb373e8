#pragma once

#include <string>

#include "adif/adif_record.h"

namespace corvane {

// How filling changed a field: filled because it was empty or absent, replaced without a
// question (policy Yes, or a locator lengthened), or replaced because Ask was answered Replace.
enum class EChangeKind { kFilled, kYes, kAnsweredReplace };

// One field change as filling made it. bHadBefore false: the record had no such field.
struct SFieldChange {
    const std::u16string& m_strField;
    bool m_bHadBefore;
    const std::u16string& m_strTypeBefore;
    const std::u16string& m_strBefore;
    const std::u16string& m_strTypeAfter;
    const std::u16string& m_strAfter;
    EChangeKind m_eKind;
};

// Told of every field filling actually changes, in the order it changes them.
class IFieldChangeObserver {
public:
    virtual ~IFieldChangeObserver() = default;
    virtual void OnFieldChanged(const SFieldChange& change) = 0;
};

// record.SetField, telling the observer (when there is one) if the field's type or value
// changed or a field with a value was added.
void SetObservedField(CADIFRecord& record, const std::u16string& strField,
                      const std::u16string& strType, const std::u16string& strValue,
                      EChangeKind eKind, IFieldChangeObserver* pObserver);

}  // namespace corvane
