#pragma once

#include <optional>
#include <string>

#include "callbook/profile_store.h"
#include "review/plan_check.h"
#include "run/autofill.h"
#include "run/run_options.h"
#include "run/run_ui.h"

namespace CLI {
class App;
}

namespace corvane {

// The review's options as given: a plan written instead of an output, a plan's decisions
// applied, a change report beside either or beside a normal run.
struct SReviewArguments {
    std::optional<std::string> m_reviewPlan;  // --review PLAN.csv
    std::optional<std::string> m_applyPlan;   // --apply PLAN.csv
    std::optional<std::string> m_reportPath;  // --report CHANGES.csv
};

// Declares --review, --apply and --report on app; CLI11 writes them into review, which stays
// in place until they are used.
void AddReviewOptions(CLI::App& app, SReviewArguments& review);

// The user's plan key, from the settings folder; made there first when bCreate (a review).
// False (said on standard error, naming the plan) when there is none to be had.
bool LoadPlanKey(bool bCreate, const std::string& u8PlanPath, PlanKey& key);

// --review: the review of the input written as a plan (CSV) instead of an output; the report,
// when asked for, lists nothing, as nothing was changed. The run's outcome, or kFailed when
// the plan or the report cannot be written (said on standard error).
ERunOutcome RunReviewCommand(const CRunOptions& options, const std::string& u8PlanPath,
                             const std::string& u8InputPath,
                             const std::optional<std::string>& reportPath, IRunUi& ui,
                             IProfileStore& profile);

// --apply: the output written from the input with the plan's decisions, without lookups; the
// report lists the changes written. kCompleted, kFailed (the plan cannot be read or applied,
// said on standard error or the message line) or kAborted (a write failure).
ERunOutcome RunApplyCommand(const std::string& u8PlanPath, const std::string& u8InputPath,
                            const std::string& u8OutputPath,
                            const std::optional<std::string>& reportPath, IRunUi& ui);

// A normal run that also writes the change report.
ERunOutcome RunWithReport(const CRunOptions& options, const std::string& u8InputPath,
                          const std::string& u8OutputPath, const std::string& u8ReportPath,
                          IRunUi& ui, IProfileStore& profile);

}  // namespace corvane
