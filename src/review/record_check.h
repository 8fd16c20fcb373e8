#pragma once

#include <string>
#include <vector>

#include "adif/adif_record.h"

namespace corvane {

// One value of a record that breaks the ADIF rules or contradicts the record's other values.
struct SCheckFinding {
    std::u16string m_strField;   // the ADIF field name, lower case
    std::u16string m_strValue;   // the value as logged
    std::u16string m_strReason;  // why, in words
    // Whether a fix is proposed: the value's ADIF form, the entity's name as country, or, with
    // m_strFix empty, the value removed. Dates, times and calls get none: only the operator
    // knows what they should have been.
    bool m_bFix = false;
    std::u16string m_strFix;
    // A locator of 10 or 12 characters in a record without gridsquare_ext: the value the fix
    // adds there (characters 9 on, lower case); else empty.
    std::u16string m_strExtension;
};

// Appends the findings of one record, in a fixed order of fields: the call, the date and
// times, then the award fields against the record's DXCC entity (its logged dxcc) by the value
// rules: a dxcc that names no entity; a state that is not one of the entity's (a deleted or
// import-only one is told without a fix); for the United States, Alaska and Hawaii a county
// that is not "ST,County" of the record's state (one without its state gets it); zones outside
// the entity; an IOTA reference, locator, latitude, longitude, e-mail or web address without
// its ADIF form; a country that is not the entity's name. A value whose ADIF form differs only
// in letter case, which ADIF does not tell apart, is no finding, nor are leading zeros of a
// number. Empty values, blanks around values and fields the record lacks are no findings.
void CheckRecord(const CADIFRecord& record, std::vector<SCheckFinding>& vecFindings);

// The rules of the call, date and time fields, each giving the reason in words when the value
// (blanks around aside) breaks them, else an empty text.
// A call: letters, digits and "/" between parts, at least one letter and one digit.
std::u16string CheckCallForm(std::u16string_view strValue);
// A date YYYYMMDD of the calendar, from 1930 on (the earliest ADIF allows).
std::u16string CheckDateForm(std::u16string_view strValue);
// A time of day HHMM or HHMMSS.
std::u16string CheckTimeForm(std::u16string_view strValue);

}  // namespace corvane
