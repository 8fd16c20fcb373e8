#pragma once

#include <string>

#include "review/change_plan.h"
#include "review/plan_check.h"

namespace corvane {

// The plan as CSV (RFC 4180, UTF-8, header row). One row per proposed change with its decision
// ("accept", "reject", or "ask" while undecided) and a running change number; the run's facts
// (the input's SHA-256 as "sha256:HEX", the code page, the policies) are rows whose change
// column reads "run", key in the field column and value in the after column, so a spreadsheet
// that sorts or rewrites the table keeps them. Every row ends with its check value under the
// user's key (CPlanCheck), which covers every cell but the decision: a reader with the same key
// writes only what the review proposed.
std::string FormatPlanCsv(const CChangePlan& plan, const PlanKey& key);
// The same text written to the file (created or emptied) a megabyte at a time, so a large
// plan is never held twice; 0, or -1 with errno.
int WritePlanCsv(const CChangePlan& plan, const PlanKey& key, const std::string& u8Path);

// The change report: one row per accepted change (record, call, qso_date, time_on, field,
// before, after, how, source). how: "filled", "Yes", "answered Replace", or "reviewed" for
// every row when bReviewed.
std::string FormatReportCsv(const CChangePlan& plan, bool bReviewed);

// Writes the text to the file (created or emptied); 0, or -1 with errno.
int WriteTextFile(const std::string& u8Path, const std::string& u8Text);

}  // namespace corvane
