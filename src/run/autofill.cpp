#include "run/autofill.h"

#include <exception>

#include "adif/file_exception.h"
#include "adif/text.h"
#include "run/autofill_run.h"
#include "run/run_estimate.h"

namespace corvane {

std::u16string GetOutcomeText(ERunOutcome eOutcome) {
    switch (eOutcome) {
        case ERunOutcome::kCompleted:
        case ERunOutcome::kCompletedWithFailures:
            return kStatusCompleted;
        case ERunOutcome::kFailed:
            return kStatusFailed;
        case ERunOutcome::kAborted:
            break;
    }
    return kStatusAborted;
}

namespace {

// The estimate's line on the message line; nothing when the input cannot be read, which the run
// then says.
void ShowEstimate(const CRunOptions& options, const std::string& u8InputPath, IRunUi& ui,
                  IProfileStore& profile) {
    SRunEstimate estimate;
    std::u16string strError;
    if (EstimateRun(u8InputPath, options, options.m_selection, profile, estimate, strError) == 0)
        ui.SetMessageLine(FormatEstimate(estimate, GetMaxLookups(options, profile)));
}

}  // namespace

ERunOutcome RunAutofill(const CRunOptions& options, const std::string& u8InputPath,
                        const std::string& u8OutputPath, IRunUi& ui, IProfileStore& profile) {
    // A previous run's message would otherwise read as this run's reason.
    ui.SetMessageLine(u"");
    ui.SetStatusLine(kStatusRunning);
    ERunOutcome eOutcome = ERunOutcome::kFailed;
    try {
        if (options.m_bShowEstimate)
            ShowEstimate(options, u8InputPath, ui, profile);
        CAutofillRun run(options, ui, profile);
        const int nResult = run.Run(u8InputPath, u8OutputPath);
        eOutcome = nResult == 0    ? ERunOutcome::kCompleted
                   : nResult == -2 ? ERunOutcome::kCompletedWithFailures
                                   : ERunOutcome::kFailed;
    } catch (const CRunAbort&) {
        // The user's confirmed abort or a stop.
        eOutcome = ERunOutcome::kAborted;
    } catch (const CFileException& e) {
        // A platform failure such as a write error: the run ends as aborted, with its reason.
        eOutcome = ERunOutcome::kAborted;
        std::string u8Reason = e.GetReason();
        if (!u8Reason.empty() && u8Reason[0] >= 'a' && u8Reason[0] <= 'z')
            u8Reason[0] = static_cast<char>(u8Reason[0] - 'a' + 'A');
        ui.SetMessageLine(FromUtf8(u8Reason + "."));
    } catch (const std::exception& e) {
        eOutcome = ERunOutcome::kAborted;
        ui.SetMessageLine(u"The run stopped: " + FromUtf8(e.what()));
    } catch (...) {
        eOutcome = ERunOutcome::kAborted;
    }
    ui.SetStatusLine(GetOutcomeText(eOutcome));
    return eOutcome;
}

}  // namespace corvane
