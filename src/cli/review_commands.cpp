/*
 * Writes a review's proposed changes as a plan, applies a decided plan to a log, or adds a change
 * report to a normal run. The plan is written and read with the user's plan key, which ties the
 * review to the later apply. Side files are prepared before the main work and moved into place
 * after it, so a path found unusable ends the command before any lookup or output.
 */
#include "cli/review_commands.h"

#include <CLI/CLI.hpp>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iostream>

#include "adif/file_exception.h"
#include "adif/text.h"
#include "app/key_store.h"
#include "app/settings_store.h"
#include "review/apply_plan.h"
#include "review/plan_csv.h"
#include "review/plan_reader.h"
#include "review/review_run.h"
#include "run/side_file.h"

namespace corvane {

namespace {

// Moves a side file into place; false (said on standard error) when it cannot be written.
bool CommitCsv(CSideFile& file, const std::string& u8Path) {
    if (file.Commit() == 0)
        return true;
    // Copied at once, because the stream output below may change errno before strerror reads it.
    const int nErrno = errno;
    std::cerr << "corvane-cli: cannot write " << u8Path << ": " << std::strerror(nErrno) << '\n';
    return false;
}

// Readies the report, when one was asked for, before the run: never one of vecGuarded, an
// existing file replaced only after "File Exists", a path that cannot be written found now.
bool PrepareReport(const std::optional<std::string>& reportPath, CSideFile& file,
                   const std::vector<SGuardedPath>& vecGuarded, IRunUi& ui) {
    return !reportPath || PrepareSideFile(file, *reportPath, "report file", vecGuarded, ui) == 0;
}

bool WriteReport(const std::optional<std::string>& reportPath, CSideFile& file,
                 const CChangePlan& plan, bool bReviewed) {
    // No report asked for counts as success, so callers can fold the result straight into their
    // outcome. With a path, file must have gone through PrepareReport first.
    if (!reportPath)
        return true;
    file.Write(FormatReportCsv(plan, bReviewed));
    return CommitCsv(file, *reportPath);
}

}  // namespace

bool LoadPlanKey(bool bCreate, const std::string& u8PlanPath, PlanKey& key) {
    // Used only in the messages; the key store itself is made from the same settings folder.
    const std::filesystem::path pathKey =
        CQSettingsProfileStore::GetPlanKeyFilePath(CQSettingsProfileStore::GetDefaultConfigHome());
    const std::shared_ptr<IKeyStore> pStore =
        CQSettingsProfileStore::MakePlanKeyStore(CQSettingsProfileStore::GetDefaultConfigHome());
    // Cleared so that an error left by an earlier call is not reported as this one's. If creating
    // fails without setting errno, EIO is named instead.
    errno = 0;
    // Only a review may make a key. An apply just loads one, since a key made now could not match
    // a plan that was written before it.
    if ((bCreate ? pStore->LoadOrCreateKey(key) : pStore->LoadKey(key)) == 0)
        return true;
    if (bCreate)
        std::cerr << "corvane-cli: cannot make the plan key " << pathKey.string() << ": "
                  << std::strerror(errno != 0 ? errno : EIO) << '\n';
    else
        std::cerr << "corvane-cli: " << u8PlanPath
                  << ": the plan was checked with another key: no plan key can be read from "
                  << pathKey.string()
                  << ", and a plan is applied by the user who reviewed it, with that user's "
                     "settings folder. Review again to get a new plan.\n";
    return false;
}

void AddReviewOptions(CLI::App& app, SReviewArguments& review) {
    // Kept so that --apply can exclude it: the parser then refuses a command line with both, while
    // --report goes with either.
    CLI::Option* pReview = app.add_option("--review", review.m_reviewPlan,
                                          "look up and fill INPUT, then write the proposed changes "
                                          "to PLAN.csv instead of an output (no OUTPUT)")
                               ->type_name("PLAN.csv");
    app.add_option("--apply", review.m_applyPlan,
                   "write OUTPUT from INPUT with the accept/reject decisions of PLAN.csv, "
                   "without lookups")
        ->type_name("PLAN.csv")
        ->excludes(pReview);
    app.add_option("--report", review.m_reportPath, "write every field changed to CHANGES.csv")
        ->type_name("CHANGES.csv");
}

ERunOutcome RunReviewCommand(const CRunOptions& options, const std::string& u8PlanPath,
                             const std::string& u8InputPath,
                             const std::optional<std::string>& reportPath, IRunUi& ui,
                             IProfileStore& profile) {
    PlanKey key{};
    // The key comes before the lookups, so a review whose plan could not be written with one ends
    // without sending a request.
    if (!LoadPlanKey(true, u8PlanPath, key))
        return ERunOutcome::kFailed;
    CSideFile planFile;
    CSideFile reportFile;
    // The plan must not be the input log, and the report must be neither of the two. When the plan
    // file is refused the report is not prepared, so nothing is asked about it.
    if (PrepareSideFile(planFile, u8PlanPath, "plan file", {{"input log", u8InputPath}}, ui) != 0 ||
        !PrepareReport(reportPath, reportFile, {{"input log", u8InputPath}, {"plan", u8PlanPath}},
                       ui))
        return ERunOutcome::kFailed;
    CChangePlan plan;
    const ERunOutcome eOutcome = ReviewLog(options, u8InputPath, ui, profile, plan);
    // A run in which some lookups failed still gives a plan worth deciding on. Any other outcome
    // returns here with neither side file moved into place.
    if (eOutcome != ERunOutcome::kCompleted && eOutcome != ERunOutcome::kCompletedWithFailures)
        return eOutcome;
    WritePlanCsv(plan, key, planFile);
    if (!CommitCsv(planFile, u8PlanPath))
        return ERunOutcome::kFailed;
    // Counts the changes the user still has to decide. With five changes, two of them undecided,
    // the message says 5 proposed changes (2 to decide).
    int64_t nUndecided = 0;
    for (const SProposedChange& change : plan.GetChanges())
        nUndecided += change.m_eDecision == EDecision::kUndecided ? 1 : 0;
    std::cerr << ToUtf8(CountToText(static_cast<int64_t>(plan.GetChanges().size())))
              << " proposed changes (" << ToUtf8(CountToText(nUndecided))
              << " to decide) written to " << u8PlanPath
              << "; set each decision to accept or reject, then use --apply.\n";
    // An empty plan is reported, as the log itself has not been changed. The plan file is already
    // in place here, so a report that cannot be written gives kFailed but leaves the plan.
    return WriteReport(reportPath, reportFile, CChangePlan(false), false) ? eOutcome
                                                                          : ERunOutcome::kFailed;
}

ERunOutcome RunApplyCommand(const std::string& u8PlanPath, const std::string& u8InputPath,
                            const std::string& u8OutputPath,
                            const std::optional<std::string>& reportPath, IRunUi& ui) {
    // The output replaces its file only when the run ends, so a plan given as the output
    // would be lost after it was read.
    std::string u8Clash;
    if (CheckSidePath(u8OutputPath, "output log", {{"plan", u8PlanPath}}, u8Clash) != 0) {
        ui.SetMessageLine(FromUtf8(u8Clash));
        return ERunOutcome::kFailed;
    }
    PlanKey key{};
    if (!LoadPlanKey(false, u8PlanPath, key))
        return ERunOutcome::kFailed;
    CChangePlan plan;
    std::string u8Error;
    // Read before the report is prepared, so a plan that cannot be read raises no question about
    // replacing an old report.
    if (ReadPlanFile(u8PlanPath, key, plan, u8Error) != 0) {
        std::cerr << "corvane-cli: " << u8PlanPath << ": " << u8Error << '\n';
        return ERunOutcome::kFailed;
    }
    CSideFile reportFile;
    if (!PrepareReport(
            reportPath, reportFile,
            {{"input log", u8InputPath}, {"output log", u8OutputPath}, {"plan", u8PlanPath}}, ui))
        return ERunOutcome::kFailed;
    int nResult = -1;
    // A file error thrown while applying ends as kAborted; a plan that ApplyPlan turns down with a
    // nonzero result ends as kFailed. Neither writes the report.
    try {
        nResult = ApplyPlan(plan, u8InputPath, u8OutputPath, ui);
    } catch (const CFileException& e) {
        std::cerr << "corvane-cli: " << e.GetReason() << '\n';
        return ERunOutcome::kAborted;
    }
    if (nResult != 0)
        return ERunOutcome::kFailed;
    std::cerr << ToUtf8(plan.GetSummary()) << '\n';
    // The output has been written by now, so kFailed from here means that only the report is
    // lacking.
    return WriteReport(reportPath, reportFile, plan, true) ? ERunOutcome::kCompleted
                                                           : ERunOutcome::kFailed;
}

ERunOutcome RunWithReport(const CRunOptions& options, const std::string& u8InputPath,
                          const std::string& u8OutputPath, const std::string& u8ReportPath,
                          IRunUi& ui, IProfileStore& profile) {
    // An optional only to fit the shared helpers; it is filled in every case, so the report is
    // both prepared and written.
    const std::optional<std::string> reportPath = u8ReportPath;
    CSideFile reportFile;
    if (!PrepareReport(reportPath, reportFile,
                       {{"input log", u8InputPath}, {"output log", u8OutputPath}}, ui))
        return ERunOutcome::kFailed;
    CChangePlan report(false);
    // No outcome returns early here: a failed or aborted run goes on to write its report too, and
    // keeps its own outcome unless the report fails.
    const ERunOutcome eOutcome =
        RunAutofillWithReport(options, u8InputPath, u8OutputPath, ui, profile, report);
    // The report lists what the written output holds: a run that kept no output changed
    // nothing.
    return WriteReport(reportPath, reportFile, report, false) ? eOutcome : ERunOutcome::kFailed;
}

}  // namespace corvane
