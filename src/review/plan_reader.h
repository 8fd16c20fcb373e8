#pragma once

#include <string>
#include <string_view>

#include "review/change_plan.h"
#include "review/plan_check.h"

namespace corvane {

// What a plan is read for: to be applied, when every change must be decided; or to go on with
// its review, when a change still to decide ("ask", as a review writes it) is read as such.
enum class EPlanReading { kApply, kContinueReview };

// Reads a plan written by FormatPlanCsv under the same key, in which only decisions may have
// been set (accept or reject, in any letter case). Rows may stand in any order, blank rows,
// further columns and empty trailing cells are ignored, and every row must end as the header
// row does. 0, or -1 with the reason in u8Error, naming the line and the cell: a row whose
// check value was made with another key, a cell other than the decision that differs from the
// value its check holds (line breaks aside: a spreadsheet may rewrite them), a decision other
// than accept or reject (or ask, to continue a review), a field filling never writes, a change row
// added, given twice or missing, a run fact missing, a cell over 64 KiB. Values come back byte for
// byte as the review wrote them.
int ParsePlanCsv(std::string_view u8Text, const PlanKey& key, CChangePlan& plan,
                 std::string& u8Error, EPlanReading eReading = EPlanReading::kApply);

// The same from a file, read as a stream with one row in memory at a time. Only a regular
// file is read (a folder, a device or a pipe is refused at once).
int ReadPlanFile(const std::string& u8Path, const PlanKey& key, CChangePlan& plan,
                 std::string& u8Error, EPlanReading eReading = EPlanReading::kApply);

}  // namespace corvane
