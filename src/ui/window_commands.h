#pragma once

#include <QPointer>

#include "ui/select_qsos_dlg.h"

class QAction;
class QMenuBar;

namespace corvane {

class CCorvaneDlg;
class CDXCCTable;
class CReviewDlg;
class CRunControl;
class IProfileStore;

// The main window's commands besides the run: its menu bar (File: Exit; Tools: Select QSOs...,
// Check log..., Settings..., Clear saved answers...; Help: About), Reset Login Info, and "Show
// changes..." for the changes the last run wrote. The Tools and Help commands are on the window's
// context menu as well. None of them acts during a run.
class CWindowCommands {
public:
    CWindowCommands(CCorvaneDlg& dlg, CRunControl& run, IProfileStore& profile,
                    const CDXCCTable& dxccTable);

    // The menu bar and the actions, added to the window.
    void CreateActions();
    QMenuBar* GetMenuBar() const { return m_pMenuBar; }
    QAction* GetAboutAction() const { return m_pAboutAction; }
    QAction* GetSettingsAction() const { return m_pSettingsAction; }
    QAction* GetSelectQsosAction() const { return m_pSelectAction; }
    QAction* GetClearSavedAnswersAction() const { return m_pClearSavedAction; }
    // "Check log...": the input log's values checked, the fixes proposed in the review window.
    QAction* GetCheckLogAction() const { return m_pCheckLogAction; }
    // "Open review plan...": a review saved as a plan, continued in the review window.
    QAction* GetOpenPlanAction() const { return m_pOpenPlanAction; }
    // The window of "Show changes..." while it is open, else null.
    CReviewDlg* GetChangesWindow() const;

    void ShowAboutBox();
    void ShowSettings();
    // The QSOs the window's runs fill, chosen for the rest of the session and shown on the
    // window's selection line.
    void SelectQsos();
    // Asks first, then empties the saved answers and says what it cleared on the message line.
    void ClearSavedAnswers();
    // Erases the stored logins of the service and of the fallback, when confirmed, and says so.
    void ResetLoginInfo();
    // The changes the last run wrote, read-only.
    void ShowChanges();

    // During a run the commands that change what a run uses cannot be used.
    void SetEnabled(bool bEnabled);

private:
    CCorvaneDlg& m_dlg;
    CRunControl& m_run;
    IProfileStore& m_profile;
    const CDXCCTable& m_dxccTable;
    QMenuBar* m_pMenuBar = nullptr;
    QAction* m_pAboutAction = nullptr;
    QAction* m_pSettingsAction = nullptr;
    QAction* m_pSelectAction = nullptr;
    QAction* m_pClearSavedAction = nullptr;
    QAction* m_pCheckLogAction = nullptr;
    QAction* m_pOpenPlanAction = nullptr;
    QPointer<CReviewDlg> m_pChangesDlg;
    SQsoSelection m_selection;
};

}  // namespace corvane
