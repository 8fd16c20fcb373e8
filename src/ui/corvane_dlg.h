#pragma once

#include <functional>
#include <memory>
#include <string>

#include <QPointer>

#include "ui/form_dialog.h"
#include "ui/window_run_ui.h"

class QAction;
class QKeyEvent;
class QMenuBar;

namespace corvane {

class CDXCCTable;
class CReviewDlg;
class CRunControl;
class CWindowCommands;
class CWindowSettings;
class IProfileStore;

// The main window (dialog 102) under its menu bar: the two paths with their indicators, the
// Multiline Separator and the eight override policies, Autofill, Reset Login Info, the message
// line (1025) and the status line (1003), with a progress bar (1030) and a Stop button (1031)
// under it. The settings a user changes rarely are in the Settings dialog (Tools menu).
// The window opens as large as its form and its controls need, or at the size and place it had
// when it was last closed, and can be made larger: the path fields and the lines take the
// width, the buttons at the foot keep to the lower right corner.
// With "Review changes before writing" (1042) a run proposes its changes in the review window
// and writes only on Write; after a run the message line summarises the changes written and
// "Show changes..." (1043) lists them. The selection line (1044) says which QSOs the runs fill
// (Tools, Select QSOs...).
//
// The window lays out the form and keeps the path fields, the lines and the progress bar; its
// parts have a class each: the settings and selectors (CWindowSettings), the runs and their
// ends (CRunControl, which asks the run's questions through CWindowRunUi and CRunQuestions)
// and the other commands (CWindowCommands).
//
// A run executes on a worker thread, so the window keeps painting; while it runs, everything
// that could start or change a run is disabled. Closing the window during a run first asks to
// stop it.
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

    bool IsRunning() const;
    // The window's side of a run, for driving it through the interface.
    CWindowRunUi& GetRunUi();
    QMenuBar* GetMenuBar() const;
    QAction* GetAboutAction() const;
    QAction* GetSettingsAction() const;
    QAction* GetSelectQsosAction() const;
    QAction* GetClearSavedAnswersAction() const;
    // The review window of the review that just ran, or of the changes written; null when none
    // is open.
    CReviewDlg* GetReviewWindow() const;

    // A path field's text as the file system names it, a leading "~/" taken as the home folder.
    std::string GetPath(int nId) const;
    // The input's and the output's indicators for the files as they are now.
    void UpdatePathIndicators();
    // During a run, everything that could start or change a run is disabled and Stop has the
    // focus; after it, the focus goes back where it was.
    void ShowRunning(bool bRunning);

    // UI thread: what the run's calls come to.
    void ShowStatusLine(const QString& strText);
    void ShowLoginMessage(const QString& strText);
    // A message about the settings (a code page that cannot be used): cleared when the
    // settings are next changed.
    void ShowSettingsMessage(const QString& strText);
    // After the Settings dialog was closed with OK.
    void OnSettingsChanged();
    void ShowProgress(int64_t nDone, int64_t nTotal);

    // Exit and the close box: during a run, first asks to stop it.
    void reject() override;
    // The window's end: its size and place are kept for the next session.
    void done(int nResult) override;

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
    // Esc does not close the window: during a run it asks to stop the run, as Stop does.
    void keyPressEvent(QKeyEvent* pEvent) override;
    void resizeEvent(QResizeEvent* pEvent) override;

private:
    void OnInputPathChanged();
    void OnOutputPathChanged();
    // The user typed or chose another input or output path.
    void OnPathChosen();
    void OnBrowse(int nId);
    // The path field's text with a leading "~/" taken as the home folder.
    QString GetExpandedPath(int nId) const;
    // The folders of the two paths, for the file dialogs of later sessions.
    void StoreFolders();
    // Under the menu bar, at least as large as the controls need.
    void FitUnderMenuBar();
    // The controls placed for the window's size: those that take the width grow with it,
    // those right of them move with its right edge, the buttons at the foot with its corner.
    void LayOutForSize();
    void RestoreGeometry();
    void StartUpdateCheck();
    void OnUpdateNotice(const QString& strNotice);

    IProfileStore& m_profile;
    UpdateNoticeFunction m_fnGetNotice;
    std::unique_ptr<CWindowSettings> m_pSettings;
    std::unique_ptr<CRunControl> m_pRun;
    std::unique_ptr<CWindowCommands> m_pCommands;

    bool m_bLoginMessageShown = false;
    QString m_strSettingsMessage;
    bool m_bInputExists = false;
    QPointer<QWidget> m_pFocusBeforeRun;
    // The window's size and each control's place at that size, before any resizing.
    QSize m_sizeBase;
    QHash<QWidget*, QRect> m_mapBaseGeometry;
};

}  // namespace corvane
