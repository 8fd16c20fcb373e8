#pragma once

#include <string>

#include "review/change_plan.h"
#include "run/run_ui.h"

namespace corvane {

// Writes the output from the input and the plan's decisions: the header as a run writes it,
// then every record with its accepted changes set exactly as filling set them, in the plan's
// order (an accepted kept value after the field's change); rejected and undecided changes
// leave their field as the log had it, and a mark only goes with another change written. So
// accepting every change writes what the run would have written with every question answered
// Replace. 0 when written. -1 when nothing was written (the message line says why): the input is
// not the one the plan was made from, a change does not match its record (call, qso_date, time_on
// or the value in the log differ, or the record does not exist), the code page is unknown, or the
// files cannot be opened or the overwrite was refused. A write failure throws CFileException.
int ApplyPlan(const CChangePlan& plan, const std::string& u8InputPath,
              const std::string& u8OutputPath, IRunUi& ui);

}  // namespace corvane
