/*
 * Checks a log and prints each finding as a line on standard output, while errors and the note
 * about a written plan go to standard error, which keeps the output usable by other programs. Run
 * settles everything that can fail early, the encoding, the plan key and the plan file, before it
 * reads the log. CheckLog then hands findings to a callback that prints them and, when a plan is
 * wanted, is also given the plan to fill. The plan file is written and committed only after the
 * whole check succeeded.
 */
#include "cli/check_command.h"

#include <CLI/CLI.hpp>

#include <cerrno>
#include <cstring>
#include <iostream>

#include "adif/dxcc_table.h"
#include "adif/text.h"
#include "callbook/settings.h"
#include "cli/exit_status.h"
#include "cli/review_commands.h"
#include "cli/terminal_ui.h"
#include "review/log_check.h"
#include "review/plan_csv.h"
#include "run/run_files.h"
#include "run/side_file.h"

namespace corvane {

namespace {

// Readies the plan file: never the log, "File Exists" asked (or --overwrite) when something
// stands at the path. False (said on standard error) when it cannot be written.
bool PreparePlan(const std::string& u8PlanPath, const std::string& u8LogPath, CSideFile& file,
                 IRunUi& ui) {
    std::string u8Reason;
    // This comes before the overwrite question, so neither a yes nor --overwrite can let the plan
    // replace the log it is made from.
    if (CheckSidePath(u8PlanPath, "plan file", {{"input log", u8LogPath}}, u8Reason) != 0) {
        std::cerr << "corvane-cli check: " << u8Reason << '\n';
        return false;
    }
    // A refusal adds no message here, yet Run ends with the failed status as for the other cases.
    if (OutputPathExists(u8PlanPath) &&
        !ui.AskOverwrite(GetFileExistsQuestion("plan file", u8PlanPath)))
        return false;
    if (file.Open(u8PlanPath) != 0) {
        std::cerr << "corvane-cli check: cannot write " << u8PlanPath << ": "
                  << std::strerror(errno) << '\n';
        return false;
    }
    return true;
}

std::string CountText(int64_t n) {
    return ToUtf8(CountToText(n));
}

}  // namespace

std::string FormatFindingCell(std::u16string_view strText) {
    if (strText.empty())
        return "-";
    std::u16string strOut;
    strOut.reserve(strText.size());
    static constexpr char16_t kHex[] = u"0123456789ABCDEF";
    for (const char16_t ch : strText) {
        // These three lie below 0x20 as well, so they must be tested first; otherwise a tab would
        // come out as "\x09" instead of "\t".
        if (ch == u'\t' || ch == u'\r' || ch == u'\n') {
            strOut += ch == u'\t' ? u"\\t" : ch == u'\r' ? u"\\r" : u"\\n";
        } else if (ch < 0x20 || (ch >= 0x7F && ch <= 0x9F)) {
            strOut += u"\\x";
            // Two digits are enough, as the branch admits nothing above 0x9F. Escape, 0x1B, gives
            // indexes 1 and 11 and so "\x1B".
            strOut += kHex[ch >> 4];
            strOut += kHex[ch & 15];
        } else {
            strOut += ch;
        }
    }
    return ToUtf8(strOut);
}

CCheckCommand::CCheckCommand(CLI::App& app)
    : CSubcommand(app, "check",
                  "list the values of LOG that break the ADIF rules or contradict each other "
                  "(exit 0 none, 1 some)") {
    CLI::App& command = GetCommand();
    command.add_option("LOG", m_u8Log, "the ADIF log to check")->required();
    command
        .add_option("--review", m_reviewPlan,
                    "also write the fixes proposed to PLAN.csv, each to decide, for --apply or "
                    "the review window")
        ->type_name("PLAN.csv");
    command
        .add_option("--codepage", m_codePage,
                    "encoding of LOG: auto, UTF-8 or a single-byte code page (default: the " +
                        ToUtf8(settings::kCodePage.m_pszEntry) + " setting, else " +
                        ToUtf8(settings::kCodePage.m_pszDefault) + ")")
        ->type_name("NAME");
    command.add_flag("--overwrite", m_bOverwrite, "overwrite an existing PLAN.csv without asking");
    command.footer(
        "Each finding is one line of tab-separated cells: record number, call, qso_date, field, "
        "value, reason (\"-\" for an empty cell); then a count. Exit status: 0 nothing found, 1 "
        "something found or the log cannot be read, 2 usage error.");
}

int CCheckCommand::Run(IProfileStore& profile) const {
    SEncodingSetting encoding;
    std::string u8Error;
    // The option wins over the setting, and the setting over its default. The setting is read even
    // when the option is given, because the argument of value_or is evaluated first.
    const std::string u8CodePage =
        m_codePage.value_or(ToUtf8(ReadSetting(profile, settings::kCodePage)));
    if (ParseEncodingSetting(u8CodePage, encoding, u8Error) != 0) {
        std::cerr << "corvane-cli check: " << u8Error
                  << "; choose auto, UTF-8 or a single-byte code page such as windows-1252\n";
        return kExitUsage;
    }

    const CDXCCTable dxccTable;
    CTerminalUi ui(profile, dxccTable, m_bOverwrite);
    CSideFile planFile;
    PlanKey key{};
    CChangePlan plan;
    // The key is loaded before the file is prepared, so a key failure ends the command before the
    // user is asked about overwriting. Without --review neither step runs, and planFile and key
    // stay unused.
    if (m_reviewPlan && (!LoadPlanKey(true, *m_reviewPlan, key) ||
                         !PreparePlan(*m_reviewPlan, m_u8Log, planFile, ui)))
        return kExitFailed;

    SLogCheckCounts counts;
    std::u16string strError;
    const int nResult = CheckLog(
        m_u8Log, encoding.m_eChoice, *encoding.m_pCodePage,
        [](const SPlanRecord& record, const SCheckFinding& finding) {
            // The call and date are UTF-8 and are converted for the formatter, while the finding's
            // texts are UTF-16 already. Every text cell passes through the formatter, since a raw
            // tab or line break in a logged value would shift the cells or split the line.
            std::cout << record.m_nRecord << '\t' << FormatFindingCell(FromUtf8(record.m_u8Call))
                      << '\t' << FormatFindingCell(FromUtf8(record.m_u8Date)) << '\t'
                      << FormatFindingCell(finding.m_strField) << '\t'
                      << FormatFindingCell(finding.m_strValue) << '\t'
                      << FormatFindingCell(finding.m_strReason) << '\n';
        },
        m_reviewPlan ? &plan : nullptr, counts, strError);
    // A log that could not be read at all has no count to give.
    if (nResult == 0 || counts.m_nRecords != 0)
        std::cout << ToUtf8(DescribeCheckCounts(counts)) << '\n' << std::flush;
    // A read that failed partway may already have printed findings and a count for the records it
    // reached. Returning here keeps a plan for only part of the log from being committed.
    if (nResult != 0) {
        std::cerr << "corvane-cli check: " << m_u8Log << ": " << ToUtf8(strError) << '\n';
        return kExitFailed;
    }
    if (m_reviewPlan) {
        WritePlanCsv(plan, key, planFile);
        if (planFile.Commit() != 0) {
            std::cerr << "corvane-cli check: cannot write " << *m_reviewPlan << ": "
                      << std::strerror(errno) << '\n';
            return kExitFailed;
        }
        std::cerr << CountText(static_cast<int64_t>(plan.GetChanges().size()))
                  << " proposed fixes (all to decide) written to " << *m_reviewPlan
                  << "; set each decision to accept or reject, then use --apply.\n";
    }
    // The findings alone decide the status at this point: a log with three findings gives the
    // failed status even though its plan was written.
    return counts.m_nFindings == 0 ? kExitCompleted : kExitFailed;
}

}  // namespace corvane
