#pragma once

#include <QPointer>

class QAction;

namespace corvane {

class CCorvaneDlg;
class CDXCCTable;
class CReviewDlg;
class CRunControl;
class IProfileStore;

// The main window's commands besides the run: About and "Clear saved answers" on the window's
// context menu (Linux desktops give a program no system menu of its own to extend), Reset
// Login Info, and "Show changes..." for the changes the last run wrote. None of them acts
// during a run.
class CWindowCommands {
public:
    CWindowCommands(CCorvaneDlg& dlg, CRunControl& run, IProfileStore& profile,
                    const CDXCCTable& dxccTable);

    // The context menu's actions, added to the window.
    void CreateActions();
    QAction* GetAboutAction() const { return m_pAboutAction; }
    QAction* GetClearSavedAnswersAction() const { return m_pClearSavedAction; }
    // "Open review plan...": a review saved as a plan, continued in the review window.
    QAction* GetOpenPlanAction() const { return m_pOpenPlanAction; }
    // The window of "Show changes..." while it is open, else null.
    CReviewDlg* GetChangesWindow() const;

    void ShowAboutBox();
    // Empties the saved answers and says so on the message line.
    void ClearSavedAnswers();
    // Erases the stored logins of the service and of the fallback, when confirmed.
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
    QAction* m_pAboutAction = nullptr;
    QAction* m_pClearSavedAction = nullptr;
    QAction* m_pOpenPlanAction = nullptr;
    QPointer<CReviewDlg> m_pChangesDlg;
};

}  // namespace corvane
