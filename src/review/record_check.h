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
};

// Appends the findings of one record, in a fixed order of fields: the call, the date and
// times, then the award fields against the record's DXCC entity. Empty values and blanks
// around values are not findings. Fields the record lacks are not findings either: a log
// need not carry them.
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
