#pragma once

#include <string>
#include <string_view>

#include "adif/adif_record.h"
#include "fill/field_change.h"
#include "fill/fill_options.h"
#include "fill/qso_confirmation.h"

namespace corvane {

// What the guards know of one record, taken from it before it is filled.
struct SRecordGuards {
    bool m_bProtectConfirmed = false;  // a confirmed QSO keeps its award fields
    bool m_bOld = false;               // dated before the replacing limit: Yes and Ask act as No
    // Whether the QSO is confirmed, read from the record when first needed (filling never sets
    // the fields that say it): -1 not read yet, else 0 or 1.
    mutable int m_nConfirmed = -1;
    // The QSO's own location (CFillOptions::m_pQsoLocation); null: none.
    const CLookupData* m_pQsoLocation = nullptr;
    // Callbook values are checked (CFillOptions::m_bCheckValues) against this DXCC entity
    // (kNoEntity: none known), which filling settles before the other fields.
    bool m_bCheckValues = false;
    int m_nEntity = -1;
    // The record's logged "dxcc" was compared before the other fields, to settle the entity.
    bool m_bEntityCompared = false;
};

// Whether the QSO_DATE (YYYYMMDD, blanks around aside) lies before strDay (YYYYMMDD); false
// when strDay is empty or the date is not eight digits.
bool IsDatedBefore(const CADIFRecord& record, std::u16string_view strDay);
// The record's guards under the options.
SRecordGuards GetRecordGuards(const CADIFRecord& record, const CFillOptions& options);

// The fields that back awards: "dxcc", "country", "cqz", "ituz", "gridsquare", "state",
// "cnty", "iota", "lat", "lon".
bool IsAwardField(std::u16string_view strField);

// Whether a guard keeps the logged value of the field (trimmed, not empty) where a policy
// would replace it with the differing site value; eKind then says which guard: a confirmed
// QSO's award field, a locator that only the site's shorter one starts, an old QSO.
bool FindKeepingGuard(const SRecordGuards& guards, const CADIFRecord& record,
                      std::u16string_view strField, std::u16string_view strLogged,
                      std::u16string_view strSite, EChangeKind& eKind);

}  // namespace corvane
