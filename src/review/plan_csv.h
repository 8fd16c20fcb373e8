#pragma once

#include <string>

#include "review/change_plan.h"

namespace corvane {

class CSideFile;

// The plan as CSV (RFC 4180, UTF-8, header row). One row per proposed change with its decision
// ("accept", "reject", or "ask" while undecided) and a running change number; the run's facts
// (the input's SHA-256 as "sha256:HEX", the code page, the policies) are rows whose change
// column reads "run", key in the field column and value in the after column, so a spreadsheet
// that sorts or rewrites the table keeps them.
std::string FormatPlanCsv(const CChangePlan& plan);
// The same text written to the side file a megabyte at a time, so a large plan is never held
// twice; a failure shows when the file is committed.
void WritePlanCsv(const CChangePlan& plan, CSideFile& file);

// Reads a plan written by FormatPlanCsv and edited since. 0, or -1 with the reason in
// u8Error, naming the line: a malformed row, a missing column, a decision other than accept
// or reject, a change number missing or given twice, a run fact missing or unknown. Line
// breaks in an after value are read as the run's address line separator.
int ParsePlanCsv(const std::string& u8Text, CChangePlan& plan, std::string& u8Error);

// The change report: one row per change written and per value a guard kept that was not
// (record, call, qso_date, time_on, field, before, after, how, source). how: "filled",
// "refined", "Yes", "answered Replace", "marked", a kept value's kind ("kept: confirmed", ...),
// or "reviewed" for every change written when bReviewed.
std::string FormatReportCsv(const CChangePlan& plan, bool bReviewed);

// Reads the whole file; 0, or -1 with errno.
int ReadTextFile(const std::string& u8Path, std::string& u8Text);

}  // namespace corvane
