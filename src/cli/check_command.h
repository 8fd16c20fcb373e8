#pragma once

#include <optional>
#include <ostream>
#include <string>

#include "callbook/profile_store.h"
#include "cli/subcommand.h"

namespace corvane {

// "corvane-cli check [--review PLAN.csv] LOG": lists the values of the log's records that break
// the ADIF rules or contradict each other, and with --review writes the fixes it proposes as a
// plan for --apply or the review window.
class CCheckCommand : public CSubcommand {
public:
    // Declares the subcommand and its options on app.
    explicit CCheckCommand(CLI::App& app);

    // The program's exit status: 0 nothing found, 1 something found (or the log or the plan
    // could not be used), 2 a code page that is not known.
    int Run(IProfileStore& profile) const;

private:
    std::string m_u8Log;
    std::optional<std::string> m_reviewPlan;
    std::optional<std::string> m_codePage;
    bool m_bOverwrite = false;
};

// A text as one cell of a finding's line: tab, line breaks and every other control character
// written out ("\t", "\n", "\x1B"), so a line stays one line and no escape sequence from a log
// reaches the terminal; "-" for an empty text.
std::string FormatFindingCell(std::u16string_view strText);

}  // namespace corvane
