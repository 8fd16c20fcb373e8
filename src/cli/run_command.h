#pragma once

#include <string>

#include "callbook/profile_store.h"
#include "cli/review_commands.h"
#include "cli/run_arguments.h"

namespace CLI {
class App;
}

namespace corvane {

// The command without a name: INPUT filled from the callbook into OUTPUT, or with --review
// into a plan, or with --apply written from a plan's decisions without lookups, or with
// --estimate only told what a run would ask. CLI11 writes
// into this object's members, so it stays in place until the run is over.
class CRunCommand {
public:
    // Declares INPUT, OUTPUT and the run's options on app, in --help order.
    explicit CRunCommand(CLI::App& app);
    CRunCommand(const CRunCommand&) = delete;
    CRunCommand& operator=(const CRunCommand&) = delete;

    // After parsing, whichever command was chosen: 0, or -1 (said on standard error) for an
    // option value the parser let through.
    int CheckOptions();
    // The run, review or apply the options ask for; the program's exit status.
    int Run(IProfileStore& profile);

private:
    // Whether the files given fit the mode (said on standard error when not).
    bool CheckFiles() const;
    // --estimate: the line a run shows before it starts, on standard output; the exit status.
    int PrintEstimate(const CRunOptions& options, IProfileStore& profile) const;
    // 0 when the run can ask its questions, else the exit status (said on standard error): a
    // policy that asks needs a terminal, unless the run is a review, which asks nothing.
    int CheckCanAsk(const CRunOptions& options) const;

    std::string m_u8Input;
    std::string m_u8Output;
    bool m_bOverwrite = false;
    bool m_bEstimate = false;
    CRunArguments m_arguments;
    SReviewArguments m_review;
};

}  // namespace corvane
