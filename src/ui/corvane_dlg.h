#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include <QPointer>

#include "run/autofill.h"
#include "ui/form_dialog.h"
#include "ui/window_run_ui.h"

class QAction;
class QComboBox;

namespace corvane {

class CDXCCTable;
class CDialogAbort;
class CChangePlan;
class CDialogFieldReplace;
class CReviewDlg;
class IProfileStore;

// The main window (dialog 102): the two paths with their indicators, the Multiline Separator
// and the eight override policies, Autofill, Reset Login Info, the message line (1025) and the
// status line (1003), with a progress bar (1030) and a Stop button (1031) under it.
// With "Review changes before writing" (1040) a run proposes its changes in the review window
// and writes only on Write; after a run the message line summarises the changes written and
// "Show changes..." (1041) lists them.
//
// A run executes on a worker thread, so the window keeps painting; while it runs, everything
// that could start or change a run is disabled, and every question it asks is shown modally
// here while it waits (CWindowRunUi). Closing the window during a run first asks to stop it.
class CCorvaneDlg : public CFormDialog {
    Q_OBJECT

public:
    // The notice of the version check, computed off the UI thread; empty for none.
    using UpdateNoticeFunction = std::function<std::u16string()>;

    CCorvaneDlg(IProfileStore& profile, const CDXCCTable& dxccTable, QWidget* pParent = nullptr);
    ~CCorvaneDlg() override;

    // Set before the window opens; the window opens at once and shows the notice when it
    // arrives. Without one, no check is made.
    void SetUpdateNoticeFunction(UpdateNoticeFunction fnGetNotice);

    // The selectors' indexes as last chosen or loaded: Multiline, Grid, State, County, DXCC,
    // CQ, QTH, Name, LatLong.
    const CSelectorSettings& GetSettings() const { return m_settings; }
    bool IsRunning() const { return m_bRunning; }
    // The window's side of a run, for driving it through the interface.
    CWindowRunUi& GetRunUi() { return m_runUi; }
    QAction* GetAboutAction() const { return m_pAboutAction; }
    // The review window of the review that just ran, or of the changes written; null when none
    // is open.
    CReviewDlg* GetReviewWindow() const;
    // "Clear saved answers" on the window's context menu.
    QAction* GetClearSavedAnswersAction() const { return m_pClearSavedAction; }

    void LoadSettings();
    void OnAutofill();
    void OnResetLoginInfo();
    void OnStop();
    void ShowAboutBox();
    // "Show changes...": the changes the last run wrote, read-only.
    void OnShowChanges();
    // Empties the saved answers and says so on the message line.
    void OnClearSavedAnswers();

    // UI thread: what the run's calls come to.
    void ShowStatusLine(const QString& strText);
    void ShowLoginMessage(const QString& strText);
    void ShowProgress(int64_t nDone, int64_t nTotal);
    bool RunOverwriteDialog(const std::u16string& strMessage);
    bool RunCredentialsDialog();
    bool RunFallbackCredentialsDialog(const std::u16string& strSiteLabel);
    int RunReplacementDialog(const std::u16string& strSummary, const std::u16string& strField,
                             const std::u16string& strLogged, const std::u16string& strSiteValue,
                             bool& bDoSame);
    int RunAbortDialog();

    // Exit, Esc and the close box: during a run, first asks to stop it.
    void reject() override;

signals:
    // Each text the status line is given, in order.
    void StatusLineChanged(const QString& strText);
    // After a run's final status is shown and the window is ready for the next run.
    void RunFinished();
    // After the version check's answer was handled.
    void UpdateNoticeHandled();

protected:
    void OnInitDialog() override;
    void OnButtonClicked(int nId) override;

private:
    void OnInputPathChanged();
    void OnOutputPathChanged();
    void OnBrowse(int nId);
    void OnSelectorChanged(int nSelector);
    // The Fallback selector's choice as the setting keeps it: empty for None.
    void LoadFallbackChoice();
    void StoreFallbackChoice();
    // The check box stores CacheDays: the days last in use when ticked, 0 when not.
    void OnUseSavedAnswersChanged();
    void OnUpdateNotice(const QString& strNotice);
    void OnRunFinished();
    // After a completed run: the summary and the changes to show; after a review: its window.
    void OnChangesKnown();
    // Write in the review window: the plan's decisions written on the worker thread.
    void StartWrite();
    void StartWorker(std::function<void()> fnWork);
    void SetRunning(bool bRunning);
    // Asks "Confirm Abort" for the window itself (Stop or closing), holding the run meanwhile;
    // Abort asks the run to stop. 1 Abort, 2 Continue, 0 when
    // nothing was asked (a question of the run is on its way) or the run ended meanwhile.
    int AskStopRun();
    std::string GetPath(int nId) const;

    IProfileStore& m_profile;
    const CDXCCTable& m_dxccTable;
    CWindowRunUi m_runUi;
    CSelectorSettings m_settings;
    UpdateNoticeFunction m_fnGetNotice;

    bool m_bOverwrite = false;
    bool m_bRunning = false;
    bool m_bCloseAfterRun = false;
    bool m_bClosing = false;
    bool m_bLoginMessageShown = false;
    bool m_bInputExists = false;
    std::thread m_runThread;
    CDialogAbort* m_pStopDialog = nullptr;
    // One replacement dialog for a run: a question asked again after Abort, Continue keeps
    // what the user ticked.
    std::unique_ptr<CDialogFieldReplace> m_pReplaceDialog;
    QPointer<QWidget> m_pFocusBeforeRun;
    QAction* m_pAboutAction = nullptr;

    // What the worker ran last, its outcome and its changes (a review's plan, or the changes a
    // run or a Write made); set by the worker before it hands back.
    enum class EWork { kRun, kReview, kWrite };
    EWork m_eWork = EWork::kRun;
    ERunOutcome m_eOutcome = ERunOutcome::kFailed;
    std::shared_ptr<CChangePlan> m_pPlan;
    std::shared_ptr<CChangePlan> m_pWritten;  // the changes of the last completed run
    std::string m_u8PlanInput;
    std::string m_u8PlanOutput;
    QPointer<CReviewDlg> m_pReviewDlg;
    QAction* m_pClearSavedAction = nullptr;
    int m_nSavedAnswerDays = 0;  // what the check box stores when ticked
};

}  // namespace corvane
