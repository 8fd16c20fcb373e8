#pragma once

#include <ostream>
#include <string>

namespace corvane {

// "corvane-cli cache stats|clear|forget CALL" on the saved answers at u8Path: prints what it
// found or did on out, a failure on err. 0 done, 1 when the store cannot be used.
int RunCacheCommand(const std::string& u8Path, const std::string& u8Action,
                    const std::string& u8Call, std::ostream& out, std::ostream& err);

}  // namespace corvane
