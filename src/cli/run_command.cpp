#include "cli/run_command.h"

#include <CLI/CLI.hpp>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iostream>

#include "adif/dxcc_table.h"
#include "adif/text.h"
#include "cli/exit_status.h"
#include "cli/stop_on_interrupt.h"
#include "cli/terminal.h"
#include "cli/terminal_ui.h"
#include "platform/file.h"
#include "run/autofill.h"
#include "run/lotw_report.h"
#include "run/run_estimate.h"

namespace corvane {

namespace {

// Whether the input can be opened for reading; says why not on standard error.
bool CheckInputReadable(const std::string& u8Input) {
    const int nFile = platform::OpenFile(u8Input, platform::kOpenRead);
    if (nFile < 0) {
        const int nError = errno;
        std::cerr << "corvane-cli: cannot read " << u8Input << ": " << std::strerror(nError)
                  << '\n';
        return false;
    }
    platform::CloseFile(nFile);
    return true;
}

// Whether both paths name one existing file (the same path, a link, another spelling).
bool IsSameFile(const std::string& u8Input, const std::string& u8Output) {
    std::error_code error;
    return std::filesystem::equivalent(u8Input, u8Output, error) && !error;
}

}  // namespace

CRunCommand::CRunCommand(CLI::App& app) {
    // Neither file is marked as required, because the need depends on the mode and the other
    // subcommands take none; CheckFiles decides later.
    app.add_option("INPUT", m_u8Input, "input ADIF file");
    app.add_option("OUTPUT", m_u8Output, "output ADIF file");
    app.add_flag("--overwrite", m_bOverwrite, "overwrite an existing output file without asking");
    app.add_flag("--estimate", m_bEstimate,
                 "only print what a run with these options would ask: records selected, distinct "
                 "calls, calls with a saved answer, and lookups per service (no login, nothing "
                 "sent, OUTPUT not written)");
    // The order of these three calls is the order of the options in --help.
    m_arguments.AddOptions(app);
    AddReviewOptions(app, m_review);
    m_arguments.AddSavedAnswerOptions(app);
}

int CRunCommand::CheckOptions() {
    return m_arguments.CheckPolicies();
}

int CRunCommand::Run(IProfileStore& profile) {
    if (!CheckFiles())
        return kExitUsage;
    const CDXCCTable dxccTable;
    CTerminalUi ui(profile, dxccTable, m_bOverwrite);
    if (m_review.m_applyPlan) {
        // The plan's own run decided the changes: no lookups, options or code page here. Its
        // final status is the last line of standard output, as a run's is.
        const ERunOutcome eOutcome = RunApplyCommand(*m_review.m_applyPlan, m_u8Input, m_u8Output,
                                                     m_review.m_reportPath, ui);
        ui.SetStatusLine(GetOutcomeText(eOutcome));
        return ExitCodeOf(eOutcome);
    }
    if (!m_review.m_reviewPlan && !m_bEstimate && IsSameFile(m_u8Input, m_u8Output)) {
        // Refused before the estimate, which would only describe a run that cannot be made.
        std::cerr << "corvane-cli: the output file is the input file; choose another output "
                     "file\n";
        ui.SetStatusLine(kStatusFailed);
        return kExitFailed;
    }

    const CStopOnInterrupt stopOnInterrupt;  // Ctrl-C stops the run as Stop does
    CRunOptions options;
    if (m_arguments.GetRunOptions(profile, options) != 0)
        return kExitUsage;
    // Read once, before anything else: a report that cannot serve stops here.
    CLotwReport lotwReport;
    if (const std::vector<std::string> vecReports = GetLotwReportPaths(options, profile);
        !vecReports.empty()) {
        std::u16string strError;
        if (lotwReport.Read(vecReports, *options.m_pCodePage, strError) != 0) {
            std::cerr << "corvane-cli: " << ToUtf8(strError) << '\n';
            return kExitUsage;
        }
        options.m_pLotwReport = &lotwReport;
    }
    if (m_bEstimate)
        return PrintEstimate(options, profile);
    options.m_bCountRecords = ui.ShowsProgress();
    // What the run would ask, on standard error before it starts.
    options.m_bShowEstimate = true;
    if (const int nExit = CheckCanAsk(options); nExit != 0)
        return nExit;

    if (m_review.m_reviewPlan) {
        return ExitCodeOf(RunReviewCommand(options, *m_review.m_reviewPlan, m_u8Input,
                                           m_review.m_reportPath, ui, profile));
    }
    if (m_review.m_reportPath) {
        return ExitCodeOf(
            RunWithReport(options, m_u8Input, m_u8Output, *m_review.m_reportPath, ui, profile));
    }
    return ExitCodeOf(RunAutofill(options, m_u8Input, m_u8Output, ui, profile));
}

int CRunCommand::PrintEstimate(const CRunOptions& options, IProfileStore& profile) const {
    SRunEstimate estimate;
    std::u16string strError;
    if (EstimateRun(m_u8Input, options, options.m_selection, profile, estimate, strError) != 0) {
        std::cerr << "corvane-cli: " << ToUtf8(strError) << '\n';
        return kExitFailed;
    }
    // The notice goes to standard error and the estimate to standard output, so the figures can be
    // piped or saved on their own.
    if (!estimate.m_strNotice.empty())
        std::cerr << ToUtf8(estimate.m_strNotice) << '\n';
    std::cout << ToUtf8(FormatEstimate(estimate, GetMaxLookups(options, profile))) << '\n';
    return kExitCompleted;
}

bool CRunCommand::CheckFiles() const {
    // An OUTPUT given with --estimate is accepted and ignored, so --estimate can be added to a
    // complete run command as it stands.
    if (m_bEstimate) {
        if (m_review.m_reviewPlan || m_review.m_applyPlan || m_u8Input.empty()) {
            std::cerr << "corvane-cli: --estimate takes INPUT, without --review or --apply (see "
                         "--help)\n";
            return false;
        }
        return true;
    }
    // A review writes no output log, so an OUTPUT is refused here rather than silently left
    // unwritten.
    if (m_review.m_reviewPlan && (m_u8Input.empty() || !m_u8Output.empty())) {
        std::cerr << "corvane-cli: --review takes INPUT only (see --help)\n";
        return false;
    }
    // Covers both --apply and a normal run, which read one file and write another.
    if (!m_review.m_reviewPlan && (m_u8Input.empty() || m_u8Output.empty())) {
        std::cerr << "corvane-cli: INPUT and OUTPUT are required (see --help)\n";
        return false;
    }
    return true;
}

// Gives 0 to go on, else the exit status. A review passes even with Ask policies, as its open
// decisions are left to the plan file. Without a terminal, an Ask policy gives 1 when the input
// cannot be read and 2 when it can.
int CRunCommand::CheckCanAsk(const CRunOptions& options) const {
    if (m_review.m_reviewPlan || !AsksAny(options.m_fill) || IsStdinTerminal())
        return 0;
    if (!CheckInputReadable(m_u8Input))
        return kExitFailed;  // as the run itself fails on an input it cannot read
    std::cerr << "corvane-cli: an Ask policy needs a terminal to ask on; choose No or Yes for "
                 "every field when standard input is not a terminal\n";
    return kExitUsage;
}

}  // namespace corvane
