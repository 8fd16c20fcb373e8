#include "run/autofill.h"

#include <exception>
#include <memory>

#include "adif/file_exception.h"
#include "adif/text.h"
#include "run/autofill_run.h"
#include "run/run_estimate.h"
#include "run/run_files.h"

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
// then says. The run takes the estimate's pass over the input, when it made one.
void ShowEstimate(const CRunOptions& options, const std::string& u8InputPath, IRunUi& ui,
                  IProfileStore& profile, SRunEstimate& estimate) {
    std::u16string strError;
    if (EstimateRun(u8InputPath, options, options.m_selection, profile, estimate, strError) == 0)
        ui.SetMessageLine(FormatEstimate(estimate, GetMaxLookups(options, profile)));
    else
        estimate.m_bScanned = false;
}

}  // namespace

ERunOutcome RunAutofill(const CRunOptions& options, const std::string& u8InputPath,
                        const std::string& u8OutputPath, IRunUi& ui, IProfileStore& profile) {
    // A previous run's message would otherwise read as this run's reason.
    ui.SetMessageLine(u"");
    ui.SetStatusLine(kStatusRunning);
    ERunOutcome eOutcome = ERunOutcome::kFailed;
    // Refused before anything is read: a pipe as the output would wait for a reader for good.
    if (CheckOutputPath(u8OutputPath, ui) != 0) {
        ui.SetStatusLine(GetOutcomeText(eOutcome));
        return eOutcome;
    }
    std::unique_ptr<CAutofillRun> pRun;
    std::u16string strReason;  // why a run that threw ended, for the message line
    try {
        SRunEstimate estimate;
        if (options.m_bShowEstimate)
            ShowEstimate(options, u8InputPath, ui, profile, estimate);
        pRun = std::make_unique<CAutofillRun>(options, ui, profile);
        if (estimate.m_bScanned)
            pRun->SetInputScan(estimate.m_scan);
        const int nResult = pRun->Run(u8InputPath, u8OutputPath);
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
        strReason = FromUtf8(u8Reason + ".");
    } catch (const std::exception& e) {
        eOutcome = ERunOutcome::kAborted;
        strReason = u"The run stopped: " + FromUtf8(e.what());
    } catch (...) {
        eOutcome = ERunOutcome::kAborted;
    }
    // A run that threw says why, then where the records written so far went.
    const std::u16string strNote =
        pRun && eOutcome == ERunOutcome::kAborted ? pRun->GetOutputNote() : std::u16string();
    if (!strReason.empty() || !strNote.empty())
        ui.SetMessageLine(strReason + (strReason.empty() || strNote.empty() ? u"" : u" ") +
                          strNote);
    ui.SetStatusLine(GetOutcomeText(eOutcome));
    return eOutcome;
}

}  // namespace corvane
