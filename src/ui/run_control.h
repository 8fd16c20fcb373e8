#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "run/autofill.h"
#include "ui/run_questions.h"
#include "ui/window_run_ui.h"

class QLabel;
class QShortcut;

namespace corvane {

class CChangePlan;
class CCorvaneDlg;
class CDialogAbort;
class CDXCCTable;
class CReviewDlg;
class CWindowSettings;
class IProfileStore;

// The main window's runs. Autofill starts a run of the path fields' files, or with "Review
// changes before writing" a review, whose window's Write then writes the decisions; each on a
// worker thread, so the window keeps painting. Stop and closing the window during a run ask
// "Confirm Abort" first. At the end of a run the window is ready again; a completed run's
// changes are summarised on the message line and kept for "Show changes...", a completed
// review opens the review window. Each run fills the QSOs of the selection it was given and,
// before it asks anything, shows on the message line what it would ask. After any run, "Details..."
// beside the message line opens its summary: the status, the counts, the changes and every message
// the run gave.
class CRunControl : public QObject {
    Q_OBJECT

public:
    CRunControl(CCorvaneDlg& dlg, CWindowSettings& settings, IProfileStore& profile,
                const CDXCCTable& dxccTable);
    ~CRunControl() override;

    // Autofill: the settings stored, then the run (or the review) started; nothing while a run
    // goes on.
    void StartAutofill();
    // Stop: during a run, asks whether to stop it.
    void OnStop();
    // A review saved as a plan, continued: asks for the plan file and opens the review window
    // on it, for the input and output in the path fields; nothing while a run goes on.
    void OpenPlan();
    // Tools > Check log...: the input in the path field checked on the worker thread, in the
    // encoding of the settings; the counts on the message line, and the fixes proposed, each to
    // decide, in the review window, whose Write writes them to the output in the path field.
    // Nothing while a run goes on.
    void CheckLog();
    // Closing the window during a run: asks to stop it first. True when the window may close
    // now; after Abort the run ends after its current record, asking nothing more, and then
    // closes the window. A run past its last record is not asked about: the window closes
    // when it has ended.
    bool AskBeforeClose();
    // The window is going away: the run is asked to stop and served, every further question
    // answered the way that ends it soonest, until it has ended. Called by the window's
    // destructor while the window is still whole.
    void EndBeforeClose();

    bool IsRunning() const { return m_bRunning; }
    // The QSOs the next runs fill; the others are copied unchanged and never looked up.
    void SetSelection(const CRecordSelection& selection) { m_selection = selection; }
    CWindowRunUi& GetRunUi() { return m_runUi; }
    // The review window of the review that just ran; null when none is open.
    CReviewDlg* GetReviewWindow() const;
    // The changes of the last completed run or Write; null before one.
    const std::shared_ptr<CChangePlan>& GetWrittenChanges() const { return m_pWritten; }
    // "Details...": the last run's summary, in a window of its own.
    void ShowSummary();

signals:
    // After a run's final status is shown and the window is ready for the next run.
    void RunFinished();

private:
    void StartWorker(std::function<void()> fnWork);
    // Write in the review window: the plan's decisions written on the worker thread.
    void StartWrite();
    void OnWorkerDone();
    // After a completed run: the summary and the changes to show; after a review: its window.
    // After a Write that wrote nothing, the review window again with its decisions.
    void OnChangesKnown();
    // The review window of m_pPlan; its Write writes to the paths of the plan.
    void OpenReviewWindow();
    void CloseReviewWindow();
    void SetRunning(bool bRunning);
    // Asks "Confirm Abort" for the window itself (Stop or closing), holding the run meanwhile;
    // Abort asks the run to stop. 1 Abort, 2 Continue, 0 when nothing was asked (a question
    // of the run is on its way) or the run ended meanwhile.
    int AskStopRun();

    CCorvaneDlg& m_dlg;
    CWindowSettings& m_settings;
    IProfileStore& m_profile;
    const CDXCCTable& m_dxccTable;
    CRunQuestions m_questions;
    CWindowRunUi m_runUi;

    bool m_bRunning = false;
    bool m_bCloseAfterRun = false;
    bool m_bClosing = false;
    std::thread m_runThread;
    std::atomic<bool> m_bWorkerDone{false};  // the run's work has returned
    QElapsedTimer m_runClock;
    CDialogAbort* m_pStopDialog = nullptr;
    QShortcut* m_pDetailsShortcut = nullptr;
    QLabel* m_pDetailsLink = nullptr;
    CRecordSelection m_selection;

    // What the worker ran last, its outcome and its changes (a review's plan, or the changes a
    // run or a Write made); set by the worker before it hands back.
    enum class EWork { kRun, kReview, kWrite, kCheck };
    EWork m_eWork = EWork::kRun;
    ERunOutcome m_eOutcome = ERunOutcome::kFailed;
    std::shared_ptr<CChangePlan> m_pPlan;
    std::shared_ptr<CChangePlan> m_pWritten;  // the changes of the last completed run
    std::string m_u8PlanInput;
    std::string m_u8PlanOutput;
    QPointer<CReviewDlg> m_pReviewDlg;
    // A Write whose "File Exists" question was answered Cancel, and the status line before it.
    bool m_bOverwriteRefused = false;
    QString m_strStatusBeforeWrite;
};

}  // namespace corvane
