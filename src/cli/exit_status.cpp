/*
 * Turns how a run ended into the process exit status; kAborted leaves the switch by break and
 * takes the return after it.
 */
#include "cli/exit_status.h"

namespace corvane {

int ExitCodeOf(ERunOutcome eOutcome) {
    switch (eOutcome) {
        case ERunOutcome::kCompleted:
            return kExitCompleted;
        case ERunOutcome::kCompletedWithFailures:
            return kExitLookupsFailed;
        case ERunOutcome::kFailed:
            return kExitFailed;
        case ERunOutcome::kAborted:
            break;
    }
    return kExitAborted;
}

}  // namespace corvane
