#pragma once

#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>

#include "run/run_ui.h"

namespace corvane {

class CCorvaneDlg;
class CRunQuestions;

// The main window as the run sees it. The run calls it on its worker thread; every call is
// carried out on the UI thread in the order made. Texts and progress are posted to the window
// and the run goes on; a question waits for its dialog's answer (CRunQuestions). Called on the UI
// thread itself, each call is carried out directly.
//
// Questions and the window's own modal dialogs (Stop, closing during a run, About) never
// stack: while one of the window's dialogs is open the run's next question waits, and while a
// question is on its way the window opens none of its own.
//
// "Do the same for the rest of this run" in the replacement dialog is remembered here, per
// field name, until the next run begins.
//
// The window's Stop question holds the run as a question of the run itself would: while it is
// open the run waits at its next record boundary (IsStopRequested) for the answer.
class CWindowRunUi : public IRunUi {
public:
    CWindowRunUi(CCorvaneDlg& dlg, CRunQuestions& questions);

    // UI thread, before a run's worker starts: forgets the remembered answers and the stop.
    void BeginRun();
    // Any thread: the run ends after its current record, as aborted.
    void RequestStop();

    // UI thread. False when a question of the run is on its way; the caller then opens
    // nothing. After true, EndOwnModal must follow when the dialog has closed. With bHoldsRun
    // the run waits at its next record boundary until EndOwnModal.
    bool BeginOwnModal(bool bHoldsRun = false);
    void EndOwnModal();

    void SetStatusLine(const std::u16string& strText) override;
    bool AskOverwrite(const std::u16string& strMessage) override;
    void SetMessageLine(const std::u16string& strText) override;
    bool AskCredentials() override;
    bool AskFallbackCredentials(const std::u16string& strSiteLabel) override;
    int ShowReplacement(const std::u16string& strSummary, const std::u16string& strField,
                        const std::u16string& strLogged,
                        const std::u16string& strSiteValue) override;
    int ConfirmAbort() override;
    void SetProgress(int64_t nDone, int64_t nTotal) override;
    bool IsStopRequested() override;

private:
    bool IsUiThread() const;
    // Runs fn on the UI thread and waits for it; directly when already there.
    template <class TFunction>
    void AskOnUi(TFunction&& fn);
    template <class TFunction>
    void PostToUi(TFunction&& fn);

    CCorvaneDlg& m_dlg;
    CRunQuestions& m_questions;
    std::atomic<bool> m_bStopRequested{false};

    // One question at a time, whichever thread of the run asks.
    std::mutex m_mutexQuestion;
    std::mutex m_mutexGate;
    std::condition_variable m_cvGate;
    bool m_bQuestionPending = false;
    bool m_bOwnModalOpen = false;
    bool m_bRunHeld = false;

    // Field name -> remembered answer (Replace or Leave as is); used by the run's thread only.
    std::map<std::u16string, int> m_mapRemembered;
};

}  // namespace corvane
