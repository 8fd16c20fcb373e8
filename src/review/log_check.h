#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "adif/code_page.h"
#include "adif/file_encoding.h"
#include "review/change_plan.h"
#include "review/record_check.h"

namespace corvane {

// What a check of a whole log found.
struct SLogCheckCounts {
    int64_t m_nRecords = 0;  // records read, those without fields aside
    int64_t m_nFindings = 0;
    int64_t m_nFixes = 0;  // findings with a fix proposed
};

// "3 findings in 120 records (2 with a fix proposed)." or "No findings in 120 records."
std::u16string DescribeCheckCounts(const SLogCheckCounts& counts);

// Told of each finding as it is found: the record (number from 1, counted as a run counts
// them; call, qso_date and time_on as read) and what is wrong with it.
using FnOnFinding = std::function<void(const SPlanRecord& record, const SCheckFinding& finding)>;

// Reads the log at the path, in UTF-8 when eChoice says so or, under auto, when the input is
// UTF-8, else in codePage (as a run reads it), and checks every record with CheckRecord.
// When pPlan is given, each fix proposed becomes an undecided change of kind "check", with the
// finding's reason, and the plan gets the run facts it needs (the input's SHA-256, the encoding
// as chosen), so ApplyPlan and the review window take it; a removal is a change to the empty
// value, which is not written.
// 0 when the whole log was read; -1 with the reason in strError when it cannot be opened or
// reading stopped at text that cannot be read as an ADIF field (the findings up to there have
// been told).
int CheckLog(const std::string& u8Path, EEncodingChoice eChoice, const CCodePage& codePage,
             const FnOnFinding& fnOnFinding, CChangePlan* pPlan, SLogCheckCounts& counts,
             std::u16string& strError);

}  // namespace corvane
