#include "ui/corvane_dlg.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QProgressBar>
#include <QSet>
#include <QToolButton>
#include <algorithm>
#include <limits>
#include <thread>

#include "adif/text.h"
#include "callbook/settings.h"
#include "corvane_version.h"
#include "run/autofill.h"
#include "run/run_files.h"
#include "ui/control_ids.h"
#include "ui/qt_text.h"
#include "ui/run_control.h"
#include "ui/window_commands.h"
#include "ui/window_settings.h"

namespace corvane {

namespace {

using namespace ids::main_window;

const QString kFileFilter =
    QStringLiteral("ADIF Files (*.adi *.adif);;Text Files (*.txt);;All Files (*)");

// Room kept right of and below the controls when the window is sized to them.
constexpr int kMarginDlu = 7;

QString ExpandHome(const QString& strPath) {
    if (strPath == QStringLiteral("~"))
        return QDir::homePath();
    if (strPath.startsWith(QStringLiteral("~/")))
        return QDir::homePath() + strPath.mid(1);
    return strPath;
}

}  // namespace

CCorvaneDlg::CCorvaneDlg(IProfileStore& profile, const CDXCCTable& dxccTable, QWidget* pParent)
    : CFormDialog(kForm, pParent),
      m_profile(profile),
      m_pSettings(std::make_unique<CWindowSettings>(*this, profile)),
      m_pRun(std::make_unique<CRunControl>(*this, *m_pSettings, profile, dxccTable)),
      m_pCommands(std::make_unique<CWindowCommands>(*this, *m_pRun, profile, dxccTable)) {
    setWindowIcon(GetAppIcon());
    connect(m_pRun.get(), &CRunControl::RunFinished, this, &CCorvaneDlg::RunFinished);
}

CCorvaneDlg::~CCorvaneDlg() {
    m_pRun->EndBeforeClose();
}

void CCorvaneDlg::SetUpdateNoticeFunction(UpdateNoticeFunction fnGetNotice) {
    m_fnGetNotice = std::move(fnGetNotice);
}

bool CCorvaneDlg::IsRunning() const {
    return m_pRun->IsRunning();
}

CWindowRunUi& CCorvaneDlg::GetRunUi() {
    return m_pRun->GetRunUi();
}

QAction* CCorvaneDlg::GetAboutAction() const {
    return m_pCommands->GetAboutAction();
}

QMenuBar* CCorvaneDlg::GetMenuBar() const {
    return m_pCommands->GetMenuBar();
}

QAction* CCorvaneDlg::GetSettingsAction() const {
    return m_pCommands->GetSettingsAction();
}

QAction* CCorvaneDlg::GetSelectQsosAction() const {
    return m_pCommands->GetSelectQsosAction();
}

QAction* CCorvaneDlg::GetClearSavedAnswersAction() const {
    return m_pCommands->GetClearSavedAnswersAction();
}

CReviewDlg* CCorvaneDlg::GetReviewWindow() const {
    // "Show changes..." is modal: while it is open it is the one.
    CReviewDlg* pChanges = m_pCommands->GetChangesWindow();
    return pChanges != nullptr ? pChanges : m_pRun->GetReviewWindow();
}

void CCorvaneDlg::OnInitDialog() {
    m_pCommands->CreateActions();
    // The read-only boxes take the focus from the mouse (to copy their text), not from Tab.
    for (int nId : {kInputIndicator, kOutputIndicator, kStatusLine})
        GetControl(nId)->setFocusPolicy(Qt::ClickFocus);
    FitUnderMenuBar();
    // The style's frame of a multi-line edit loses its top line at a screen scale of 1.5; a
    // drawn border keeps all four sides at any scale.
    GetControl(kStatusLine)
        ->setStyleSheet(QStringLiteral("QPlainTextEdit { border: 1px solid palette(mid); "
                                       "border-radius: 2px; background: palette(window); }"));

    setWindowIcon(GetAppIcon());
    for (int nId : {kInputPath, kOutputPath})
        connect(GetBrowseButton(nId), &QToolButton::clicked, this, [this, nId] { OnBrowse(nId); });

    // A message longer than the line ends in "..."; all of it is in the tooltip, and after a
    // run in its summary ("Details...").
    SetElided(kMessageLine);
    GetControl<QLabel>(kSelectionLine)->setWordWrap(true);

    auto* pProgress = GetControl<QProgressBar>(kProgress);
    pProgress->setTextVisible(false);

    m_pSettings->Init();
    setWindowTitle(QStringLiteral("Corvane v") + QString::fromUtf8(kVersionUtf8));

    connect(GetControl<QLineEdit>(kInputPath), &QLineEdit::textChanged, this,
            &CCorvaneDlg::OnInputPathChanged);
    connect(GetControl<QLineEdit>(kOutputPath), &QLineEdit::textChanged, this,
            &CCorvaneDlg::OnOutputPathChanged);
    for (int nId : {kInputPath, kOutputPath}) {
        connect(GetControl<QLineEdit>(nId), &QLineEdit::textEdited, this,
                &CCorvaneDlg::OnPathChosen);
    }

    RestoreGeometry();
    StartUpdateCheck();
    GetControl(kInputPath)->setFocus();
}

void CCorvaneDlg::FitUnderMenuBar() {
    QMenuBar* pMenuBar = m_pCommands->GetMenuBar();
    const int nMenuHeight = pMenuBar->sizeHint().height();
    QRect rectControls;
    for (QWidget* pChild : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (pChild == pMenuBar)
            continue;
        pChild->move(pChild->x(), pChild->y() + nMenuHeight);
        rectControls |= pChild->geometry();
    }
    // Where the font is larger than the form assumed, labels grew to their right: the window
    // grows with them rather than cutting them off.
    const int nWidth = std::max(width(), rectControls.right() + 1 + ToPixelsX(kMarginDlu));
    const int nHeight =
        std::max(height() + nMenuHeight, rectControls.bottom() + 1 + ToPixelsY(kMarginDlu));
    pMenuBar->setGeometry(0, 0, nWidth, nMenuHeight);
    m_sizeBase = QSize(nWidth, nHeight);
    for (QWidget* pChild : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        m_mapBaseGeometry.insert(pChild, pChild->geometry());
    setMinimumSize(m_sizeBase);
    resize(m_sizeBase);
}

void CCorvaneDlg::LayOutForSize() {
    if (m_sizeBase.isEmpty())
        return;
    const int nDx = std::max(0, width() - m_sizeBase.width());
    const int nDy = std::max(0, height() - m_sizeBase.height());
    QSet<QWidget*> setWide;
    for (int nId : {kInputPath, kOutputPath, kMessageLine, kStatusLine, kProgress, kSelectionLine})
        setWide.insert(GetControl(nId));
    setWide.insert(m_pCommands->GetMenuBar());
    QSet<QWidget*> setRight;
    for (int nId : {kInputIndicator, kOutputIndicator, kResetLoginInfo, kStop})
        setRight.insert(GetControl(nId));
    for (int nId : {kInputPath, kOutputPath})
        setRight.insert(GetBrowseButton(nId));
    if (QWidget* pDetails = findChild<QWidget*>(QStringLiteral("details")))
        setRight.insert(pDetails);
    QSet<QWidget*> setCorner;
    for (int nId : {kAutofill, kExit})
        setCorner.insert(GetControl(nId));
    for (auto it = m_mapBaseGeometry.cbegin(); it != m_mapBaseGeometry.cend(); ++it) {
        QRect rect = it.value();
        if (setWide.contains(it.key()))
            rect.setWidth(rect.width() + nDx);
        else if (setRight.contains(it.key()))
            rect.translate(nDx, 0);
        else if (setCorner.contains(it.key()))
            rect.translate(nDx, nDy);
        it.key()->setGeometry(rect);
    }
    UpdateElidedTexts();
}

void CCorvaneDlg::resizeEvent(QResizeEvent* pEvent) {
    CFormDialog::resizeEvent(pEvent);
    LayOutForSize();
}

void CCorvaneDlg::RestoreGeometry() {
    const QByteArray geometry = QByteArray::fromBase64(
        ToQString(ReadSetting(m_profile, settings::kWindowGeometry)).toLatin1());
    // A size kept from a larger font or another screen is never below what the controls need.
    if (!geometry.isEmpty() && restoreGeometry(geometry))
        resize(size().expandedTo(m_sizeBase));
}

void CCorvaneDlg::done(int nResult) {
    WriteSetting(m_profile, settings::kWindowGeometry,
                 FromQString(QString::fromLatin1(saveGeometry().toBase64())));
    CFormDialog::done(nResult);
}

void CCorvaneDlg::StartUpdateCheck() {
    if (!m_fnGetNotice)
        return;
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

QString CCorvaneDlg::GetExpandedPath(int nId) const {
    return ExpandHome(GetControlText(nId));
}

void CCorvaneDlg::OnInputPathChanged() {
    const QString strPath = GetExpandedPath(kInputPath);
    m_bInputExists = !strPath.isEmpty() && QFileInfo::exists(strPath);
    SetControlText(kInputIndicator, m_bInputExists ? QString() : QStringLiteral("< Not Found!"));
    GetControl(kAutofill)->setEnabled(m_bInputExists && !IsRunning());
}

void CCorvaneDlg::OnOutputPathChanged() {
    const QString strPath = GetExpandedPath(kOutputPath);
    const bool bExists = !strPath.isEmpty() && OutputPathExists(GetPath(kOutputPath));
    SetControlText(kOutputIndicator, bExists ? QStringLiteral("< Exists, Overwrite!") : QString());
}

void CCorvaneDlg::OnPathChosen() {
    // Why a run failed was said about the files it was given; once the user picks others, that
    // message only misleads.
    if (!IsRunning() && GetControlText(kStatusLine) == ToQString(kStatusFailed))
        ShowLoginMessage(QString());
}

void CCorvaneDlg::UpdatePathIndicators() {
    OnInputPathChanged();
    OnOutputPathChanged();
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
    const QString strCurrent = GetExpandedPath(nId);
    if (!strCurrent.isEmpty()) {
        const QFileInfo info(strCurrent);
        dialog.setDirectory(info.absolutePath());
        dialog.selectFile(info.fileName());
    } else {
        // An empty field: the folder a file was last taken from (or written to).
        const QString strFolder = ToQString(
            ReadSetting(m_profile, bInput ? settings::kInputFolder : settings::kOutputFolder));
        if (!strFolder.isEmpty() && QFileInfo(strFolder).isDir())
            dialog.setDirectory(strFolder);
    }
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()) {
        GetControl<QLineEdit>(nId)->setText(
            QDir::toNativeSeparators(dialog.selectedFiles().first()));
        StoreFolders();
        OnPathChosen();
    }
}

void CCorvaneDlg::StoreFolders() {
    const std::pair<int, const SStringSetting*> aFolders[] = {
        {kInputPath, &settings::kInputFolder}, {kOutputPath, &settings::kOutputFolder}};
    for (const auto& [nId, pKey] : aFolders) {
        const QString strPath = GetExpandedPath(nId);
        if (strPath.isEmpty())
            continue;
        const QString strFolder = QFileInfo(strPath).absolutePath();
        if (QFileInfo(strFolder).isDir())
            WriteSetting(m_profile, *pKey, FromQString(strFolder));
    }
}

std::string CCorvaneDlg::GetPath(int nId) const {
    return QFile::encodeName(GetExpandedPath(nId)).toStdString();
}

void CCorvaneDlg::ShowRunning(bool bRunning) {
    // Disabling the control that has the focus passes the focus on (to Exit, say); it comes
    // back when the run is over, so Enter does after a run what it did before.
    if (bRunning)
        m_pFocusBeforeRun = focusWidget();
    for (int nId : {kInputPath, kOutputPath}) {
        GetControl(nId)->setEnabled(!bRunning);
        GetBrowseButton(nId)->setEnabled(!bRunning);
    }
    m_pSettings->SetEnabled(!bRunning);
    m_pCommands->SetEnabled(!bRunning);
    GetControl(kReviewChanges)->setEnabled(!bRunning);
    if (bRunning)
        GetControl(kShowChanges)->setEnabled(false);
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
            StoreFolders();
            m_pRun->StartAutofill();
            break;
        case kExit:
            reject();
            break;
        case kResetLoginInfo:
            m_pCommands->ResetLoginInfo();
            break;
        case kStop:
            m_pRun->OnStop();
            break;
        case kShowChanges:
            m_pCommands->ShowChanges();
            break;
        default:
            break;
    }
}

void CCorvaneDlg::keyPressEvent(QKeyEvent* pEvent) {
    if (pEvent->key() == Qt::Key_Escape && pEvent->modifiers() == Qt::NoModifier) {
        if (IsRunning())
            m_pRun->OnStop();
        pEvent->accept();
        return;
    }
    CFormDialog::keyPressEvent(pEvent);
}

void CCorvaneDlg::reject() {
    if (!IsRunning() || m_pRun->AskBeforeClose())
        CFormDialog::reject();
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
    GetControl(kMessageLine)->setToolTip(strText);
}

void CCorvaneDlg::ShowSettingsMessage(const QString& strText) {
    ShowLoginMessage(strText);
    m_strSettingsMessage = strText;
}

void CCorvaneDlg::OnSettingsChanged() {
    if (!m_strSettingsMessage.isEmpty() && GetControlText(kMessageLine) == m_strSettingsMessage)
        ShowLoginMessage(QString());
    m_strSettingsMessage.clear();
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
    // Grouped as every other count ("36,498 of 40,000"), which the bar's own %v is not.
    pProgress->setFormat(
        tr("%1 of %2").arg(ToQString(CountToText(nDone)), ToQString(CountToText(nMaximum))));
    pProgress->setTextVisible(true);
}

}  // namespace corvane
