#pragma once

#include <ostream>
#include <string>

#include "cli/subcommand.h"

namespace corvane {

// "corvane-cli cache": shows or drops the saved answers in their usual place.
class CCacheCommand : public CSubcommand {
public:
    // Declares the subcommand and its arguments on app.
    explicit CCacheCommand(CLI::App& app);

    // The program's exit status: completed, failed, or a usage error for a CALL missing or
    // given where it does not belong.
    int Run() const;

private:
    std::string m_u8Action;
    std::string m_u8Call;
};

// "corvane-cli cache stats|clear|forget CALL" on the saved answers at u8Path: prints what it
// found or did on out, a failure on err. 0 done, 1 when the store cannot be used.
int RunCacheCommand(const std::string& u8Path, const std::string& u8Action,
                    const std::string& u8Call, std::ostream& out, std::ostream& err);

}  // namespace corvane
