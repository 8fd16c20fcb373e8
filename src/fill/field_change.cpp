#include "fill/field_change.h"

#include <strings.h>
#include <array>

namespace corvane {

namespace {

constexpr std::array<const char*, 11> kKindNames = {"filled",
                                                    "refined",
                                                    "yes",
                                                    "ask",
                                                    "kept: confirmed",
                                                    "kept: centre of area",
                                                    "kept: shorter grid",
                                                    "kept: other call",
                                                    "kept: country differs",
                                                    "kept: old QSO",
                                                    "marked"};

}  // namespace

const char* GetChangeKindName(EChangeKind eKind) {
    return kKindNames[static_cast<size_t>(eKind)];
}

bool ParseChangeKindName(std::string_view u8Name, EChangeKind& eKind) {
    for (size_t i = 0; i < kKindNames.size(); ++i) {
        const std::string_view name = kKindNames[i];
        if (name.size() == u8Name.size() &&
            ::strncasecmp(name.data(), u8Name.data(), name.size()) == 0) {
            eKind = static_cast<EChangeKind>(i);
            return true;
        }
    }
    return false;
}

void SetObservedField(CADIFRecord& record, const std::u16string& strField,
                      const std::u16string& strType, const std::u16string& strValue,
                      EChangeKind eKind, IFieldChangeObserver* pObserver) {
    if (pObserver == nullptr) {
        record.SetField(strField, strType, strValue);
        return;
    }
    const CADIFField* pBefore = record.FindField(strField);
    // Nothing changes: no copies of the old texts are needed.
    if (pBefore != nullptr && pBefore->m_strType == strType && pBefore->m_strValue == strValue)
        return;
    // An empty field is not written: adding one changes nothing in the output.
    if (pBefore == nullptr && strValue.empty()) {
        record.SetField(strField, strType, strValue);
        return;
    }
    std::u16string strTypeBefore;
    std::u16string strBefore;
    const bool bHadBefore = pBefore != nullptr;
    if (bHadBefore) {
        strTypeBefore = pBefore->m_strType;
        strBefore = pBefore->m_strValue;
    }
    record.SetField(strField, strType, strValue);
    pObserver->OnFieldChanged(
        SFieldChange{strField, bHadBefore, strTypeBefore, strBefore, strType, strValue, eKind});
}

void ReportKeptValue(const CADIFRecord& record, const std::u16string& strField,
                     const std::u16string& strTypeOffered, const std::u16string& strOffered,
                     EChangeKind eKind, IFieldChangeObserver* pObserver) {
    if (pObserver == nullptr)
        return;
    static const std::u16string kEmpty;
    const CADIFField* pField = record.FindField(strField);
    pObserver->OnFieldChanged(
        SFieldChange{strField, pField != nullptr, pField ? pField->m_strType : kEmpty,
                     pField ? pField->m_strValue : kEmpty, strTypeOffered, strOffered, eKind});
}

}  // namespace corvane
