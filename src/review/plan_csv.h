#pragma once

#include <string>

#include "review/change_plan.h"
#include "review/plan_check.h"

namespace corvane {

class CSideFile;

// The plan as CSV (RFC 4180, UTF-8, header row). One row per proposed change with its decision
// ("accept", "reject", or "ask" while undecided) and a running change number; the run's facts
// (the input's SHA-256 as "sha256:HEX", the code page, the policies) are rows whose change
// column reads "run", key in the field column and value in the after column, so a spreadsheet
// that sorts or rewrites the table keeps them. Every row ends with its check value under the
// user's key (CPlanCheck), which covers every cell but the decision: a reader with the same key
// writes only what the review proposed. A plan of a run that checked the callbook values has
// a reason column (format 3); one without keeps format 2 and its columns.
std::string FormatPlanCsv(const CChangePlan& plan, const PlanKey& key);
// The same text written to the side file a megabyte at a time, so a large plan is never held
// twice; a failure shows when the file is committed.
void WritePlanCsv(const CChangePlan& plan, const PlanKey& key, CSideFile& file);
// The same written whole to the path through a side file; 0, or -1 with errno.
int WritePlanCsv(const CChangePlan& plan, const PlanKey& key, const std::string& u8Path);

// The change report: one row per change written and per value a guard kept that was not
// (record, call, qso_date, time_on, field, before, after, how, source, and, for a run that
// checked the callbook values, reason: why a value was not written). how: "filled",
// "refined", "Yes", "answered Replace", "marked", a kept value's kind ("kept: confirmed", ...),
// or "reviewed" for every change written when bReviewed.
std::string FormatReportCsv(const CChangePlan& plan, bool bReviewed);

}  // namespace corvane
