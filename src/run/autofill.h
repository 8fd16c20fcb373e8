#pragma once

#include <array>
#include <string>

#include "callbook/profile_store.h"
#include "run/autofill_options.h"
#include "run/run_ui.h"

namespace corvane {

enum class ERunOutcome { kCompleted, kFailed, kAborted };

// The final status text of an outcome.
std::u16string GetOutcomeText(ERunOutcome eOutcome);

// The nine selectors in settings order: Multiline, Grid, State, County, DXCC, CQ, QTH, Name,
// LatLong. Index values as the settings store keeps them.
struct CSelectorSettings {
    static constexpr int kCount = 9;
    static const std::array<const char16_t*, kCount> kEntryNames;

    std::array<int, kCount> m_anIndex{};  // all 0: "CRLF" and "No" everywhere

    // Reads the nine entries (default 0) from section "Corvane".
    void Load(IProfileStore& profile);
    // Writes the nine entries, in order, to section "Corvane".
    void Store(IProfileStore& profile) const;
};

// The item text a selector shows for a stored index; empty for an index outside 0..2.
std::u16string GetMultilineText(int nIndex);
std::u16string GetPolicyText(int nIndex);

// Fills the options' texts from the selectors' texts as the window gathers them, and derives
// the separator.
void GatherOptions(const CSelectorSettings& settings, CAutofillOptions& options);

// The Autofill command without its window: "Running...", the run inside a catch-all, then the
// final status text. The caller stores the selector settings before.
ERunOutcome RunAutofill(CAutofillOptions& options, const std::string& strInputPath,
                        const std::string& strOutputPath, IRunUi& ui);

}  // namespace corvane
