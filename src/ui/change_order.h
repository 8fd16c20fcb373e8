#pragma once

#include <cstdint>
#include <vector>

#include "review/change_plan.h"

namespace corvane {

// What the rows of a plan's changes are ordered by.
enum class EChangeOrder {
    kRecord,
    kCall,
    kDate,    // qso_date, then time_on
    kField,   // by the rank given for each field index
    kBefore,  // the value in the log
    kAfter,   // the value from the site
    kKind,
    kSource,  // the source's label
    kDecision,
};

// Orders rows (indexes into the plan's changes) by one of their values, ascending or
// descending; rows of equal values keep the order of their indexes. Text values: whole numbers
// (up to 18 digits) first, by value, then other text byte by byte with A-Z as a-z. Keys are
// made once per row and compared as numbers, so a million rows sort in a fraction of a second.
void SortChangeRows(const CChangePlan& plan, EChangeOrder eOrder,
                    const std::vector<int>& vecFieldRank, bool bDescending,
                    std::vector<uint32_t>& vecRows);

// The order of two text values as SortChangeRows uses it: <0, 0 or >0.
int CompareChangeValues(std::string_view a, std::string_view b);

}  // namespace corvane
