#pragma once

#include <QElapsedTimer>
#include <QTimer>
#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "run/run_ui.h"
#include "ui/run_report.h"

namespace corvane {

class CCorvaneDlg;
class CRunQuestions;

// The main window as the run sees it. The run calls it on its worker thread; a question waits
// for its dialog's answer (CRunQuestions), texts and progress are shown in the order made.
// Called on the UI thread itself, each call is carried out directly.
//
// However fast the run goes, the window keeps up: texts and progress are gathered here and
// shown together, at most kShowsPerSecond times a second, by one posted call at a time, so the
// window's own events (Stop, painting) never wait behind a queue of the run's. A record's
// summary replaces the previous one not yet shown; the start and final statuses and every
// message are shown. Before each question, and when the run ends (Flush), everything gathered
// is shown at once.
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
//
// The login's questions say what happened in the dialog itself: why the last login failed
// when it was refused or got no answer, nothing of the kind on the first login with nothing
// stored (the service's refusal of an empty user ID is not news); a cancelled login says so on
// the message line.
class CWindowRunUi : public IRunUi {
public:
    static constexpr int kShowsPerSecond = 25;

    CWindowRunUi(CCorvaneDlg& dlg, CRunQuestions& questions);

    // UI thread, before a run's worker starts: forgets the remembered answers, the stop and
    // the last run's report.
    void BeginRun();
    // Any thread: the run ends after its current record, as aborted.
    void RequestStop();
    // UI thread: shows at once what the run said and the window has not shown yet.
    void Flush();
    // UI thread: what the run has shown so far (after Flush, all it said).
    const SRunReport& GetReport() const { return m_report; }
    SRunReport& GetReport() { return m_report; }
    // UI thread, before BeginRun: whether the next run's first message stays on the line until
    // a record is done (an Autofill's estimate), or every message shows at once (a Write).
    void SetHoldsGreeting(bool bHolds) { m_bHoldsGreeting = bHolds; }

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
    void SetRecordTotal(int64_t nTotal) override;
    void SetLookupsDone(int64_t nLookups) override;
    bool IsStopRequested() override;

private:
    // A text of the run not yet shown.
    struct SPendingText {
        bool m_bStatus = false;  // the status line, else the message line
        std::u16string m_strText;
    };

    bool IsUiThread() const;
    // Runs fn on the UI thread and waits for it; directly when already there. Everything the
    // run said before is shown first.
    template <class TFunction>
    void AskOnUi(TFunction&& fn);
    // Gathers a text, then has it shown (at once on the UI thread).
    void AddText(bool bStatus, const std::u16string& strText);
    // Worker: one posted call to show what was gathered, unless one is on its way. Called with
    // m_mutexPending held.
    void RequestShow();
    // UI thread, the posted call: shows now, or when the interval since the last showing ends.
    void OnShowRequested();
    // The credentials question of the main service, or of the fallback (pSiteLabel).
    bool AskLogin(const std::u16string* pSiteLabel);
    void ShowMessage(const QString& strText);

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

    // What the run said and the window has not shown yet.
    std::mutex m_mutexPending;
    std::vector<SPendingText> m_vecPending;
    int64_t m_nPendingDone = -1;  // -1: no progress to show
    int64_t m_nPendingTotal = 0;
    int64_t m_nPendingLookups = 0;
    // The run's progress as last told, shown or not: a question names its record's place.
    int64_t m_nRunDone = 0;
    int64_t m_nRunTotal = 0;
    bool m_bShowRequested = false;
    QTimer m_showTimer;
    QElapsedTimer m_sinceShown;

    // The run's last message line text (the login's reason before a credentials question);
    // the run's thread only.
    std::u16string m_strLastMessage;
    // UI thread.
    SRunReport m_report;
    QString m_strMessageBefore;  // the message line before the run's last message
    // UI thread. The run's first message (its estimate) stays on the line until the run says
    // more: a message before the first record is done (the service's greeting at login) is kept
    // for Details only, shown only if a login question or the run's end follows it.
    bool m_bHoldsGreeting = true;
    bool m_bFirstMessageShown = false;
    bool m_bRecordDone = false;
    QString m_strHeld;
    // Shows the message held back, if any.
    void ShowHeldMessage();

    // Field name -> remembered answer (Replace or Leave as is); used by the run's thread only.
    std::map<std::u16string, int> m_mapRemembered;
};

}  // namespace corvane
