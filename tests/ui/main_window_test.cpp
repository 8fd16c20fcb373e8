#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "adif/dxcc_table.h"
#include "cache/answer_cache.h"
#include "callbook/credentials.h"
#include "callbook/settings.h"
#include "corvane_version.h"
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

class MainWindowTest : public ::testing::Test {
protected:
    // The window as the program opens it, over the store as it is at that moment.
    std::unique_ptr<CCorvaneDlg> OpenWindow() {
        auto pWindow = std::make_unique<CCorvaneDlg>(*m_pProfile, m_dxccTable);
        pWindow->show();
        return pWindow;
    }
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
    for (int nId : mw::kSelectors) {
        if (nId != mw::kMultiline) {
            EXPECT_EQ(pWindow->GetControlText(nId), "No") << nId;
        }
    }
    EXPECT_FALSE(pWindow->GetControl(mw::kAutofill)->isEnabled());
    EXPECT_FALSE(pWindow->GetControl(mw::kStop)->isEnabled());
    EXPECT_EQ(pWindow->GetControlText(mw::kMessageLine), "");
    EXPECT_EQ(pWindow->GetControlText(mw::kStatusLine), "");
    EXPECT_EQ(pWindow->GetControlText(mw::kInputIndicator), "");
    EXPECT_EQ(pWindow->GetControlText(mw::kOutputIndicator), "");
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
        QTest::keyClick(pEdit, ch.toLatin1());
        vecEnabled.push_back(pWindow->GetControl(mw::kAutofill)->isEnabled());
        vecIndicator.push_back(pWindow->GetControlText(mw::kInputIndicator));
    }
    ASSERT_EQ(pEdit->text(), strPath);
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
    m_pProfile->WriteProfileInt(settings::kSectionCorvane, u"Grid", 5);
    m_pProfile->WriteProfileInt(settings::kSectionCorvane, u"State", 2);
    m_pProfile->WriteProfileInt(settings::kSectionCorvane, u"LatLong", -1);
    test::WriteBytes(m_folder / "log.adi", "<call:4>W1AW<eor>\r\n");
    auto pWindow = OpenWindow();
    EXPECT_EQ(pWindow->GetControl<QComboBox>(mw::kGrid)->currentIndex(), -1);
    EXPECT_EQ(pWindow->GetControlText(mw::kGrid), "");
    EXPECT_EQ(pWindow->GetControlText(mw::kState), "Ask");
    EXPECT_EQ(pWindow->GetControlText(mw::kLatLong), "");
    pWindow->GetControl<QComboBox>(mw::kMultiline)->setCurrentIndex(2);
    pWindow->GetControl<QComboBox>(mw::kQTH)->setCurrentIndex(1);

    SetPath(*pWindow, mw::kInputPath, m_folder / "log.adi");
    SetPath(*pWindow, mw::kOutputPath, m_folder / "out.adi");
    ASSERT_TRUE(pWindow->GetControl(mw::kAutofill)->isEnabled());
    // The input goes away after it was chosen: opening it fails.
    std::filesystem::remove(m_folder / "log.adi");
    QSignalSpy finished(pWindow.get(), &CCorvaneDlg::RunFinished);
    pWindow->GetControl<QPushButton>(mw::kAutofill)->click();
    ASSERT_TRUE(finished.wait(10000));
    EXPECT_EQ(pWindow->GetControlText(mw::kStatusLine), "Autofill failed.");
    EXPECT_FALSE(std::filesystem::exists(m_folder / "out.adi"));

    const int aExpected[] = {2, 5, 2, 0, 0, 0, 1, 0, -1};
    auto pReread = test::MakeProfileStore(m_folder / "config");
    for (size_t i = 0; i < std::size(kSelectorEntries); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(pReread->GetProfileInt(settings::kSectionCorvane, kSelectorEntries[i], 99),
                  aExpected[i]);
    }
}

// The Fallback selector shows the stored choice (None for none, nothing for a label it does not
// offer) and stores its own at the start of a run; a label it does not offer stays stored.
TEST_F(MainWindowTest, FallbackSelectorFollowsItsSetting) {
    const struct {
        const char* m_pszName;
        const char16_t* m_pszStored;  // null: absent
        const char* m_pszShown;
        int m_nChoose;  // -1: leave as shown
        const char16_t* m_pszAfterRun;
    } kCases[] = {
        {"nothing stored", nullptr, "None", 2, u"HamQTH"},
        {"HamQTH", u"HamQTH", "HamQTH", 0, u""},
        {"QRZ.com", u"QRZ.com", "QRZ.com", -1, u"QRZ.com"},
        {"a label typed by hand", u"Other", "", -1, u"Other"},
    };
    test::WriteBytes(m_folder / "log.adi", "<call:4>W1AW<eor>\r\n");
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.m_pszName);
        if (c.m_pszStored != nullptr)
            WriteSetting(*m_pProfile, settings::kFallback, c.m_pszStored);
        auto pWindow = OpenWindow();
        EXPECT_EQ(pWindow->GetControlText(mw::kFallback), c.m_pszShown);
        if (c.m_nChoose >= 0)
            pWindow->GetControl<QComboBox>(mw::kFallback)->setCurrentIndex(c.m_nChoose);
        SetPath(*pWindow, mw::kInputPath, m_folder / "log.adi");
        // An output in a folder that does not exist: the run fails before any lookup.
        SetPath(*pWindow, mw::kOutputPath, m_folder / "none" / "out.adi");
        QSignalSpy finished(pWindow.get(), &CCorvaneDlg::RunFinished);
        pWindow->GetControl<QPushButton>(mw::kAutofill)->click();
        // The run's end reaches the window through its event loop, so it is still running here.
        ASSERT_TRUE(pWindow->IsRunning());
        EXPECT_FALSE(pWindow->GetControl(mw::kFallback)->isEnabled());
        ASSERT_TRUE(finished.wait(10000));
        EXPECT_TRUE(pWindow->GetControl(mw::kFallback)->isEnabled());
        EXPECT_EQ(ReadSetting(*m_pProfile, settings::kFallback), c.m_pszAfterRun);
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
    pWindow->GetControl<QPushButton>(mw::kAutofill)->click();
    EXPECT_FALSE(pWindow->IsRunning());
    EXPECT_EQ(pWindow->GetControlText(mw::kStatusLine), "Autofill failed.");
    EXPECT_TRUE(
        pWindow->GetControlText(mw::kMessageLine).startsWith("Code page utf-16 cannot be used"));
    EXPECT_FALSE(std::filesystem::exists(m_folder / "out.adi"));
    EXPECT_EQ(m_pProfile->GetProfileInt(settings::kSectionCorvane, u"Grid", 0), 1);
}

TEST_F(MainWindowTest, ResetLoginInfoErasesOnlyWhenConfirmed) {
    struct SCase {
        const char* pszName;
        CModalDriver::Action action;
        bool bErased;
    };
    const SCase aCases[] = {
        {"Erase Info", Click(ids::erase_warning::kEraseInfo), true},
        {"Cancel", Click(ids::erase_warning::kCancel), false},
        {"Esc", test::PressKey(Qt::Key_Escape), false},
        {"close box", test::CloseBox(), false},
    };
    for (const SCase& c : aCases) {
        SCOPED_TRACE(c.pszName);
        StoreCredentials(*m_pProfile, {u"HamQTH", u"W1TEST", u"secret"});
        StoreCredentials(*m_pProfile, {u"QRZ.com", u"W1FALL", u"fsecret"},
                         ECallbookRole::kFallback);
        auto pWindow = OpenWindow();
        pWindow->ShowStatusLine("kept");
        CModalDriver driver;
        driver.Expect(ids::erase_warning::kForm, c.action);
        pWindow->GetControl<QPushButton>(mw::kResetLoginInfo)->click();
        EXPECT_EQ(driver.GetSeenForms(), std::vector<int>{ids::erase_warning::kForm});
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
    }
}

TEST_F(MainWindowTest, AboutIsOnTheWindowsContextMenu) {
    auto pWindow = OpenWindow();
    QAction* pAbout = pWindow->GetAboutAction();
    ASSERT_NE(pAbout, nullptr);
    EXPECT_EQ(pAbout->text(), "&About Corvane...");
    EXPECT_EQ(pWindow->contextMenuPolicy(), Qt::ActionsContextMenu);
    EXPECT_TRUE(pWindow->actions().contains(pAbout));
    CModalDriver driver;
    driver.Expect(ids::about::kForm, Click(ids::about::kOk));
    pAbout->trigger();
    EXPECT_EQ(driver.GetSeenForms(), std::vector<int>{ids::about::kForm});
    EXPECT_TRUE(pWindow->isVisible());
}

// The check box stores CacheDays: 0 when cleared, the days in use (shown in its text) when
// ticked again.
TEST_F(MainWindowTest, UseSavedAnswersMapsToCacheDays) {
    struct SCase {
        const char* pszName;
        int nStored;  // -1: nothing stored
        bool bChecked;
        QString strText;
        int nTicked;
    };
    const SCase aCases[] = {
        {"nothing stored", -1, true, "Use saved answers (30 days)", 30},
        {"90 days", 90, true, "Use saved answers (90 days)", 90},
        {"off", 0, false, "Use saved answers (30 days)", 30},
    };
    for (const SCase& c : aCases) {
        SCOPED_TRACE(c.pszName);
        if (c.nStored >= 0)
            WriteSetting(*m_pProfile, settings::kCacheDays, c.nStored);
        auto pWindow = OpenWindow();
        auto* pBox = pWindow->GetControl<QCheckBox>(mw::kUseSavedAnswers);
        EXPECT_EQ(pBox->isChecked(), c.bChecked);
        EXPECT_EQ(pBox->text(), c.strText);
        pBox->click();
        EXPECT_EQ(ReadSetting(*m_pProfile, settings::kCacheDays), c.bChecked ? 0 : c.nTicked);
        pBox->click();
        EXPECT_EQ(ReadSetting(*m_pProfile, settings::kCacheDays), c.bChecked ? c.nTicked : 0);
    }
}

TEST_F(MainWindowTest, ClearSavedAnswersIsOnTheWindowsContextMenu) {
    const std::string u8Path = CAnswerCache::GetDefaultPath();
    {
        CAnswerCache cache;
        ASSERT_EQ(cache.Open(u8Path, 1), 0) << cache.GetLastError();
        ASSERT_EQ(cache.Save("s", "K1ABC", {"<call>K1ABC</call>", 1, true}), 0);
    }
    auto pWindow = OpenWindow();
    QAction* pClear = pWindow->GetClearSavedAnswersAction();
    ASSERT_NE(pClear, nullptr);
    EXPECT_EQ(pClear->text(), "Clear saved answers");
    EXPECT_TRUE(pWindow->actions().contains(pClear));
    pClear->trigger();
    EXPECT_EQ(pWindow->GetControlText(mw::kMessageLine), "Saved answers cleared.");
    CAnswerCache cache;
    ASSERT_EQ(cache.Open(u8Path, 1), 0);
    SAnswerCacheStats stats;
    ASSERT_EQ(cache.GetStats(stats), 0);
    EXPECT_EQ(stats.m_nEntries, 0);
}

// Exit, Esc and the close box end the program; nothing is written to the settings then.
TEST_F(MainWindowTest, ClosingWritesNothing) {
    m_pProfile->WriteProfileInt(settings::kSectionCorvane, u"Grid", 1);
    const std::filesystem::path pathSettings = m_pProfile->GetSettingsFile();
    const std::string u8Before = test::ReadBytes(pathSettings);
    const std::pair<const char*, std::function<void(CCorvaneDlg&)>> aCases[] = {
        {"Exit", [](CCorvaneDlg& w) { w.GetControl<QPushButton>(mw::kExit)->click(); }},
        {"Esc", [](CCorvaneDlg& w) { QTest::keyClick(&w, Qt::Key_Escape); }},
        {"close box", [](CCorvaneDlg& w) { w.close(); }},
    };
    for (const auto& [pszName, fnClose] : aCases) {
        SCOPED_TRACE(pszName);
        auto pWindow = OpenWindow();
        pWindow->GetControl<QComboBox>(mw::kGrid)->setCurrentIndex(2);
        fnClose(*pWindow);
        EXPECT_FALSE(pWindow->isVisible());
        EXPECT_EQ(pWindow->result(), 2);
        EXPECT_EQ(test::ReadBytes(pathSettings), u8Before);
    }
}

}  // namespace
}  // namespace corvane
