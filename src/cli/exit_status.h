#pragma once

#include "run/autofill.h"

namespace corvane {

// corvane-cli's exit status, as its --help footer lists them.
inline constexpr int kExitCompleted = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;
inline constexpr int kExitAborted = 3;
inline constexpr int kExitLookupsFailed = 4;

// The exit status a run's outcome ends the program with.
int ExitCodeOf(ERunOutcome eOutcome);

}  // namespace corvane
