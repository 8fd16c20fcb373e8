/*
 * Gives the window tests temporary folders, byte-exact file access and two drivers that answer
 * modal dialogs. A modal dialog holds up the code that opened it, so each driver polls from a
 * timer that keeps firing in the dialog's event loop, records what it sees and takes the next
 * answer from a queue the test filled beforehand. A dialog that does not match the front of the
 * queue is counted and cancelled, so the test goes on instead of hanging. Click() and its siblings
 * build the actions queued in CModalDriver.
 */
#include "ui_test_util.h"

#include <gtest/gtest.h>
#include "support/temp_dir.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>
#include <fstream>
#include <iterator>
#include <sstream>

#include "app/key_file_store.h"

namespace corvane::test {

namespace {

// How long an answered dialog may stay open before the driver gives up on it: far longer than
// any answer takes on a loaded machine, far shorter than the time limit of a test.
constexpr qint64 kStuckMs = 20000;

// Whether the dialog the driver answered is still the one open, long after its answer; if so,
// the test fails and the dialog is closed as cancelled, so that no exec() waits forever.
bool CloseIfStuck(QWidget* pModal, const QPointer<QWidget>& pHandled,
                  const QElapsedTimer& answered) {
    // The elapsed time is looked at last: it has a meaning only once the open dialog is known to
    // be the answered one, as the clock starts with the answer.
    if (pModal == nullptr || pModal != pHandled || !pModal->isVisible() ||
        answered.elapsed() < kStuckMs)
        return false;
    // Records the failure and carries on, because the dialog still has to be closed.
    ADD_FAILURE() << "the dialog \"" << pModal->windowTitle().toStdString()
                  << "\" stayed open after its answer";
    if (auto* pDialog = qobject_cast<QDialog*>(pModal))
        pDialog->reject();
    else
        pModal->close();
    return true;
}

}  // namespace

// An empty result from MakeTempFolder() leaves the path empty.
CTempFolder::CTempFolder() {
    const std::string u8Path = MakeTempFolder("corvane-ui-");
    m_path = u8Path.empty() ? std::filesystem::path() : std::filesystem::path(u8Path);
}

CTempFolder::~CTempFolder() {
    // With an error code, a folder that cannot be removed does not throw out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(m_path, ec);
}

// Binary mode keeps "\r\n" as it is. A file that cannot be opened gives an empty string, the same
// as an empty file.
std::string ReadBytes(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// Replaces the whole file; it is flushed and closed on return, so the code under test can read it
// at once.
void WriteBytes(const std::filesystem::path& path, const std::string& u8Bytes) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << u8Bytes;
}

QString ToQPath(const std::filesystem::path& path) {
    return QString::fromStdString(path.string());
}

// The key file's path is derived from the same folder, so a test's keys stay apart from those of
// other tests.
std::unique_ptr<CQSettingsProfileStore> MakeProfileStore(const std::filesystem::path& pathHome) {
    std::vector<std::shared_ptr<IKeyStore>> vecKeyStores{
        std::make_shared<CKeyFileStore>(CQSettingsProfileStore::GetKeyFilePath(pathHome))};
    return std::make_unique<CQSettingsProfileStore>(pathHome, std::move(vecKeyStores));
}

CModalDriver::CModalDriver() {
    m_timer.setInterval(5);
    connect(&m_timer, &QTimer::timeout, this, &CModalDriver::Poll);
    m_timer.start();
}

CModalDriver::~CModalDriver() = default;

// Answers are used in the order they were queued, one for each dialog.
void CModalDriver::Expect(int nFormId, Action action) {
    m_queue.emplace_back(nFormId, std::move(action));
}

// Includes unexpected dialogs, since Poll() records a dialog before it looks for an answer.
std::vector<int> CModalDriver::GetSeenForms() const {
    std::vector<int> vecForms;
    for (const SSeenDialog& seen : m_vecSeen)
        vecForms.push_back(seen.m_nFormId);
    return vecForms;
}

void CModalDriver::Poll() {
    // Other modal windows, such as message boxes, give null here and are left to
    // CStandardDialogDriver.
    auto* pDialog = qobject_cast<CFormDialog*>(QApplication::activeModalWidget());
    if (CloseIfStuck(pDialog, m_pHandled, m_answered))
        return;
    if (pDialog == nullptr || !pDialog->isVisible() || pDialog == m_pHandled)
        return;
    // Marked before the action runs, so that a later tick does not answer the same dialog twice.
    m_pHandled = pDialog;
    m_answered.start();
    // A dialog object may be shown again (one kept for a whole run): once closed it counts as
    // new.
    connect(
        pDialog, &QDialog::finished, this,
        [this, pDialog] {
            // Another dialog may have been answered since; its mark must stay.
            if (m_pHandled == pDialog)
                m_pHandled = nullptr;
        },
        Qt::SingleShotConnection);
    // Taken before the action, so the texts and the focus are those the dialog opened with.
    SSeenDialog seen;
    seen.m_nFormId = pDialog->GetForm().m_nId;
    seen.m_strCaption = pDialog->windowTitle();
    for (const SFormControl& control : pDialog->GetForm().m_aControls) {
        if (control.m_nId >= 0)
            seen.m_mapTexts[control.m_nId] = pDialog->GetControlText(control.m_nId);
    }
    if (QWidget* pFocus = pDialog->focusWidget())
        seen.m_strFocus = pFocus->objectName();
    m_vecSeen.push_back(seen);

    // On a mismatch the queued answer stays, still waiting for the form it was meant for.
    if (m_queue.empty() || m_queue.front().first != seen.m_nFormId) {
        ++m_nUnexpected;
        pDialog->reject();
        return;
    }
    Action action = std::move(m_queue.front().second);
    m_queue.pop_front();
    action(*pDialog);
}

CModalDriver::Action Click(int nButtonId) {
    return [nButtonId](CFormDialog& dialog) {
        dialog.GetControl<QAbstractButton>(nButtonId)->click();
    };
}

// Works for any checkable button. setChecked() emits toggled() but not clicked(), so a handler of
// clicked() does not run for the first control.
CModalDriver::Action CheckThenClick(int nCheckId, int nButtonId) {
    return [nCheckId, nButtonId](CFormDialog& dialog) {
        dialog.GetControl<QAbstractButton>(nCheckId)->setChecked(true);
        dialog.GetControl<QAbstractButton>(nButtonId)->click();
    };
}

// Escape goes to the dialog itself; other keys go to the control with the focus, or to the dialog
// if none has it.
CModalDriver::Action PressKey(Qt::Key key) {
    return [key](CFormDialog& dialog) {
        QWidget* pTarget = &dialog;
        if (key != Qt::Key_Escape && dialog.focusWidget() != nullptr)
            pTarget = dialog.focusWidget();
        QTest::keyClick(pTarget, key);
    };
}

// Closing a QDialog this way ends it as rejected, like its title bar button.
CModalDriver::Action CloseBox() {
    return [](CFormDialog& dialog) { dialog.close(); };
}

// The texts are set in ascending order of control id, whatever order the caller wrote them in.
// Controls other than combo boxes and line edits are passed over.
CModalDriver::Action TypeThenClick(std::map<int, QString> mapTexts, int nButtonId) {
    return [mapTexts, nButtonId](CFormDialog& dialog) {
        for (const auto& [nId, strText] : mapTexts) {
            QWidget* pControl = dialog.GetControl(nId);
            if (auto* pCombo = qobject_cast<QComboBox*>(pControl)) {
                // A list that admits only its items takes the item of that text, if any.
                if (pCombo->isEditable())
                    pCombo->setEditText(strText);
                else if (pCombo->findText(strText) >= 0)
                    pCombo->setCurrentIndex(pCombo->findText(strText));
            } else if (auto* pEdit = qobject_cast<QLineEdit*>(pControl)) {
                pEdit->setText(strText);
            }
        }
        dialog.GetControl<QAbstractButton>(nButtonId)->click();
    };
}

CStandardDialogDriver::CStandardDialogDriver() {
    m_timer.setInterval(5);
    connect(&m_timer, &QTimer::timeout, this, &CStandardDialogDriver::Poll);
    m_timer.start();
}

CStandardDialogDriver::~CStandardDialogDriver() = default;

void CStandardDialogDriver::ExpectMessageBox(int nStandardButton) {
    m_queue.push_back({false, nStandardButton, QString()});
}

void CStandardDialogDriver::ExpectFile(const QString& strPath) {
    m_queue.push_back({true, 0, strPath});
}

void CStandardDialogDriver::Poll() {
    QWidget* pModal = QApplication::activeModalWidget();
    auto* pBox = qobject_cast<QMessageBox*>(pModal);
    auto* pFiles = qobject_cast<QFileDialog*>(pModal);
    // The null checks come first, so the later parts can use pModal. A form dialog stops here too
    // and is left to CModalDriver.
    if ((pBox == nullptr && pFiles == nullptr) || CloseIfStuck(pModal, m_pHandled, m_answered) ||
        !pModal->isVisible() || pModal == m_pHandled)
        return;
    m_pHandled = pModal;
    m_answered.start();
    m_vecSeen.push_back(pBox != nullptr ? pBox->text() : pFiles->windowTitle());
    // The answer must be of the dialog's kind: a queued file path is not used up by a message box.
    if (m_queue.empty() || m_queue.front().m_bFile != (pFiles != nullptr)) {
        ++m_nUnexpected;
        static_cast<QDialog*>(pModal)->reject();
        return;
    }
    // Copied, because pop_front() destroys the entry.
    const SAnswer answer = m_queue.front();
    m_queue.pop_front();
    if (pBox != nullptr) {
        QAbstractButton* pButton =
            pBox->button(static_cast<QMessageBox::StandardButton>(answer.m_nButton));
        // Null when the box does not have the queued button; the box is then cancelled and counted
        // as unexpected.
        if (pButton != nullptr) {
            pButton->click();
        } else {
            ++m_nUnexpected;
            pBox->reject();
        }
        return;
    }
    // selectFile() leaves the file name line alone while it has the focus, which the dialog
    // gives it once its window is active: whether it has it yet is a matter of timing.
    if (QWidget* pFocus = pFiles->focusWidget())
        pFocus->clearFocus();
    pFiles->selectFile(answer.m_strPath);
    // selectedFiles() gives absolute paths, so the queued path must be absolute too. A mismatch
    // cancels the dialog rather than letting the program use some other file.
    if (pFiles->selectedFiles() != QStringList{answer.m_strPath}) {
        ADD_FAILURE() << "the file dialog \"" << pFiles->windowTitle().toStdString()
                      << "\" did not take " << answer.m_strPath.toStdString() << " but "
                      << pFiles->selectedFiles().join(", ").toStdString();
        pFiles->reject();
        return;
    }
    // accept() is protected in QFileDialog, so it is called by name through the meta-object.
    QMetaObject::invokeMethod(pFiles, "accept");
}

// Handles events while it waits, so timers and replies can bring the condition about; false means
// the time ran out.
bool WaitUntil(const std::function<bool()>& fnCondition, int nTimeoutMs) {
    return QTest::qWaitFor(fnCondition, nTimeoutMs);
}

}  // namespace corvane::test
