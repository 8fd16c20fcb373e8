#pragma once

#include <string>

#include "review/change_plan.h"

namespace corvane {

// Reads a plan written by FormatPlanCsv and edited since. 0, or -1 with the reason in
// u8Error, naming the line: a malformed row, a missing column, a decision other than accept
// or reject, a change number missing or given twice, a run fact missing or unknown. Line
// breaks in an after value are read as the run's address line separator.
int ParsePlanCsv(const std::string& u8Text, CChangePlan& plan, std::string& u8Error);

}  // namespace corvane
