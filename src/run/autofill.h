#pragma once

#include <string>

#include "callbook/profile_store.h"
#include "run/run_options.h"
#include "run/run_ui.h"

namespace corvane {

// Status texts of a run.
inline constexpr char16_t kStatusRunning[] = u"Running...";
inline constexpr char16_t kStatusCompleted[] = u"Autofill completed.";
inline constexpr char16_t kStatusFailed[] = u"Autofill failed.";
inline constexpr char16_t kStatusAborted[] = u"Autofill aborted.";

// kCompletedWithFailures: every record was written, but some lookups got no answer; its status
// text is that of kCompleted.
enum class ERunOutcome { kCompleted, kFailed, kAborted, kCompletedWithFailures };

// The final status text of an outcome.
std::u16string GetOutcomeText(ERunOutcome eOutcome);

// The Autofill command without its window: an empty message line and "Running...", the run
// inside a catch-all that shows the reason of a failure on the message line, then the final
// status text. The caller stores the selector settings before.
ERunOutcome RunAutofill(const CRunOptions& options, const std::string& u8InputPath,
                        const std::string& u8OutputPath, IRunUi& ui, IProfileStore& profile);

}  // namespace corvane
