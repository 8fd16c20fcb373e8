#pragma once

#include <string>

#include "review/change_plan.h"

namespace corvane {

// The plan as CSV (RFC 4180, UTF-8, header row). One row per proposed change with its decision
// ("accept", "reject", or "ask" while undecided) and a running change number; the run's facts
// (the input's SHA-256 as "sha256:HEX", the code page, the policies) are rows whose change
// column reads "run", key in the field column and value in the after column, so a spreadsheet
// that sorts or rewrites the table keeps them.
std::string FormatPlanCsv(const CChangePlan& plan);
// The same text written to the file (created or emptied) a megabyte at a time, so a large
// plan is never held twice; 0, or -1 with errno.
int WritePlanCsv(const CChangePlan& plan, const std::string& u8Path);

// Reads a plan written by FormatPlanCsv and edited since. 0, or -1 with the reason in
// u8Error, naming the line: a malformed row, a missing column, a decision other than accept
// or reject, a change number missing or given twice, a run fact missing or unknown. Line
// breaks in an after value are read as the run's address line separator. With
// bUndecidedAllowed the decision "ask" is read as still to decide (a review continued later).
int ParsePlanCsv(const std::string& u8Text, CChangePlan& plan, std::string& u8Error,
                 bool bUndecidedAllowed = false);

// The change report: one row per accepted change (record, call, qso_date, time_on, field,
// before, after, how, source). how: "filled", "Yes", "answered Replace", or "reviewed" for
// every row when bReviewed.
std::string FormatReportCsv(const CChangePlan& plan, bool bReviewed);

// Writes the text to the file (created or emptied); 0, or -1 with errno.
int WriteTextFile(const std::string& u8Path, const std::string& u8Text);
// Reads the whole file; 0, or -1 with errno.
int ReadTextFile(const std::string& u8Path, std::string& u8Text);

}  // namespace corvane
