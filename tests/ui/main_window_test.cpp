#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "adif/dxcc_table.h"
#include "cache/answer_cache.h"
#include "callbook/credentials.h"
#include "callbook/settings.h"
#include "corvane_version.h"
#include "support/immutable_file.h"
#include "ui/control_ids.h"
#include "ui/corvane_dlg.h"
#include "ui_test_util.h"

namespace corvane {
namespace {

using test::Click;
using test::CModalDriver;

namespace mw = ids::main_window;

// The selector entries as the settings file names them, in the order of mw::kSelectors.
constexpr const char16_t* kSelectorEntries[] = {u"Multiline", u"Grid", u"State", u"County", u"DXCC",
                                                u"CQ",        u"QTH",  u"Name",  u"LatLong"};

// Answers the next message box with this button, keeping its text; armed before it opens.
void AnswerMessageBox(QMessageBox::StandardButton eButton, QString* pText) {
    // The caller is blocked while the box is open, but the box runs its own event loop, and the
    // timer fires in there. It belongs to the application because it has to outlive this function.
    // Arm it only just before a box that is sure to open, as it goes on polling every 10 ms until
    // it finds one.
    auto* pTimer = new QTimer(qApp);
    QObject::connect(pTimer, &QTimer::timeout, pTimer, [pTimer, eButton, pText] {
        auto* pBox = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (pBox == nullptr || !pBox->isVisible())
            return;
        // The text is written after this function has returned, so the string passed in has to
        // live until the box is answered. Null means that the text is not wanted.
        if (pText != nullptr)
            *pText = pBox->text();
        // The box has to offer this button, because the result of the lookup is used unchecked.
        pBox->button(eButton)->click();
        // The timer is inside its own timeout signal here, so it is deleted later, from the event
        // loop, and stopped now to prevent another tick.
        pTimer->deleteLater();
        pTimer->stop();
    });
    pTimer->start(10);
}

// Each test gets its own folder and store, so settings never pass from one test to another. The
// store is created inside the folder and therefore has to be declared after it.
class MainWindowTest : public ::testing::Test {
protected:
    // The window as the program opens it, over the store as it is at that moment.
    std::unique_ptr<CCorvaneDlg> OpenWindow() {
        auto pWindow = std::make_unique<CCorvaneDlg>(*m_pProfile, m_dxccTable);
        pWindow->show();
        return pWindow;
    }
    // setText emits textChanged just as typing does, so the indicators and Autofill are up to date
    // when this returns.
    static void SetPath(CCorvaneDlg& window, int nId, const std::filesystem::path& path) {
        window.GetControl<QLineEdit>(nId)->setText(test::ToQPath(path));
    }

    test::CTempFolder m_folder;
    std::unique_ptr<CQSettingsProfileStore> m_pProfile =
        test::MakeProfileStore(m_folder / "config");
    const CDXCCTable m_dxccTable;
};

TEST_F(MainWindowTest, FirstStartWithNothingStored) {
    auto pWindow = OpenWindow();
    EXPECT_EQ(pWindow->windowTitle(), QStringLiteral("Corvane v") + kVersionUtf8);
    EXPECT_EQ(pWindow->GetControlText(mw::kMultiline), "CRLF");
    // With nothing stored, every selector stands at index 0, which reads "No" for the policies and
    // "CRLF" for Multiline.
    for (int nId : mw::kSelectors) {
        if (nId != mw::kMultiline) {
            EXPECT_EQ(pWindow->GetControlText(nId), "No") << nId;
        }
    }
    EXPECT_FALSE(pWindow->GetControl(mw::kAutofill)->isEnabled());
    EXPECT_FALSE(pWindow->GetControl(mw::kStop)->isEnabled());
    EXPECT_EQ(pWindow->GetControlText(mw::kMessageLine), "");
    EXPECT_EQ(pWindow->GetControlText(mw::kStatusLine), "");
    // An input path that was never filled in gives no warning, unlike one that was cleared, which
    // reads "< Not Found!".
    EXPECT_EQ(pWindow->GetControlText(mw::kInputIndicator), "");
    EXPECT_EQ(pWindow->GetControlText(mw::kOutputIndicator), "");
    // This asks the window for its own focus child, which is known even when the window is not
    // active, so no wait for activation is needed.
    EXPECT_EQ(pWindow->focusWidget(), pWindow->GetControl(mw::kInputPath));
    EXPECT_FALSE(pWindow->windowIcon().isNull());
}

TEST_F(MainWindowTest, InputIndicatorAndAutofillFollowThePath) {
    test::WriteBytes(m_folder / "log.adi", "<call:4>W1AW<eor>\r\n");
    std::filesystem::create_directory(m_folder / "folder");
    auto pWindow = OpenWindow();
    struct SCase {
        const char* pszName;
        QString strPath;
        QString strIndicator;
        bool bAutofill;
    };
    // The cases share one window and run in order. The path only has to exist, so a folder passes
    // as well as a file, and the last case clears a field that was filled by the one before.
    const SCase aCases[] = {
        {"an existing file", test::ToQPath(m_folder / "log.adi"), "", true},
        {"a missing file", test::ToQPath(m_folder / "missing.adi"), "< Not Found!", false},
        {"a folder", test::ToQPath(m_folder / "folder"), "", true},
        {"cleared", "", "< Not Found!", false},
    };
    for (const SCase& c : aCases) {
        SCOPED_TRACE(c.pszName);
        pWindow->GetControl<QLineEdit>(mw::kInputPath)->setText(c.strPath);
        EXPECT_EQ(pWindow->GetControlText(mw::kInputIndicator), c.strIndicator);
        EXPECT_EQ(pWindow->GetControl(mw::kAutofill)->isEnabled(), c.bAutofill);
    }

    // Typed letter by letter, a partial file name is not found; the whole name is.
    auto* pEdit = pWindow->GetControl<QLineEdit>(mw::kInputPath);
    const QString strPath = test::ToQPath(m_folder / "log.adi");
    const int nPartial = strPath.size() - 3;  // ".../log."
    pEdit->clear();
    std::vector<bool> vecEnabled;
    std::vector<QString> vecIndicator;
    for (QChar ch : strPath) {
        // toLatin1 turns a character outside Latin-1 into a null, so a temporary path with such
        // characters would not be typed as it is; the comparison of the whole text after the loop
        // would catch that.
        QTest::keyClick(pEdit, ch.toLatin1());
        vecEnabled.push_back(pWindow->GetControl(mw::kAutofill)->isEnabled());
        vecIndicator.push_back(pWindow->GetControlText(mw::kInputIndicator));
    }
    ASSERT_EQ(pEdit->text(), strPath);
    // Starts at the prefix ".../log": with n = size - 5, left(n + 1) drops the last four
    // characters. Five prefixes are checked, from ".../log" to ".../log.adi", and only the last
    // exists. Shorter ones are left out because some of them name real folders, which count as
    // found.
    for (int n = nPartial - 2; n < strPath.size(); ++n) {
        SCOPED_TRACE(strPath.left(n + 1).toStdString());
        EXPECT_EQ(vecEnabled[n], n + 1 == strPath.size());
        EXPECT_EQ(vecIndicator[n], n + 1 == strPath.size() ? "" : "< Not Found!");
    }
}

TEST_F(MainWindowTest, OutputIndicatorWarnsOfAnExistingFile) {
    test::WriteBytes(m_folder / "out.adi", "x");
    auto pWindow = OpenWindow();
    SetPath(*pWindow, mw::kOutputPath, m_folder / "out.adi");
    EXPECT_EQ(pWindow->GetControlText(mw::kOutputIndicator), "< Exists, Overwrite!");
    SetPath(*pWindow, mw::kOutputPath, m_folder / "new.adi");
    EXPECT_EQ(pWindow->GetControlText(mw::kOutputIndicator), "");
    // A dangling link is an output that exists: the run asks "File Exists" for it too.
    std::filesystem::create_symlink(m_folder / "gone.adi", m_folder / "link.adi");
    SetPath(*pWindow, mw::kOutputPath, m_folder / "link.adi");
    EXPECT_EQ(pWindow->GetControlText(mw::kOutputIndicator), "< Exists, Overwrite!");
    // Only a warning: Autofill does not depend on it.
    EXPECT_FALSE(pWindow->GetControl(mw::kAutofill)->isEnabled());
}

// An index outside the list leaves its selector empty and is written back as it was; the
// nine settings are stored at the start of a run even when the input cannot be opened.
TEST_F(MainWindowTest, SettingsAreStoredAtTheStartOfEveryRun) {
    // These go into the store before the window is opened, because the selectors are filled from
    // it at that point. 5 lies past the end of the Grid list and -1 before the start of the
    // LatLong list.
    m_pProfile->WriteProfileInt(settings::kSectionCorvane, u"Grid", 5);
    m_pProfile->WriteProfileInt(settings::kSectionCorvane, u"State", 2);
    m_pProfile->WriteProfileInt(settings::kSectionCorvane, u"LatLong", -1);
    test::WriteBytes(m_folder / "log.adi", "<call:4>W1AW<eor>\r\n");
    auto pWindow = OpenWindow();
    // An empty combo box reports -1, so the stored 5 cannot be got back from the control; the
    // check at the end shows that it survived all the same.
    EXPECT_EQ(pWindow->GetControl<QComboBox>(mw::kGrid)->currentIndex(), -1);
    EXPECT_EQ(pWindow->GetControlText(mw::kGrid), "");
    EXPECT_EQ(pWindow->GetControlText(mw::kState), "Ask");
    EXPECT_EQ(pWindow->GetControlText(mw::kLatLong), "");
    pWindow->GetControl<QComboBox>(mw::kMultiline)->setCurrentIndex(2);
    pWindow->GetControl<QComboBox>(mw::kQTH)->setCurrentIndex(1);

    SetPath(*pWindow, mw::kInputPath, m_folder / "log.adi");
    SetPath(*pWindow, mw::kOutputPath, m_folder / "out.adi");
    // Autofill has to be enabled while the file still exists, since a click on a disabled button
    // does nothing.
    ASSERT_TRUE(pWindow->GetControl(mw::kAutofill)->isEnabled());
    // The input goes away after it was chosen: opening it fails.
    std::filesystem::remove(m_folder / "log.adi");
    // wait() succeeds only for a signal that arrives while it is waiting, so this relies on the
    // run ending after click() has returned.
    QSignalSpy finished(pWindow.get(), &CCorvaneDlg::RunFinished);
    pWindow->GetControl<QPushButton>(mw::kAutofill)->click();
    ASSERT_TRUE(finished.wait(10000));
    EXPECT_EQ(pWindow->GetControlText(mw::kStatusLine), "Autofill failed.");
    EXPECT_FALSE(std::filesystem::exists(m_folder / "out.adi"));

    // In the order of kSelectorEntries: Multiline 2 and QTH 1 were chosen in the window, Grid 5,
    // State 2 and LatLong -1 were in the store beforehand, and the other four were never touched
    // and are written as 0.
    const int aExpected[] = {2, 5, 2, 0, 0, 0, 1, 0, -1};
    // A second store over the same folder shows what was saved there. The default of 99 is none of
    // the expected values, so an entry that was not written fails the comparison.
    auto pReread = test::MakeProfileStore(m_folder / "config");
    for (size_t i = 0; i < std::size(kSelectorEntries); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(pReread->GetProfileInt(settings::kSectionCorvane, kSelectorEntries[i], 99),
                  aExpected[i]);
    }
}

// A code page the files cannot be read in ends the press before anything is opened, and
// says why in the message line.
TEST_F(MainWindowTest, UnusableCodePageFailsTheRun) {
    WriteSetting(*m_pProfile, settings::kCodePage, u"utf-16");
    test::WriteBytes(m_folder / "log.adi", "<call:4>W1AW<eor>\r\n");
    auto pWindow = OpenWindow();
    pWindow->GetControl<QComboBox>(mw::kGrid)->setCurrentIndex(1);
    SetPath(*pWindow, mw::kInputPath, m_folder / "log.adi");
    SetPath(*pWindow, mw::kOutputPath, m_folder / "out.adi");
    // The press fails within the click itself, so there is no signal to wait for and the results
    // can be checked at once.
    pWindow->GetControl<QPushButton>(mw::kAutofill)->click();
    EXPECT_FALSE(pWindow->IsRunning());
    EXPECT_EQ(pWindow->GetControlText(mw::kStatusLine), "Autofill failed.");
    EXPECT_TRUE(
        pWindow->GetControlText(mw::kMessageLine).startsWith("Code page utf-16 cannot be used"));
    EXPECT_FALSE(std::filesystem::exists(m_folder / "out.adi"));
    // The selector's choice is kept although the run failed.
    EXPECT_EQ(m_pProfile->GetProfileInt(settings::kSectionCorvane, u"Grid", 0), 1);
}

TEST_F(MainWindowTest, ResetLoginInfoErasesOnlyWhenConfirmed) {
    struct SCase {
        const char* pszName;
        CModalDriver::Action action;
        bool bErased;
    };
    // Esc and the close box have to count as Cancel: only the Erase Info button may remove
    // anything.
    const SCase aCases[] = {
        {"Erase Info", Click(ids::erase_warning::kEraseInfo), true},
        {"Cancel", Click(ids::erase_warning::kCancel), false},
        {"Esc", test::PressKey(Qt::Key_Escape), false},
        {"close box", test::CloseBox(), false},
    };
    for (const SCase& c : aCases) {
        SCOPED_TRACE(c.pszName);
        // Both logins are stored again for every case, because the confirmed erase of the first
        // case leaves them blank.
        StoreCredentials(*m_pProfile, {u"HamQTH", u"W1TEST", u"secret"});
        StoreCredentials(*m_pProfile, {u"QRZ.com", u"W1FALL", u"fsecret"},
                         ECallbookRole::kFallback);
        auto pWindow = OpenWindow();
        // A marker text: the command reports in the message line and has to leave the status line
        // alone.
        pWindow->ShowStatusLine("kept");
        CModalDriver driver;
        driver.Expect(ids::erase_warning::kForm, c.action);
        pWindow->GetControl<QPushButton>(mw::kResetLoginInfo)->click();
        EXPECT_EQ(driver.GetSeenForms(), std::vector<int>{ids::erase_warning::kForm});
        // Used as the default when reading, it tells a missing entry from a blank one: after the
        // erase the call and the site are still in the store, but without text.
        const std::u16string strAbsent = u"<absent>";
        EXPECT_EQ(m_pProfile->GetProfileString(settings::kSectionCorvane,
                                               settings::kCall.m_pszEntry, strAbsent),
                  c.bErased ? u"" : u"W1TEST");
        EXPECT_EQ(m_pProfile->GetProfilePassword(), c.bErased ? u"" : u"secret");
        EXPECT_EQ(m_pProfile->GetProfileString(settings::kSectionCorvane,
                                               settings::kSite.m_pszEntry, strAbsent),
                  c.bErased ? u"" : u"HamQTH");
        // The fallback's login goes with it; the Fallback choice stays.
        const SCredentials fallback = LoadCredentials(*m_pProfile, ECallbookRole::kFallback);
        EXPECT_EQ(fallback.m_strCall, c.bErased ? u"" : u"W1FALL");
        EXPECT_EQ(fallback.m_strPassword, c.bErased ? u"" : u"fsecret");
        EXPECT_EQ(fallback.m_strSite, u"QRZ.com");
        EXPECT_EQ(pWindow->GetControlText(mw::kStatusLine), "kept");
        EXPECT_EQ(
            pWindow->GetControlText(mw::kMessageLine),
            c.bErased ? "Login info erased: the next run asks for the call and password." : "");
    }
}

// Reset Login Info when the settings file cannot be written: the window says so, and the login
// stays as it was, also as the window's own process reads it.
TEST_F(MainWindowTest, ResetLoginInfoThatCannotWriteSaysSo) {
    StoreCredentials(*m_pProfile, {u"HamQTH", u"W1TEST", u"secret"});
    auto pWindow = OpenWindow();
    const CImmutableFile immutable(m_pProfile->GetSettingsFile().string());
    if (!immutable.GetReason().empty())
        GTEST_SKIP() << immutable.GetReason();
    CModalDriver driver;
    driver.Expect(ids::erase_warning::kForm, Click(ids::erase_warning::kEraseInfo));
    pWindow->GetControl<QPushButton>(mw::kResetLoginInfo)->click();
    EXPECT_TRUE(pWindow->GetControlText(mw::kMessageLine)
                    .startsWith("Login info not erased: the settings file "))
        << pWindow->GetControlText(mw::kMessageLine).toStdString();
    EXPECT_EQ(LoadCredentials(*m_pProfile).m_strCall, u"W1TEST");
    EXPECT_EQ(LoadCredentials(*m_pProfile).m_strPassword, u"secret");
}

// The commands besides the run are in the menu bar (and the Tools and Help ones on the
// context menu too).
TEST_F(MainWindowTest, CommandsAreInTheMenuBar) {
    auto pWindow = OpenWindow();
    QMenuBar* pMenuBar = pWindow->GetMenuBar();
    ASSERT_NE(pMenuBar, nullptr);
    QStringList astrMenus;
    std::map<QString, QStringList> mapItems;
    for (QAction* pMenu : pMenuBar->actions()) {
        astrMenus.append(pMenu->text());
        for (QAction* pItem : pMenu->menu()->actions())
            mapItems[pMenu->text()].append(pItem->text());
    }
    EXPECT_EQ(astrMenus, QStringList({"&File", "&Tools", "&Help"}));
    EXPECT_EQ(mapItems["&File"], QStringList({"&Open review plan...", "", "E&xit"}));
    EXPECT_EQ(mapItems["&Tools"], QStringList({"Select &QSOs...", "Check &log...", "&Settings...",
                                               "&Clear saved answers..."}));
    EXPECT_EQ(mapItems["&Help"], QStringList({"&About Corvane..."}));
    // The menu bar sits above the form, which keeps its proportions under it.
    EXPECT_LE(pMenuBar->geometry().bottom(),
              pWindow->GetControl(mw::kMessageLine)->geometry().top());
    EXPECT_TRUE(pWindow->actions().contains(pWindow->GetAboutAction()));

    CModalDriver driver;
    driver.Expect(ids::about::kForm, Click(ids::about::kOk));
    pWindow->GetAboutAction()->trigger();
    EXPECT_EQ(driver.GetSeenForms(), std::vector<int>{ids::about::kForm});
    EXPECT_TRUE(pWindow->isVisible());
}

// "Clear saved answers" asks first; No keeps them, Yes clears them and says how many.
TEST_F(MainWindowTest, ClearSavedAnswersAsksAndSaysWhatItCleared) {
    const std::string u8Path = CAnswerCache::GetDefaultPath();
    // Opens a cache of its own on every call, so it counts what is saved at the path and not what
    // the window believes. EXPECT is used because ASSERT cannot stand in a function that returns a
    // value.
    auto countSaved = [&u8Path] {
        CAnswerCache cache;
        SAnswerCacheStats stats;
        EXPECT_EQ(cache.Open(u8Path, 1), 0) << cache.GetLastError();
        EXPECT_EQ(cache.GetStats(stats), 0);
        return stats.m_nEntries;
    };
    auto pWindow = OpenWindow();
    QAction* pClear = pWindow->GetClearSavedAnswersAction();
    // No answer is armed here: with nothing to clear, the command may only report and must not
    // open a question.
    pClear->trigger();
    EXPECT_EQ(pWindow->GetControlText(mw::kMessageLine), "There are no saved answers to clear.");
    {
        CAnswerCache cache;
        ASSERT_EQ(cache.Open(u8Path, 1), 0) << cache.GetLastError();
        // One answer of each kind: K1ABC is saved with a text and true, K1NO without a text and
        // with false. The question counts both, and the final message splits them into 1 found and
        // 1 not found.
        ASSERT_EQ(cache.Save("s", "K1ABC", {"<call>K1ABC</call>", 1, true}), 0);
        ASSERT_EQ(cache.Save("s", "K1NO", {"", 1, false}), 0);
    }
    // A marker in the message line; after No it has to be there still.
    pWindow->ShowLoginMessage("before");
    QString strQuestion;
    AnswerMessageBox(QMessageBox::No, &strQuestion);
    pClear->trigger();
    EXPECT_EQ(strQuestion,
              "Clear the 2 saved answers? The next runs ask the services again for every call.");
    EXPECT_EQ(pWindow->GetControlText(mw::kMessageLine), "before");
    EXPECT_EQ(countSaved(), 2);

    AnswerMessageBox(QMessageBox::Yes, nullptr);
    pClear->trigger();
    EXPECT_EQ(pWindow->GetControlText(mw::kMessageLine),
              "Saved answers cleared: 2 (1 found, 1 not found).");
    EXPECT_EQ(countSaved(), 0);
}

// A policy is stored as soon as it is changed, kept whether or not a run follows.
TEST_F(MainWindowTest, PolicyChangesAreKeptWhenChanged) {
    {
        // The block ends the first window's life before the settings are read back, so the values
        // can only come from the store.
        auto pWindow = OpenWindow();
        pWindow->GetControl<QComboBox>(mw::kCQ)->setCurrentIndex(1);
        pWindow->GetControl<QComboBox>(mw::kMultiline)->setCurrentIndex(2);
        pWindow->GetControl<QPushButton>(mw::kExit)->click();
        EXPECT_FALSE(pWindow->isVisible());
    }
    auto pReread = test::MakeProfileStore(m_folder / "config");
    EXPECT_EQ(ReadSetting(*pReread, settings::kCQ), 1);
    EXPECT_EQ(ReadSetting(*pReread, settings::kMultiline), 2);
    EXPECT_EQ(ReadSetting(*pReread, settings::kGrid), 0);
    auto pWindow = OpenWindow();
    EXPECT_EQ(pWindow->GetControlText(mw::kCQ), "Yes");
    EXPECT_EQ(pWindow->GetControlText(mw::kMultiline), "LF");
}

// The folders of the files of the last run are where the file dialogs open when a path field
// is empty.
TEST_F(MainWindowTest, FileDialogsOpenInTheLastFolders) {
    std::filesystem::create_directories(m_folder / "logs");
    std::filesystem::create_directories(m_folder / "filled");
    test::WriteBytes(m_folder / "logs" / "log.adi", "<call:4>W1AW<eor>\r\n");
    {
        auto pWindow = OpenWindow();
        SetPath(*pWindow, mw::kInputPath, m_folder / "logs" / "log.adi");
        // A file name the run refuses: it ends before any lookup.
        SetPath(*pWindow, mw::kOutputPath, m_folder / "filled" / "log.adi");
        // Removed after the path has enabled Autofill, so the button can still be clicked but the
        // input is gone when the run wants it. The folders are remembered even so.
        std::filesystem::remove(m_folder / "logs" / "log.adi");
        QSignalSpy finished(pWindow.get(), &CCorvaneDlg::RunFinished);
        pWindow->GetControl<QPushButton>(mw::kAutofill)->click();
        ASSERT_TRUE(finished.wait(10000));
    }
    // A second window is needed, because the path fields of the first are filled and would decide
    // the folder themselves.
    auto pWindow = OpenWindow();
    for (const auto& [nId, pszFolder] :
         {std::pair{mw::kInputPath, "logs"}, std::pair{mw::kOutputPath, "filled"}}) {
        SCOPED_TRACE(pszFolder);
        QString strOpenedIn;
        // click() blocks while the file dialog is open, and this shot fires inside the dialog's
        // event loop, notes the folder and closes it. If no dialog is found, the string stays
        // empty and the comparison below fails. Capturing it by reference works because click()
        // returns only after the dialog has gone.
        QTimer::singleShot(0, [&strOpenedIn] {
            auto* pDialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (pDialog == nullptr)
                return;
            strOpenedIn = pDialog->directory().absolutePath();
            pDialog->reject();
        });
        pWindow->GetBrowseButton(nId)->click();
        EXPECT_EQ(strOpenedIn, test::ToQPath(m_folder / pszFolder));
    }
}

// A path starting with "~/" is taken in the home folder, for the indicators and for the run.
TEST_F(MainWindowTest, TildeIsTheHomeFolder) {
    const QByteArray u8Home = qgetenv("HOME");
    // HOME belongs to the whole process, so it is put back at the end. The checks in between are
    // EXPECT and not ASSERT: a fatal one would leave the test before the old value is restored.
    qputenv("HOME", QFile::encodeName(test::ToQPath(m_folder.GetPath())));
    test::WriteBytes(m_folder / "log.adi", "<call:4>W1AW<eor>\r\n");
    auto pWindow = OpenWindow();
    pWindow->GetControl<QLineEdit>(mw::kInputPath)->setText("~/log.adi");
    // The same file serves as input and output, so one name shows both sides: found as an input,
    // and warned about as an output.
    pWindow->GetControl<QLineEdit>(mw::kOutputPath)->setText("~/log.adi");
    EXPECT_EQ(pWindow->GetControlText(mw::kInputIndicator), "");
    EXPECT_TRUE(pWindow->GetControl(mw::kAutofill)->isEnabled());
    EXPECT_EQ(pWindow->GetControlText(mw::kOutputIndicator), "< Exists, Overwrite!");
    EXPECT_EQ(pWindow->GetPath(mw::kInputPath), (m_folder / "log.adi").string());
    qputenv("HOME", u8Home);
}

// Exit and the close box end the program; nothing is written to the settings then.
// Closing keeps the window's size and place, and nothing else.
TEST_F(MainWindowTest, ClosingWritesOnlyTheWindowsSizeAndPlace) {
    m_pProfile->WriteProfileInt(settings::kSectionCorvane, u"Grid", 1);
    const std::pair<const char*, std::function<void(CCorvaneDlg&)>> aCases[] = {
        {"Exit", [](CCorvaneDlg& w) { w.GetControl<QPushButton>(mw::kExit)->click(); }},
        {"close box", [](CCorvaneDlg& w) { w.close(); }},
    };
    for (const auto& [pszName, fnClose] : aCases) {
        SCOPED_TRACE(pszName);
        auto pWindow = OpenWindow();
        pWindow->GetControl<QComboBox>(mw::kGrid)->setCurrentIndex(2);
        WriteSetting(*m_pProfile, settings::kWindowGeometry, u"");
        m_pProfile->WriteProfileInt(settings::kSectionCorvane, u"Grid", 0);
        fnClose(*pWindow);
        EXPECT_FALSE(pWindow->isVisible());
        EXPECT_EQ(pWindow->result(), 2);
        EXPECT_EQ(ReadSetting(*m_pProfile, settings::kGrid), 0);
        EXPECT_FALSE(ReadSetting(*m_pProfile, settings::kWindowGeometry).empty());
    }
}

// The window can be made larger: the path fields and the lines take the width, the columns
// keep their order, a message too long for its line ends in "..." with the whole of it in
// reach; the next session opens at the size the window had when it was closed.
TEST_F(MainWindowTest, WindowGrowsAndKeepsItsSizeForTheNextSession) {
    auto pWindow = OpenWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(pWindow.get()));
    const QSize sizeBase = pWindow->size();
    EXPECT_LT(pWindow->minimumWidth(), pWindow->maximumWidth());
    auto geometryOf = [&pWindow](int nId) { return pWindow->GetControl(nId)->geometry(); };
    const QRect rectPath = geometryOf(mw::kInputPath);
    const QRect rectIndicator = geometryOf(mw::kInputIndicator);
    const QRect rectMessage = geometryOf(mw::kMessageLine);
    const QRect rectGrid = geometryOf(mw::kGrid);
    const QRect rectExit = geometryOf(mw::kExit);
    const QString strLong =
        "Filled 36,498 of 40,000 records: grid 120, county 80, state 60, dxcc 6, cq zone 6, "
        "country 6, ituz 6, lat/long 300, name 12,000, qth 9,000; 310 calls left for another run.";
    pWindow->ShowLoginMessage(strLong);
    auto* pMessage = pWindow->GetControl<QLabel>(mw::kMessageLine);
    EXPECT_TRUE(pMessage->text().endsWith(QChar(0x2026))) << pMessage->text().toStdString();
    EXPECT_EQ(pMessage->toolTip(), strLong);
    EXPECT_EQ(pWindow->GetControlText(mw::kMessageLine), strLong);
    const qsizetype nShownBefore = pMessage->text().size();

    pWindow->resize(sizeBase + QSize(300, 40));
    QApplication::processEvents();
    EXPECT_EQ(geometryOf(mw::kInputPath).width(), rectPath.width() + 300);
    EXPECT_EQ(geometryOf(mw::kInputIndicator).x(), rectIndicator.x() + 300);
    EXPECT_EQ(geometryOf(mw::kMessageLine).width(), rectMessage.width() + 300);
    EXPECT_EQ(geometryOf(mw::kGrid), rectGrid);
    EXPECT_EQ(geometryOf(mw::kExit).topLeft(), rectExit.topLeft() + QPoint(300, 40));
    // More of the message shows in the wider line.
    EXPECT_GT(pMessage->text().size(), nShownBefore);
    pWindow->close();

    auto pNext = OpenWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(pNext.get()));
    EXPECT_EQ(pNext->size(), sizeBase + QSize(300, 40));
    EXPECT_EQ(pNext->GetControl(mw::kInputPath)->width(), rectPath.width() + 300);
}

}  // namespace
}  // namespace corvane
