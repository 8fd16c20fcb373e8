#pragma once

#include <QApplication>
#include <QElapsedTimer>
#include <QFont>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/settings_store.h"
#include "ui/form_dialog.h"

namespace corvane::test {

// A fresh folder, removed with everything in it.
class CTempFolder {
public:
    CTempFolder();
    ~CTempFolder();
    CTempFolder(const CTempFolder&) = delete;
    CTempFolder& operator=(const CTempFolder&) = delete;

    const std::filesystem::path& GetPath() const { return m_path; }
    std::filesystem::path operator/(const char* pszName) const { return m_path / pszName; }

private:
    std::filesystem::path m_path;
};

std::string ReadBytes(const std::filesystem::path& path);
void WriteBytes(const std::filesystem::path& path, const std::string& u8Bytes);
QString ToQPath(const std::filesystem::path& path);

// The application font at this point size (or this font) while it lives; the font before it
// afterwards, also when a failed assertion leaves the test early.
class CFontScope {
public:
    explicit CFontScope(int nPointSize) : m_font(QApplication::font()) {
        QFont font = m_font;
        font.setPointSize(nPointSize);
        QApplication::setFont(font);
    }
    explicit CFontScope(const QFont& font) : m_font(QApplication::font()) {
        QApplication::setFont(font);
    }
    ~CFontScope() { QApplication::setFont(m_font); }
    CFontScope(const CFontScope&) = delete;
    CFontScope& operator=(const CFontScope&) = delete;

private:
    QFont m_font;
};

// The desktop's settings store under a configuration home of its own, with the password key in
// a key file there (no keyring).
std::unique_ptr<CQSettingsProfileStore> MakeProfileStore(const std::filesystem::path& pathHome);

// What a dialog showed when the driver met it.
struct SSeenDialog {
    int m_nFormId = 0;
    QString m_strCaption;
    std::map<int, QString> m_mapTexts;  // every numbered control's text
    QString m_strFocus;                 // object name of the control with the focus
};

// Answers modal dialogs as they open. Armed before the code that opens them runs; every
// dialog met is recorded (its texts as shown), then answered by the next expected action.
// A dialog that was not expected, or whose form differs from the one expected, is closed as
// cancelled and counted. One still open a while after its answer fails the test and is closed
// as cancelled, so that the code waiting on it goes on. Assertions belong after the dialogs
// have closed.
class CModalDriver : public QObject {
    Q_OBJECT

public:
    using Action = std::function<void(CFormDialog&)>;

    CModalDriver();
    ~CModalDriver() override;

    void Expect(int nFormId, Action action);

    const std::vector<SSeenDialog>& GetSeen() const { return m_vecSeen; }
    std::vector<int> GetSeenForms() const;
    int GetUnexpectedCount() const { return m_nUnexpected; }
    size_t GetPendingCount() const { return m_queue.size(); }

private:
    void Poll();

    QTimer m_timer;
    std::deque<std::pair<int, Action>> m_queue;
    QPointer<QWidget> m_pHandled;
    QElapsedTimer m_answered;  // since the handled dialog was answered
    std::vector<SSeenDialog> m_vecSeen;
    int m_nUnexpected = 0;
};

// Actions for CModalDriver.
CModalDriver::Action Click(int nButtonId);
CModalDriver::Action CheckThenClick(int nCheckId, int nButtonId);
// A key pressed on the control that has the focus (Enter) or on the dialog (Esc).
CModalDriver::Action PressKey(Qt::Key key);
// The close box.
CModalDriver::Action CloseBox();
// Types into edits (by number), then clicks a button.
CModalDriver::Action TypeThenClick(std::map<int, QString> mapTexts, int nButtonId);

// Answers the modal message boxes (QMessageBox) and file dialogs (QFileDialog) as they open,
// as CModalDriver answers the forms: armed before the code that opens them runs, each one met
// recorded (a message box by its text, a file dialog by its caption) and answered by the next
// expected answer; one not expected, or of the other kind, is closed as cancelled and counted;
// one its answer did not close fails the test and is closed as cancelled.
class CStandardDialogDriver : public QObject {
    Q_OBJECT

public:
    CStandardDialogDriver();
    ~CStandardDialogDriver() override;

    // A message box answered with this button.
    void ExpectMessageBox(int nStandardButton);
    // A file dialog answered with this file.
    void ExpectFile(const QString& strPath);

    const std::vector<QString>& GetSeen() const { return m_vecSeen; }
    int GetUnexpectedCount() const { return m_nUnexpected; }
    size_t GetPendingCount() const { return m_queue.size(); }

private:
    void Poll();

    struct SAnswer {
        bool m_bFile = false;
        int m_nButton = 0;
        QString m_strPath;
    };
    QTimer m_timer;
    std::deque<SAnswer> m_queue;
    QPointer<QWidget> m_pHandled;
    QElapsedTimer m_answered;  // since the handled dialog was answered
    std::vector<QString> m_vecSeen;
    int m_nUnexpected = 0;
};

// Processes events until the condition holds or the time is up; whether it holds.
bool WaitUntil(const std::function<bool()>& fnCondition, int nTimeoutMs = 10000);

}  // namespace corvane::test
