#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "adif/adif_record.h"

namespace corvane {

// How filling changed a field, or why a guard kept a field as logged. The first four are
// changes, ordered weakest first (a field changed twice in a record keeps the strongest).
enum class EChangeKind : uint8_t {
    kFilled,           // the field was empty or absent
    kRefined,          // a 4-character locator lengthened by a longer one that starts with it
    kYes,              // replaced without a question (policy Yes)
    kAnsweredReplace,  // replaced because Ask was answered Replace
    // Kept as logged; the change carries the value the site offered, which is not written
    // unless a review accepts it.
    kKeptConfirmed,       // an award field of a confirmed QSO
    kKeptCentre,          // a location that is only the centre of the entity or state
    kKeptShorterGrid,     // a shorter locator that the logged one starts with
    kKeptOtherCall,       // the answer describes another call sign
    kKeptCountryDiffers,  // the fallback's answer names another DXCC entity than the primary's
    kKeptOldQso,          // the QSO is older than replacing reaches
    kKeptOtherEntity,     // the answer describes another DXCC entity than the record's
    kKeptNotValid,        // the value has no ADIF form that fits the record (the reason says why)
    kKeptTooLong,         // the site's value is longer than any real callbook value (kMaxSiteValue)
    kMarked,              // an upload status "Y" set to "M" because the record changed
    kChecked,             // a fix the log check proposes (a value's ADIF form, or its removal)
};

inline bool IsKeptKind(EChangeKind eKind) {
    return eKind >= EChangeKind::kKeptConfirmed && eKind <= EChangeKind::kKeptTooLong;
}

// The longest value, in UTF-16 units, that filling writes from a callbook: no real callbook
// element comes near it, so a longer one is a fault of the service's and is kept out
// (kKeptTooLong, listed without its text), so that one answer cannot swell a log, a report and
// a plan.
constexpr size_t kMaxSiteValue = 4096;

// The kind's name in plans and reports: "filled", "refined", "yes", "ask", "kept: confirmed",
// "kept: centre of area", "kept: shorter grid", "kept: other call", "kept: country differs",
// "kept: old QSO", "kept: other entity", "kept: not valid", "kept: too long", "marked", "check".
const char* GetChangeKindName(EChangeKind eKind);
// The kind a name stands for (letter case aside); false for no kind's name.
bool ParseChangeKindName(std::string_view u8Name, EChangeKind& eKind);

// One field change as filling made it, or a value a guard kept out (the record unchanged, the
// after value the one the site offered). bHadBefore false: the record had no such field.
struct SFieldChange {
    const std::u16string& m_strField;
    bool m_bHadBefore;
    const std::u16string& m_strTypeBefore;
    const std::u16string& m_strBefore;
    const std::u16string& m_strTypeAfter;
    const std::u16string& m_strAfter;
    EChangeKind m_eKind;
    // Why the value was kept out, in words, where the kind alone does not say it (a value not
    // valid, another entity); empty otherwise.
    std::u16string_view m_strReason = {};
};

// Told of every field filling actually changes, in the order it changes them, and of every
// value a guard kept out.
class IFieldChangeObserver {
public:
    virtual ~IFieldChangeObserver() = default;
    virtual void OnFieldChanged(const SFieldChange& change) = 0;
};

// record.SetField, telling the observer (when there is one) if the field's type or value
// changes or a field with a value is added: just before the record changes, so the observer
// must not change the record, and strType and strValue must not be texts of the record.
void SetObservedField(CADIFRecord& record, const std::u16string& strField,
                      const std::u16string& strType, const std::u16string& strValue,
                      EChangeKind eKind, IFieldChangeObserver* pObserver);

// Tells the observer (when there is one) that a guard of kind eKind kept field strField as the
// record holds it, where filling would have set it to strOffered. The record is not changed.
void ReportKeptValue(const CADIFRecord& record, const std::u16string& strField,
                     const std::u16string& strTypeOffered, const std::u16string& strOffered,
                     EChangeKind eKind, IFieldChangeObserver* pObserver,
                     std::u16string_view strReason = {});

}  // namespace corvane
