/*
 * Builds the main window's menus and carries out the commands behind them, passing Open review
 * plan and Check log on to the run control. About, Settings and Select QSOs first claim the right
 * to open a window with BeginOwnModal and give it back with EndOwnModal, so that they never meet a
 * question from the run. The commands that touch what a run uses also refuse while one is running.
 * The typed selection lives here for the session, while the run control gets the selection it
 * stands for.
 */
#include "ui/window_commands.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <chrono>

#include "adif/text.h"
#include "cache/answer_cache.h"
#include "callbook/credentials.h"
#include "ui/about_dlg.h"
#include "ui/control_ids.h"
#include "ui/corvane_dlg.h"
#include "ui/dialog_erase_warning.h"
#include "ui/qt_text.h"
#include "ui/review_dlg.h"
#include "ui/run_control.h"
#include "ui/settings_dlg.h"

namespace corvane {

namespace {

QString CountText(int64_t nCount) {
    return ToQString(CountToText(nCount));
}

}  // namespace

CWindowCommands::CWindowCommands(CCorvaneDlg& dlg, CRunControl& run, IProfileStore& profile,
                                 const CDXCCTable& dxccTable)
    : m_dlg(dlg), m_run(run), m_profile(profile), m_dxccTable(dxccTable) {}

// Must run before SetEnabled, which uses the action pointers without testing them; they are null
// until then.
void CWindowCommands::CreateActions() {
    m_pMenuBar = new QMenuBar(&m_dlg);
    m_pMenuBar->setObjectName(QStringLiteral("menu"));
    QMenu* pFile = m_pMenuBar->addMenu(QObject::tr("&File"));
    m_pOpenPlanAction =
        pFile->addAction(QObject::tr("&Open review plan..."), &m_dlg, [this] { m_run.OpenPlan(); });
    pFile->addSeparator();
    // Exit is not kept in a member, so SetEnabled leaves it usable during a run.
    pFile->addAction(QObject::tr("E&xit"), &m_dlg, [this] { m_dlg.reject(); });

    QMenu* pTools = m_pMenuBar->addMenu(QObject::tr("&Tools"));
    m_pSelectAction =
        pTools->addAction(QObject::tr("Select &QSOs..."), &m_dlg, [this] { SelectQsos(); });
    m_pCheckLogAction =
        pTools->addAction(QObject::tr("Check &log..."), &m_dlg, [this] { m_run.CheckLog(); });
    m_pSettingsAction =
        pTools->addAction(QObject::tr("&Settings..."), &m_dlg, [this] { ShowSettings(); });
    // Gives the platform's usual key for preferences, where it has one.
    m_pSettingsAction->setShortcut(QKeySequence::Preferences);
    m_pClearSavedAction = pTools->addAction(QObject::tr("&Clear saved answers..."), &m_dlg,
                                            [this] { ClearSavedAnswers(); });

    QMenu* pHelp = m_pMenuBar->addMenu(QObject::tr("&Help"));
    m_pAboutAction =
        pHelp->addAction(QObject::tr("&About Corvane..."), &m_dlg, [this] { ShowAboutBox(); });

    // With ActionsContextMenu, Qt builds the context menu from the window's own actions, so each
    // action has to be added to the window as well as to its menu. Exit is left out and appears in
    // the File menu alone.
    for (QAction* pAction : {m_pOpenPlanAction, m_pSelectAction, m_pCheckLogAction,
                             m_pSettingsAction, m_pClearSavedAction, m_pAboutAction})
        m_dlg.addAction(pAction);
    m_dlg.SetControlText(ids::main_window::kSelectionLine, DescribeSelection(m_selection));
    m_dlg.setContextMenuPolicy(Qt::ActionsContextMenu);
}

// The run is not tested, so this box can open while one works. It does nothing if a question or
// another of the window's dialogs is already up.
void CWindowCommands::ShowAboutBox() {
    if (!m_run.GetRunUi().BeginOwnModal())
        return;
    CAboutDlg dialog(&m_dlg);
    dialog.DoModal();
    m_run.GetRunUi().EndOwnModal();
}

void CWindowCommands::ShowSettings() {
    // BeginOwnModal is tested last: once it returns true, EndOwnModal has to follow, so no later
    // condition may leave the method.
    if (m_run.IsRunning() || !m_run.GetRunUi().BeginOwnModal())
        return;
    CSettingsDlg dialog(m_profile, &m_dlg);
    const bool bChanged = dialog.DoModal() == kIdOk;
    // The claim is given back before the window reacts to the new settings, so the reaction does
    // not run with the gate closed.
    m_run.GetRunUi().EndOwnModal();
    if (bChanged)
        m_dlg.OnSettingsChanged();
}

void CWindowCommands::SelectQsos() {
    if (m_run.IsRunning() || !m_run.GetRunUi().BeginOwnModal())
        return;
    CSelectQsosDlg dialog(m_selection, &m_dlg);
    const bool bChosen = dialog.DoModal() == kIdOk;
    m_run.GetRunUi().EndOwnModal();
    if (!bChosen)
        return;
    // The texts and the parsed selection come from the same OK and are replaced together, which
    // keeps the selection line in step with what the next run fills. Cancel leaves both as they
    // were.
    m_selection = dialog.GetTexts();
    m_run.SetSelection(dialog.GetSelection());
    m_dlg.SetControlText(ids::main_window::kSelectionLine, DescribeSelection(m_selection));
}

void CWindowCommands::ClearSavedAnswers() {
    if (m_run.IsRunning())
        return;
    CAnswerCache cache;
    const std::string u8Path = CAnswerCache::GetDefaultPath();
    const int64_t nNow = std::chrono::duration_cast<std::chrono::seconds>(
                             std::chrono::system_clock::now().time_since_epoch())
                             .count();
    SAnswerCacheStats stats;
    // The order matters: an empty path is never opened, and the counts are read only from a cache
    // that did open. The empty path has its own wording because no cache call has been made that
    // could explain it.
    if (u8Path.empty() || cache.Open(u8Path, nNow) != 0 || cache.GetStats(stats) != 0) {
        m_dlg.ShowLoginMessage(QStringLiteral("The saved answers cannot be cleared: %1.")
                                   .arg(u8Path.empty()
                                            ? QStringLiteral("no cache folder")
                                            : QString::fromStdString(cache.GetLastError())));
        return;
    }
    if (stats.m_nEntries == 0) {
        m_dlg.ShowLoginMessage(QObject::tr("There are no saved answers to clear."));
        return;
    }
    const QString strQuestion =
        QObject::tr(
            "Clear the %1 saved answers? The next runs ask the services again for "
            "every call.")
            .arg(CountText(stats.m_nEntries));
    // No is the default button, so pressing Enter does not clear anything.
    if (QMessageBox::question(&m_dlg, QObject::tr("Clear saved answers"), strQuestion,
                              QMessageBox::Yes | QMessageBox::No,
                              QMessageBox::No) != QMessageBox::Yes)
        return;
    if (cache.Clear() != 0) {
        m_dlg.ShowLoginMessage(QStringLiteral("The saved answers cannot be cleared: %1.")
                                   .arg(QString::fromStdString(cache.GetLastError())));
        return;
    }
    // The counts were read before Clear, so they tell what was removed.
    m_dlg.ShowLoginMessage(QObject::tr("Saved answers cleared: %1 (%2 found, %3 not found).")
                               .arg(CountText(stats.m_nEntries), CountText(stats.m_nFound),
                                    CountText(stats.m_nNotFound)));
}

void CWindowCommands::ResetLoginInfo() {
    if (m_run.IsRunning())
        return;
    CDialogEraseWarning dialog(&m_dlg);
    // Any other way of leaving the dialog keeps the stored logins.
    if (dialog.DoModal() != ids::erase_warning::kEraseInfo)
        return;
    std::u16string strReason;
    // The fallback's login is tried only after the first erase succeeded, so strReason belongs to
    // the call that failed.
    if (EraseCredentials(m_profile, strReason) != 0 ||
        EraseFallbackCredentials(m_profile, strReason) != 0) {
        m_dlg.ShowLoginMessage(
            QObject::tr("Login info not erased: %1.").arg(QString::fromStdU16String(strReason)));
        return;
    }
    m_dlg.ShowLoginMessage(
        QObject::tr("Login info erased: the next run asks for the call and password."));
}

// The dialog lives on ShowChanges' stack; the QPointer turns null by itself when it is destroyed.
CReviewDlg* CWindowCommands::GetChangesWindow() const {
    return m_pChangesDlg;
}

void CWindowCommands::ShowChanges() {
    // Without written changes there is nothing to dereference below, so this test must come first.
    if (!m_run.GetWrittenChanges() || m_run.IsRunning())
        return;
    CReviewDlg dialog(*m_run.GetWrittenChanges(), m_dxccTable, true, &m_dlg);
    dialog.SetGuardedPaths({{"input log", m_dlg.GetPath(ids::main_window::kInputPath)},
                            {"output log", m_dlg.GetPath(ids::main_window::kOutputPath)}});
    // Set before exec, which returns only when the window closes; set later, GetChangesWindow
    // would give null while it is open.
    m_pChangesDlg = &dialog;
    dialog.exec();
}

// About is not switched here, since it changes nothing a run uses.
void CWindowCommands::SetEnabled(bool bEnabled) {
    m_dlg.GetControl(ids::main_window::kResetLoginInfo)->setEnabled(bEnabled);
    m_pSettingsAction->setEnabled(bEnabled);
    m_pSelectAction->setEnabled(bEnabled);
    m_pClearSavedAction->setEnabled(bEnabled);
    m_pOpenPlanAction->setEnabled(bEnabled);
    m_pCheckLogAction->setEnabled(bEnabled);
}

}  // namespace corvane
