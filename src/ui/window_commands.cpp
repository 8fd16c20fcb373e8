#include "ui/window_commands.h"

#include <QAction>
#include <chrono>

#include "cache/answer_cache.h"
#include "callbook/credentials.h"
#include "ui/about_dlg.h"
#include "ui/control_ids.h"
#include "ui/corvane_dlg.h"
#include "ui/dialog_erase_warning.h"
#include "ui/review_dlg.h"
#include "ui/run_control.h"

namespace corvane {

CWindowCommands::CWindowCommands(CCorvaneDlg& dlg, CRunControl& run, IProfileStore& profile,
                                 const CDXCCTable& dxccTable)
    : m_dlg(dlg), m_run(run), m_profile(profile), m_dxccTable(dxccTable) {}

void CWindowCommands::CreateActions() {
    m_pAboutAction = new QAction(QObject::tr("&About Corvane..."), &m_dlg);
    QObject::connect(m_pAboutAction, &QAction::triggered, &m_dlg, [this] { ShowAboutBox(); });
    m_dlg.addAction(m_pAboutAction);
    m_pClearSavedAction = new QAction(QObject::tr("Clear saved answers"), &m_dlg);
    QObject::connect(m_pClearSavedAction, &QAction::triggered, &m_dlg,
                     [this] { ClearSavedAnswers(); });
    m_dlg.addAction(m_pClearSavedAction);
    m_pOpenPlanAction = new QAction(QObject::tr("Open review plan..."), &m_dlg);
    QObject::connect(m_pOpenPlanAction, &QAction::triggered, &m_dlg, [this] { m_run.OpenPlan(); });
    m_dlg.addAction(m_pOpenPlanAction);
    m_dlg.setContextMenuPolicy(Qt::ActionsContextMenu);
}

void CWindowCommands::ShowAboutBox() {
    if (!m_run.GetRunUi().BeginOwnModal())
        return;
    CAboutDlg dialog(&m_dlg);
    dialog.DoModal();
    m_run.GetRunUi().EndOwnModal();
}

void CWindowCommands::ClearSavedAnswers() {
    if (m_run.IsRunning())
        return;
    CAnswerCache cache;
    const std::string u8Path = CAnswerCache::GetDefaultPath();
    const int64_t nNow = std::chrono::duration_cast<std::chrono::seconds>(
                             std::chrono::system_clock::now().time_since_epoch())
                             .count();
    if (u8Path.empty() || cache.Open(u8Path, nNow) != 0 || cache.Clear() != 0) {
        m_dlg.ShowLoginMessage(QStringLiteral("The saved answers cannot be cleared: %1.")
                                   .arg(u8Path.empty()
                                            ? QStringLiteral("no cache folder")
                                            : QString::fromStdString(cache.GetLastError())));
        return;
    }
    m_dlg.ShowLoginMessage(QObject::tr("Saved answers cleared."));
}

void CWindowCommands::ResetLoginInfo() {
    if (m_run.IsRunning())
        return;
    CDialogEraseWarning dialog(&m_dlg);
    if (dialog.DoModal() != ids::erase_warning::kEraseInfo)
        return;
    EraseCredentials(m_profile);
    EraseFallbackCredentials(m_profile);
}

CReviewDlg* CWindowCommands::GetChangesWindow() const {
    return m_pChangesDlg;
}

void CWindowCommands::ShowChanges() {
    if (!m_run.GetWrittenChanges() || m_run.IsRunning())
        return;
    CReviewDlg dialog(*m_run.GetWrittenChanges(), m_dxccTable, true, &m_dlg);
    dialog.SetGuardedPaths({{"input log", m_dlg.GetPath(ids::main_window::kInputPath)},
                            {"output log", m_dlg.GetPath(ids::main_window::kOutputPath)}});
    m_pChangesDlg = &dialog;
    dialog.exec();
}

void CWindowCommands::SetEnabled(bool bEnabled) {
    m_dlg.GetControl(ids::main_window::kResetLoginInfo)->setEnabled(bEnabled);
    m_pClearSavedAction->setEnabled(bEnabled);
    m_pOpenPlanAction->setEnabled(bEnabled);
}

}  // namespace corvane
