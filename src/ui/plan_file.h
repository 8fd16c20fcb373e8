#pragma once

#include <QString>
#include <string>

#include "review/change_plan.h"
#include "review/plan_check.h"

namespace corvane {

// The user's plan key, from the settings folder corvane-cli uses too, so either program reads
// the plans of the other; made there first when bCreate (a plan about to be saved). 0, or -1
// with the reason in strError.
int LoadUserPlanKey(bool bCreate, PlanKey& key, QString& strError);

// Reads a saved plan to continue its review: the CSV corvane-cli --review writes and the
// review window saves, checked with the user's key as --apply checks it, with changes still to
// decide allowed. The plan must have been made from the input file as it is now (the same
// bytes). 0, or -1 with the reason in strError (the plan is then left empty).
int ReadSavedPlan(const QString& strPlanPath, const std::string& u8InputPath, CChangePlan& plan,
                  QString& strError);

// The path with ".csv" added when its file name has no suffix.
QString WithCsvSuffix(const QString& strPath);

}  // namespace corvane
