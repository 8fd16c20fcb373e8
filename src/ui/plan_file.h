#pragma once

#include <QString>
#include <string>

#include "review/change_plan.h"

namespace corvane {

// Reads a saved plan to continue its review: the CSV corvane-cli --review writes and the
// review window saves, with changes still to decide allowed. The plan must have been made
// from the input file as it is now (the same bytes). 0, or -1 with the reason in strError
// (the plan is then left empty).
int ReadPlanFile(const QString& strPlanPath, const std::string& u8InputPath, CChangePlan& plan,
                 QString& strError);

// The path with ".csv" added when its file name has no suffix.
QString WithCsvSuffix(const QString& strPath);

}  // namespace corvane
