#include "ui/corvane_dlg.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <algorithm>
#include <chrono>
#include <limits>
#include <memory>

#include "adif/code_page.h"
#include "adif/dxcc_table.h"
#include "adif/file_encoding.h"
#include "adif/file_exception.h"
#include "adif/text.h"
#include "cache/answer_cache.h"
#include "callbook/credentials.h"
#include "callbook/profile_store.h"
#include "callbook/settings.h"
#include "corvane_version.h"
#include "review/apply_plan.h"
#include "review/review_run.h"
#include "run/autofill_run.h"
#include "run/run_files.h"
#include "ui/about_dlg.h"
#include "ui/control_ids.h"
#include "ui/dialog_abort.h"
#include "ui/dialog_erase_warning.h"
#include "ui/dialog_field_replace.h"
#include "ui/dialog_overwrite.h"
#include "ui/qrz_dialog.h"
#include "ui/qt_text.h"
#include "ui/review_dlg.h"

namespace corvane {

namespace {

using namespace ids::main_window;

static_assert(kSelectors.size() == CSelectorSettings::kCount &&
              kSelectors.size() == settings::kSelectors.size());

const QString kFileFilter = QStringLiteral("ADIF Files (*.adi);;Text Files (*.txt);;All Files (*)");

}  // namespace

CCorvaneDlg::CCorvaneDlg(IProfileStore& profile, const CDXCCTable& dxccTable, QWidget* pParent)
    : CFormDialog(kForm, pParent), m_profile(profile), m_dxccTable(dxccTable), m_runUi(*this) {
    setWindowIcon(GetAppIcon());
}

CCorvaneDlg::~CCorvaneDlg() {
    if (m_runThread.joinable()) {
        // The run may be waiting for the UI thread: keep serving it, answering every further
        // question in the way that ends the run soonest, until it has ended.
        m_bClosing = true;
        m_runUi.RequestStop();
        while (m_bRunning) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            if (m_bRunning)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    if (m_runThread.joinable())
        m_runThread.join();
}

void CCorvaneDlg::SetUpdateNoticeFunction(UpdateNoticeFunction fnGetNotice) {
    m_fnGetNotice = std::move(fnGetNotice);
}

void CCorvaneDlg::OnInitDialog() {
    // Linux desktops give a program no system menu of its own to extend: the About command is
    // on the window's context menu instead.
    m_pAboutAction = new QAction(tr("&About Corvane..."), this);
    connect(m_pAboutAction, &QAction::triggered, this, &CCorvaneDlg::ShowAboutBox);
    addAction(m_pAboutAction);
    m_pClearSavedAction = new QAction(tr("Clear saved answers"), this);
    connect(m_pClearSavedAction, &QAction::triggered, this, &CCorvaneDlg::OnClearSavedAnswers);
    addAction(m_pClearSavedAction);
    setContextMenuPolicy(Qt::ActionsContextMenu);

    setWindowIcon(GetAppIcon());
    for (int nId : {kInputPath, kOutputPath})
        connect(GetBrowseButton(nId), &QToolButton::clicked, this, [this, nId] { OnBrowse(nId); });

    auto* pProgress = GetControl<QProgressBar>(kProgress);
    pProgress->setFormat(tr("%v of %m"));
    pProgress->setTextVisible(false);

    LoadSettings();
    setWindowTitle(QStringLiteral("Corvane v") + QString::fromUtf8(kVersionUtf8));

    connect(GetControl<QLineEdit>(kInputPath), &QLineEdit::textChanged, this,
            &CCorvaneDlg::OnInputPathChanged);
    connect(GetControl<QLineEdit>(kOutputPath), &QLineEdit::textChanged, this,
            &CCorvaneDlg::OnOutputPathChanged);
    // Connected after loading, so a stored index outside the list stays in its setting field.
    for (int i = 0; i < CSelectorSettings::kCount; ++i) {
        connect(GetControl<QComboBox>(kSelectors[i]), &QComboBox::currentIndexChanged, this,
                [this, i] { OnSelectorChanged(i); });
    }
    connect(GetControl<QCheckBox>(kUseSavedAnswers), &QCheckBox::toggled, this,
            &CCorvaneDlg::OnUseSavedAnswersChanged);

    if (m_fnGetNotice) {
        // The window opens at once; the notice follows when the site has answered.
        QPointer<CCorvaneDlg> pWindow(this);
        std::thread([fnGetNotice = m_fnGetNotice, pWindow] {
            const QString strNotice = ToQString(fnGetNotice());
            QCoreApplication* pApp = QCoreApplication::instance();
            if (pApp == nullptr)
                return;
            QMetaObject::invokeMethod(
                pApp,
                [pWindow, strNotice] {
                    if (pWindow)
                        pWindow->OnUpdateNotice(strNotice);
                },
                Qt::QueuedConnection);
        }).detach();
    }

    GetControl(kInputPath)->setFocus();
}

void CCorvaneDlg::LoadSettings() {
    LoadFallbackChoice();
    m_settings.Load(m_profile);
    for (int i = 0; i < CSelectorSettings::kCount; ++i) {
        const int nIndex = m_settings.m_anIndex[i];
        auto* pSelector = GetControl<QComboBox>(kSelectors[i]);
        const QSignalBlocker blocker(pSelector);
        pSelector->setCurrentIndex(nIndex >= 0 && nIndex < pSelector->count() ? nIndex : -1);
    }
    const int nDays = ReadSetting(m_profile, settings::kCacheDays);
    m_nSavedAnswerDays = nDays > 0 ? nDays : settings::kCacheDays.m_nDefault;
    auto* pUseSaved = GetControl<QCheckBox>(kUseSavedAnswers);
    const QSignalBlocker blocker(pUseSaved);
    pUseSaved->setText(tr("Use saved answers (%1 days)").arg(m_nSavedAnswerDays));
    pUseSaved->setChecked(nDays > 0);
}

void CCorvaneDlg::OnUseSavedAnswersChanged() {
    const bool bUse = GetControl<QCheckBox>(kUseSavedAnswers)->isChecked();
    WriteSetting(m_profile, settings::kCacheDays, bUse ? m_nSavedAnswerDays : 0);
}

void CCorvaneDlg::OnClearSavedAnswers() {
    if (m_bRunning)
        return;
    CAnswerCache cache;
    const std::string u8Path = CAnswerCache::GetDefaultPath();
    const int64_t nNow = std::chrono::duration_cast<std::chrono::seconds>(
                             std::chrono::system_clock::now().time_since_epoch())
                             .count();
    if (u8Path.empty() || cache.Open(u8Path, nNow) != 0 || cache.Clear() != 0) {
        ShowLoginMessage(QStringLiteral("The saved answers cannot be cleared: %1.")
                             .arg(u8Path.empty() ? QStringLiteral("no cache folder")
                                                 : QString::fromStdString(cache.GetLastError())));
        return;
    }
    ShowLoginMessage(tr("Saved answers cleared."));
}

void CCorvaneDlg::LoadFallbackChoice() {
    // Item 0 stands for the empty setting; a label typed into the settings file by hand
    // matches no item and shows none, and is kept.
    const QString strStored = ToQString(ReadSetting(m_profile, settings::kFallback));
    auto* pSelector = GetControl<QComboBox>(kFallback);
    pSelector->setCurrentIndex(strStored.isEmpty() ? 0 : pSelector->findText(strStored));
}

void CCorvaneDlg::StoreFallbackChoice() {
    auto* pSelector = GetControl<QComboBox>(kFallback);
    const int nIndex = pSelector->currentIndex();
    if (nIndex >= 0)
        WriteSetting(m_profile, settings::kFallback,
                     nIndex == 0 ? std::u16string() : FromQString(pSelector->currentText()));
}

void CCorvaneDlg::OnSelectorChanged(int nSelector) {
    m_settings.m_anIndex[nSelector] = GetControl<QComboBox>(kSelectors[nSelector])->currentIndex();
}

void CCorvaneDlg::OnInputPathChanged() {
    const QString strPath = GetControlText(kInputPath);
    m_bInputExists = !strPath.isEmpty() && QFileInfo::exists(strPath);
    SetControlText(kInputIndicator, m_bInputExists ? QString() : QStringLiteral("< Not Found!"));
    GetControl(kAutofill)->setEnabled(m_bInputExists && !m_bRunning);
}

void CCorvaneDlg::OnOutputPathChanged() {
    const QString strPath = GetControlText(kOutputPath);
    const bool bExists = !strPath.isEmpty() && OutputPathExists(GetPath(kOutputPath));
    SetControlText(kOutputIndicator, bExists ? QStringLiteral("< Exists, Overwrite!") : QString());
}

void CCorvaneDlg::OnBrowse(int nId) {
    const bool bInput = nId == kInputPath;
    QFileDialog dialog(this, bInput ? tr("Input ADIF File") : tr("Output ADIF File"));
    dialog.setNameFilters(kFileFilter.split(QStringLiteral(";;")));
    // A name typed without an extension gets the one of ADIF files.
    dialog.setDefaultSuffix(QStringLiteral("adi"));
    if (bInput) {
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::ExistingFile);
    } else {
        // The run itself asks before it replaces an existing file.
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
    }
    const QString strCurrent = GetControlText(nId);
    if (!strCurrent.isEmpty()) {
        const QFileInfo info(strCurrent);
        dialog.setDirectory(info.absolutePath());
        dialog.selectFile(info.fileName());
    }
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
        GetControl<QLineEdit>(nId)->setText(
            QDir::toNativeSeparators(dialog.selectedFiles().first()));
}

std::string CCorvaneDlg::GetPath(int nId) const {
    return QFile::encodeName(GetControlText(nId)).toStdString();
}

void CCorvaneDlg::OnAutofill() {
    if (m_bRunning || m_runThread.joinable())
        return;
    const std::string u8InputPath = GetPath(kInputPath);
    const std::string u8OutputPath = GetPath(kOutputPath);
    // Stored whatever the outcome of the run, before anything is opened.
    m_settings.Store(m_profile);
    StoreFallbackChoice();

    std::string u8Error;
    const std::string u8CodePageName = ToUtf8(ReadSetting(m_profile, settings::kCodePage));
    SEncodingSetting encoding;
    if (ParseEncodingSetting(u8CodePageName, encoding, u8Error) != 0) {
        ShowLoginMessage(
            QStringLiteral("Code page %1 cannot be used: %2")
                .arg(QString::fromStdString(u8CodePageName), QString::fromStdString(u8Error)));
        ShowStatusLine(ToQString(kStatusFailed));
        return;
    }

    const bool bReview = GetControl<QCheckBox>(kReviewChanges)->isChecked();
    m_eWork = bReview ? EWork::kReview : EWork::kRun;
    m_pPlan = std::make_shared<CChangePlan>(bReview);
    m_u8PlanInput = u8InputPath;
    m_u8PlanOutput = u8OutputPath;
    const CSelectorSettings settings = m_settings;
    StartWorker([this, bReview, settings, u8InputPath, u8OutputPath, encoding] {
        CRunOptions options;
        options.m_pCodePage = encoding.m_pCodePage.get();
        options.m_eEncoding = encoding.m_eChoice;
        GatherOptions(settings, options.m_fill);
        options.m_bCountRecords = true;
        m_eOutcome = bReview ? ReviewLog(options, u8InputPath, m_runUi, m_profile, *m_pPlan)
                             : RunAutofillWithReport(options, u8InputPath, u8OutputPath, m_runUi,
                                                     m_profile, *m_pPlan);
    });
}

void CCorvaneDlg::StartWorker(std::function<void()> fnWork) {
    m_runUi.BeginRun();
    m_pReplaceDialog.reset();
    ShowProgress(0, 0);
    SetRunning(true);
    m_runThread = std::thread([this, fnWork = std::move(fnWork)] {
        fnWork();
        // Queued behind the run's last status text.
        QMetaObject::invokeMethod(
            this, [this] { OnRunFinished(); }, Qt::QueuedConnection);
    });
}

void CCorvaneDlg::StartWrite() {
    m_eWork = EWork::kWrite;
    StartWorker([this] {
        m_runUi.SetMessageLine(u"");
        m_runUi.SetStatusLine(kStatusRunning);
        try {
            m_eOutcome = ApplyPlan(*m_pPlan, m_u8PlanInput, m_u8PlanOutput, m_runUi) == 0
                             ? ERunOutcome::kCompleted
                             : ERunOutcome::kFailed;
        } catch (const CFileException& e) {
            m_eOutcome = ERunOutcome::kAborted;
            m_runUi.SetMessageLine(
                FromUtf8("The output could not be written: " + e.GetReason() + "."));
        }
        m_runUi.SetStatusLine(GetOutcomeText(m_eOutcome));
    });
}

void CCorvaneDlg::OnChangesKnown() {
    const bool bCompleted =
        m_eOutcome == ERunOutcome::kCompleted || m_eOutcome == ERunOutcome::kCompletedWithFailures;
    if (m_eWork == EWork::kReview) {
        if (!bCompleted || m_bCloseAfterRun)
            return;
        m_pReviewDlg = new CReviewDlg(*m_pPlan, m_dxccTable, false, this);
        m_pReviewDlg->setAttribute(Qt::WA_DeleteOnClose);
        connect(m_pReviewDlg, &QDialog::accepted, this, &CCorvaneDlg::StartWrite);
        connect(m_pReviewDlg, &QDialog::rejected, this, [this] {
            ShowLoginMessage(QStringLiteral("Review cancelled: nothing was written."));
        });
        m_pReviewDlg->open();
        return;
    }
    // A run with lookup failures keeps their counts on the message line.
    if (m_eOutcome != ERunOutcome::kCompleted)
        return;
    m_pWritten = m_pPlan;
    // The summary comes first, then what the run's last message said (its encoding, the
    // service's count of today's lookups).
    const QString strRunMessage = GetControlText(kMessageLine);
    ShowLoginMessage(ToQString(m_pWritten->GetSummary()) +
                     (strRunMessage.isEmpty() ? QString() : QStringLiteral(". ") + strRunMessage));
    GetControl(kShowChanges)->setEnabled(true);
}

CReviewDlg* CCorvaneDlg::GetReviewWindow() const {
    return m_pReviewDlg;
}

void CCorvaneDlg::OnShowChanges() {
    if (!m_pWritten || m_bRunning)
        return;
    CReviewDlg dialog(*m_pWritten, m_dxccTable, true, this);
    m_pReviewDlg = &dialog;
    dialog.exec();
}

void CCorvaneDlg::OnRunFinished() {
    if (m_runThread.joinable())
        m_runThread.join();
    SetRunning(false);
    if (m_bClosing)
        return;
    // The run may have created the output: the indicators show the files as they are now.
    OnInputPathChanged();
    OnOutputPathChanged();
    if (m_pStopDialog != nullptr)
        m_pStopDialog->done(0);
    OnChangesKnown();
    emit RunFinished();
    if (m_bCloseAfterRun) {
        m_bCloseAfterRun = false;
        CFormDialog::reject();
    }
}

void CCorvaneDlg::SetRunning(bool bRunning) {
    // Disabling the control that has the focus passes the focus on (to Exit, say); it comes
    // back when the run is over, so Enter does after a run what it did before.
    if (bRunning)
        m_pFocusBeforeRun = focusWidget();
    m_bRunning = bRunning;
    for (int nId : {kInputPath, kOutputPath}) {
        GetControl(nId)->setEnabled(!bRunning);
        GetBrowseButton(nId)->setEnabled(!bRunning);
    }
    for (int nId : kSelectors)
        GetControl(nId)->setEnabled(!bRunning);
    GetControl(kFallback)->setEnabled(!bRunning);
    GetControl(kResetLoginInfo)->setEnabled(!bRunning);
    GetControl(kReviewChanges)->setEnabled(!bRunning);
    if (bRunning)
        GetControl(kShowChanges)->setEnabled(false);
    GetControl(kUseSavedAnswers)->setEnabled(!bRunning);
    m_pClearSavedAction->setEnabled(!bRunning);
    GetControl(kAutofill)->setEnabled(!bRunning && m_bInputExists);
    GetControl(kStop)->setEnabled(bRunning);
    if (bRunning)
        GetControl(kStop)->setFocus();  // Enter or Space during a run asks to stop it
    if (!bRunning && m_pFocusBeforeRun != nullptr && m_pFocusBeforeRun->isEnabled())
        m_pFocusBeforeRun->setFocus();
}

void CCorvaneDlg::OnButtonClicked(int nId) {
    switch (nId) {
        case kAutofill:
            OnAutofill();
            break;
        case kExit:
            reject();
            break;
        case kResetLoginInfo:
            OnResetLoginInfo();
            break;
        case kStop:
            OnStop();
            break;
        case kShowChanges:
            OnShowChanges();
            break;
        default:
            break;
    }
}

void CCorvaneDlg::reject() {
    if (!m_bRunning) {
        CFormDialog::reject();
        return;
    }
    const int nAnswer = AskStopRun();
    if (nAnswer == CDialogAbort::kAbort && m_bRunning) {
        // The run ends after its current record, without asking anything more; then the
        // window closes.
        m_bCloseAfterRun = true;
    } else if (nAnswer != CDialogAbort::kContinue && !m_bRunning) {
        CFormDialog::reject();
    }
}

int CCorvaneDlg::AskStopRun() {
    // The run waits at its next record boundary while the question is open.
    if (!m_runUi.BeginOwnModal(true))
        return 0;
    CDialogAbort dialog(this);
    m_pStopDialog = &dialog;
    const int nAnswer = dialog.DoModal();
    m_pStopDialog = nullptr;
    // Decided before the run is let go, so it stops at the boundary it waits at.
    if (nAnswer == CDialogAbort::kAbort && m_bRunning)
        m_runUi.RequestStop();
    m_runUi.EndOwnModal();
    return nAnswer;
}

void CCorvaneDlg::OnStop() {
    if (m_bRunning)
        AskStopRun();
}

void CCorvaneDlg::OnResetLoginInfo() {
    if (m_bRunning)
        return;
    CDialogEraseWarning dialog(this);
    if (dialog.DoModal() != ids::erase_warning::kEraseInfo)
        return;
    EraseCredentials(m_profile);
    EraseFallbackCredentials(m_profile);
}

void CCorvaneDlg::ShowAboutBox() {
    if (!m_runUi.BeginOwnModal())
        return;
    CAboutDlg dialog(this);
    dialog.DoModal();
    m_runUi.EndOwnModal();
}

void CCorvaneDlg::OnUpdateNotice(const QString& strNotice) {
    // A service message of a login is newer than the notice: it stays.
    if (!m_bLoginMessageShown)
        SetControlText(kMessageLine, strNotice);
    emit UpdateNoticeHandled();
}

void CCorvaneDlg::ShowStatusLine(const QString& strText) {
    SetControlText(kStatusLine, strText);
    emit StatusLineChanged(strText);
}

void CCorvaneDlg::ShowLoginMessage(const QString& strText) {
    m_bLoginMessageShown = true;
    SetControlText(kMessageLine, strText);
}

void CCorvaneDlg::ShowProgress(int64_t nDone, int64_t nTotal) {
    auto* pProgress = GetControl<QProgressBar>(kProgress);
    // A last record without its end-of-record tag is one more than the count found.
    const int64_t nMaximum = std::max(nTotal, nDone);
    if (nMaximum <= 0) {
        pProgress->setRange(0, 1);
        pProgress->setValue(0);
        pProgress->setTextVisible(false);
        return;
    }
    const int64_t nLimit = std::numeric_limits<int>::max();
    pProgress->setRange(0, static_cast<int>(std::min(nMaximum, nLimit)));
    pProgress->setValue(static_cast<int>(std::min(nDone, nLimit)));
    pProgress->setTextVisible(true);
}

bool CCorvaneDlg::RunOverwriteDialog(const std::u16string& strMessage) {
    m_bOverwrite = false;
    if (m_bClosing || m_bCloseAfterRun)
        return false;
    CDialogOverwrite dialog(m_bOverwrite, this);
    dialog.DoModal(strMessage);
    return m_bOverwrite;
}

bool CCorvaneDlg::RunCredentialsDialog() {
    if (m_bClosing || m_bCloseAfterRun)
        return false;
    CQRZDialog dialog(m_profile, this);
    return dialog.DoModal() == kIdOk;
}

bool CCorvaneDlg::RunFallbackCredentialsDialog(const std::u16string& strSiteLabel) {
    if (m_bClosing || m_bCloseAfterRun)
        return false;
    CQRZDialog dialog(m_profile, strSiteLabel, this);
    return dialog.DoModal() == kIdOk;
}

int CCorvaneDlg::RunReplacementDialog(const std::u16string& strSummary,
                                      const std::u16string& strField,
                                      const std::u16string& strLogged,
                                      const std::u16string& strSiteValue, bool& bDoSame) {
    bDoSame = false;
    if (m_bClosing || m_bCloseAfterRun)
        return CDialogFieldReplace::kLeaveAsIs;
    if (!m_pReplaceDialog)
        m_pReplaceDialog = std::make_unique<CDialogFieldReplace>(m_dxccTable, this);
    const int nAnswer =
        m_pReplaceDialog->ShowReplacement(strSummary, strField, strLogged, strSiteValue);
    bDoSame = m_pReplaceDialog->IsDoSameChecked();
    return nAnswer;
}

int CCorvaneDlg::RunAbortDialog() {
    if (m_bClosing || m_bCloseAfterRun)
        return CDialogAbort::kAbort;
    CDialogAbort dialog(this);
    return dialog.DoModal();
}

}  // namespace corvane
