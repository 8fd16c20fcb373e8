#include "run/autofill.h"

#include "run/autofill_run.h"

namespace corvane {

std::u16string GetOutcomeText(ERunOutcome eOutcome) {
    switch (eOutcome) {
        case ERunOutcome::kCompleted:
            return kStatusCompleted;
        case ERunOutcome::kFailed:
            return kStatusFailed;
        case ERunOutcome::kAborted:
            break;
    }
    return kStatusAborted;
}

ERunOutcome RunAutofill(const CRunOptions& options, const std::string& u8InputPath,
                        const std::string& u8OutputPath, IRunUi& ui, IProfileStore& profile) {
    ui.SetStatusLine(kStatusRunning);
    ERunOutcome eOutcome = ERunOutcome::kFailed;
    try {
        CAutofillRun run(options, ui, profile);
        eOutcome = run.Run(u8InputPath, u8OutputPath) == 0 ? ERunOutcome::kCompleted
                                                           : ERunOutcome::kFailed;
    } catch (...) {
        // The user's confirmed abort, a stop, or a platform failure such as a write error.
        eOutcome = ERunOutcome::kAborted;
    }
    ui.SetStatusLine(GetOutcomeText(eOutcome));
    return eOutcome;
}

}  // namespace corvane
