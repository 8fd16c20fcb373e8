/*
 * Drives the settings dialog through a shown main window and compares what the controls show, what
 * the profile store holds once the dialog has closed, and what the run's own option readers make
 * of it. Tests put values into the store first, then open the dialog with OpenSettings(), whose
 * action runs while the dialog is open and copies what it sees into locals for the checks that
 * follow. One table of number settings serves both the test of stored changes and the test of
 * restored defaults. The last fixture adds a whole run against a fake callbook, so that a changed
 * setting can be seen in the output file.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QTest>
#include <map>
#include <optional>

#include "adif/text.h"
#include "callbook/credentials.h"
#include "callbook/settings.h"
#include "callbook_window_test.h"
#include "run/run_options.h"
#include "ui/control_ids.h"
#include "ui/corvane_dlg.h"
#include "ui/settings_dlg.h"
#include "ui_test_util.h"

namespace corvane {
namespace {

using test::CModalDriver;

namespace sd = ids::settings_dlg;

// A number control's value: 1 or 0 for a check box.
int GetNumber(CFormDialog& dialog, int nId) {
    // This relies on GetControl() giving null when the control is not a check box; anything else
    // is taken for a spin box, so the id must belong to one of the two.
    if (auto* pCheck = dialog.GetControl<QCheckBox>(nId))
        return pCheck->isChecked() ? 1 : 0;
    return dialog.GetControl<QSpinBox>(nId)->value();
}

// The counterpart of GetNumber(): any value but 0 ticks a check box. A spin box pulls a value
// outside its range to the nearest limit, so a test has to choose one the control admits.
void SetNumber(CFormDialog& dialog, int nId, int nValue) {
    if (auto* pCheck = dialog.GetControl<QCheckBox>(nId))
        pCheck->setChecked(nValue != 0);
    else
        dialog.GetControl<QSpinBox>(nId)->setValue(nValue);
}

// One number setting followed from the store to its control and back to the store.
struct SNumberCase {
    const char* m_pszName;
    int m_nId;
    // Also supplies the default that Restore Defaults is checked against.
    const SIntSetting* m_pKey;
    std::optional<int> m_nStored;  // none: absent
    // Expected on opening: the default where nothing is stored, or where the stored number stands
    // for it.
    int m_nShown;
    // Differs from m_nShown in each row; with equal values the test could not tell a stored change
    // from an untouched setting.
    int m_nChosen;
};

// The concurrency row, for example, stores 0, expects the control to show 4, sets 1 and expects 1
// in the store. The control ids are keys of the maps the tests fill, so an id may have only one
// row.
const SNumberCase kNumberCases[] = {
    {"portable home call", sd::kPortableHomeCall, &settings::kPortableHomeCall, {}, 1, 0},
    {"lookup limit", sd::kMaxLookups, &settings::kMaxLookups, 100, 100, 0},
    {"concurrency 0 is the default", sd::kConcurrency, &settings::kConcurrency, 0, 4, 1},
    {"found answers' days", sd::kCacheDays, &settings::kCacheDays, {}, 30, 0},
    {"not-found answers' days", sd::kCacheNotFoundDays, &settings::kCacheNotFoundDays, 3, 3, 10},
    {"confirmed QSOs", sd::kProtectConfirmed, &settings::kProtectConfirmed, {}, 1, 0},
    {"centre-of-area locations", sd::kCentroidLocations, &settings::kCentroidLocations, {}, 0, 1},
    {"old QSOs", sd::kReplaceWithinYears, &settings::kReplaceWithinYears, {}, 0, 10},
    {"upload marks", sd::kMarkModified, &settings::kMarkModified, {}, 0, 1},
    {"value checks", sd::kCheckValues, &settings::kCheckValues, {}, 1, 0},
};

// GoogleTest builds a new fixture for each test, so each starts with an empty folder and a store
// of its own.
class SettingsWindowTest : public ::testing::Test {
protected:
    // The window is already up when a test writes its settings, so the dialog must read the store
    // when it is opened for the test to see them.
    void SetUp() override {
        m_pWindow = std::make_unique<CCorvaneDlg>(*m_pProfile, m_dxccTable);
        m_pWindow->show();
    }

    // The Settings command of the Tools menu, the dialog handled by the action.
    std::vector<int> OpenSettings(CModalDriver::Action action) {
        // The driver has to exist and know its answer before the command is triggered: trigger()
        // returns only after the dialog has closed, and the driver's timer answers it meanwhile.
        CModalDriver driver;
        driver.Expect(sd::kForm, std::move(action));
        m_pWindow->GetSettingsAction()->trigger();
        // A dialog the action was not meant for is cancelled by the driver and counted here.
        EXPECT_EQ(driver.GetUnexpectedCount(), 0);
        return driver.GetSeenForms();
    }

    // The order of these members matters. The window uses the store and the store uses the folder,
    // so they are built in that order and destroyed in reverse, the folder's files last.
    test::CTempFolder m_folder;
    std::unique_ptr<CQSettingsProfileStore> m_pProfile =
        test::MakeProfileStore(m_folder / "config");
    const CDXCCTable m_dxccTable;
    std::unique_ptr<CCorvaneDlg> m_pWindow;
};

// On a screen lower than the form, the dialog still fits, its buttons whole below the controls
// that scroll; Tab still passes the controls in the form's order and brings each into view.
TEST_F(SettingsWindowTest, FitsALowScreenWithTheButtonsInView) {
    // Built directly and shown without a modal loop, so the test itself can send keys and look at
    // the geometry between them.
    CSettingsDlg dialog(*m_pProfile, m_pWindow.get());
    const QRect rectScreen = dialog.screen()->availableGeometry();
    // The ordinary run's screen is tall enough; ctest runs this test again on a 1280 x 800
    // screen at 1.5 times, where the form is taller (CORVANE_LOW_SCREEN=1).
    if (dialog.ToPixelsY(dialog.GetForm().m_sizeDlu.height()) <= rectScreen.height()) {
        // In the run meant for the low screen a skip would pass unnoticed with nothing checked, so
        // there it is a failure.
        if (qEnvironmentVariableIsSet("CORVANE_LOW_SCREEN"))
            FAIL() << "the form is not taller than the low screen";
        GTEST_SKIP() << "the screen is taller than the form";
    }
    dialog.show();
    // Showing the dialog queues layout and resize events; the geometry is final only after they
    // are handled.
    QApplication::processEvents();
    EXPECT_TRUE(rectScreen.contains(dialog.frameGeometry()))
        << dialog.frameGeometry().height() << " high on " << rectScreen.height();
    auto* pArea = dialog.findChild<QScrollArea*>();
    ASSERT_NE(pArea, nullptr);
    // These controls must stay outside the scroll area, or scrolling could carry them out of
    // sight.
    for (int nId : {sd::kOk, sd::kCancel, sd::kRestoreDefaults, sd::kError}) {
        SCOPED_TRACE(nId);
        QWidget* pControl = dialog.GetControl(nId);
        EXPECT_FALSE(pArea->isAncestorOf(pControl));
        // A control's own position is relative to its parent, so it is mapped to the dialog before
        // the comparison.
        EXPECT_TRUE(dialog.rect().contains(
            QRect(pControl->mapTo(&dialog, QPoint(0, 0)), pControl->size())));
    }

    // The expected order comes from the form's list of controls, not from Qt's focus chain, which
    // is what is being tested. Controls that Tab does not stop at are left out.
    std::vector<QWidget*> vecOrder;
    for (int i = 0; i < dialog.GetForm().m_aControls.size(); ++i) {
        QWidget* pControl = dialog.GetControlAt(i);
        if (pControl->focusPolicy() & Qt::TabFocus)
            vecOrder.push_back(pControl);
    }
    // With two stops, forward and backward look the same, so at least three are needed to prove an
    // order.
    ASSERT_GT(vecOrder.size(), 2u);
    vecOrder.front()->setFocus();
    // The loop runs one step past the end: with 12 stops, i = 12 gives index 0, so Tab on the last
    // control must lead back to the first.
    for (size_t i = 1; i <= vecOrder.size(); ++i) {
        QWidget* pExpected = vecOrder[i % vecOrder.size()];
        SCOPED_TRACE(pExpected->objectName().toStdString());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QApplication::processEvents();
        // Stops at the first wrong stop, as each later step starts from the control reached here.
        ASSERT_EQ(QApplication::focusWidget(), pExpected);
        if (pArea->isAncestorOf(pExpected)) {
            // In viewport coordinates a control scrolled off the top has a negative y, and one
            // below the visible part ends beyond the viewport's height.
            const QRect rectShown(pExpected->mapTo(pArea->viewport(), QPoint(0, 0)),
                                  pExpected->size());
            EXPECT_TRUE(pArea->viewport()->rect().contains(rectShown))
                << rectShown.y() << "+" << rectShown.height() << " in "
                << pArea->viewport()->height();
        }
    }
}

// Every setting shows as stored (or its default), a change is stored on OK and is what the
// next run's options read.
TEST_F(SettingsWindowTest, ChangesAreStoredAndReadByTheNextRun) {
    for (const SNumberCase& c : kNumberCases) {
        if (c.m_nStored)
            WriteSetting(*m_pProfile, *c.m_pKey, *c.m_nStored);
    }
    // Filled by reference from the action, which has finished by the time OpenSettings() returns.
    std::map<int, int> mapShown;
    QString strFallbackShown;
    QString strCodePageShown;
    QString strNameShown;
    // Starts as a text the control would not show, so the empty text expected below can only have
    // been read from the dialog.
    QString strLotwShown = "?";
    OpenSettings([&](CFormDialog& dialog) {
        strLotwShown = dialog.GetControlText(sd::kLotwReport);
        // The spaces at both ends and after the comma must be dropped when the list is read back,
        // while the one inside "lotw one.adi" belongs to the path.
        dialog.SetControlText(sd::kLotwReport, " /logs/lotw one.adi, /logs/lotw2.adi ");
        for (const SNumberCase& c : kNumberCases) {
            // Read before it is set, or the map would hold the test's own choice.
            mapShown[c.m_nId] = GetNumber(dialog, c.m_nId);
            SetNumber(dialog, c.m_nId, c.m_nChosen);
        }
        strFallbackShown = dialog.GetControlText(sd::kFallback);
        strCodePageShown = dialog.GetControlText(sd::kCodePage);
        strNameShown = dialog.GetControlText(sd::kNameFormat);
        auto* pFallback = dialog.GetControl<QComboBox>(sd::kFallback);
        pFallback->setCurrentIndex(pFallback->findText("HamQTH"));
        dialog.SetControlText(sd::kCodePage, "windows-1250");
        // The third entry; the check of the stored value below ties it to "nickname".
        dialog.GetControl<QComboBox>(sd::kNameFormat)->setCurrentIndex(2);
        dialog.GetControl<QAbstractButton>(sd::kOk)->click();
    });
    for (const SNumberCase& c : kNumberCases) {
        SCOPED_TRACE(c.m_pszName);
        EXPECT_EQ(mapShown[c.m_nId], c.m_nShown);
        EXPECT_EQ(ReadSetting(*m_pProfile, *c.m_pKey), c.m_nChosen);
    }
    EXPECT_EQ(strFallbackShown, "None");
    EXPECT_EQ(strCodePageShown, "auto");
    EXPECT_EQ(strNameShown, "First and last name");
    EXPECT_EQ(ReadSetting(*m_pProfile, settings::kFallback), u"HamQTH");
    EXPECT_EQ(ReadSetting(*m_pProfile, settings::kCodePage), u"windows-1250");
    EXPECT_EQ(ReadSetting(*m_pProfile, settings::kNameFormat), u"nickname");
    EXPECT_EQ(strLotwShown, "");

    // What a run started now takes from the store.
    const CRunOptions options;
    // The options are left as constructed, so the values checked here come from the store: the
    // chosen 0 for confirmed QSOs reads as false, the chosen 10 for old QSOs as 10 years.
    const SGuardSettings guards = GetGuardSettings(options, *m_pProfile);
    EXPECT_FALSE(guards.m_bProtectConfirmed);
    EXPECT_TRUE(guards.m_bCentroidLocations);
    EXPECT_EQ(guards.m_nReplaceWithinYears, 10);
    EXPECT_TRUE(guards.m_bMarkModified);
    EXPECT_FALSE(guards.m_bCheckValues);
    EXPECT_EQ(GetConcurrency(options, *m_pProfile), 1);
    EXPECT_EQ(GetLotwReportPaths(options, *m_pProfile),
              (std::vector<std::string>{"/logs/lotw one.adi", "/logs/lotw2.adi"}));
}

// Cancel writes nothing; OK without a change writes nothing either, so values no control can
// show stay as they were typed into the settings file.
TEST_F(SettingsWindowTest, OnlyWhatTheUserChangedIsWritten) {
    WriteSetting(*m_pProfile, settings::kFallback, u"Other");
    WriteSetting(*m_pProfile, settings::kNameFormat, u"shout");
    WriteSetting(*m_pProfile, settings::kConcurrency, 99);
    // The file is compared byte for byte, so even a rewrite that only moved or reformatted entries
    // would be noticed.
    const std::string u8Before = test::ReadBytes(m_pProfile->GetSettingsFile());
    QString strFallbackShown = "?";
    OpenSettings([&](CFormDialog& dialog) {
        strFallbackShown = dialog.GetControlText(sd::kFallback);
        // Gives Cancel a real change to discard.
        SetNumber(dialog, sd::kMarkModified, 1);
        dialog.GetControl<QAbstractButton>(sd::kCancel)->click();
    });
    // A stored service that is not in the list leaves it without a selection, rather than falling
    // back to "None".
    EXPECT_EQ(strFallbackShown, "");
    EXPECT_EQ(test::ReadBytes(m_pProfile->GetSettingsFile()), u8Before);
    // A dialog that stored whatever its controls show would replace "Other" here with the empty
    // selection.
    OpenSettings(test::Click(sd::kOk));
    EXPECT_EQ(test::ReadBytes(m_pProfile->GetSettingsFile()), u8Before);
}

// Restore Defaults shows every default; a code page that cannot be used keeps the dialog open
// and says why in it, and nothing is written until the choices can be kept.
TEST_F(SettingsWindowTest, RestoreDefaultsAndAnUnusableCodePage) {
    for (const SNumberCase& c : kNumberCases)
        WriteSetting(*m_pProfile, *c.m_pKey, c.m_nChosen);
    WriteSetting(*m_pProfile, settings::kCodePage, u"UTF-8");
    std::map<int, int> mapRestored;
    QString strCodePage;
    QString strError;
    bool bOpenAfterError = false;
    OpenSettings([&](CFormDialog& dialog) {
        // Only the controls change at this point; the values reach the store with the OK that is
        // accepted.
        dialog.GetControl<QAbstractButton>(sd::kRestoreDefaults)->click();
        for (const SNumberCase& c : kNumberCases)
            mapRestored[c.m_nId] = GetNumber(dialog, c.m_nId);
        strCodePage = dialog.GetControlText(sd::kCodePage);
        dialog.SetControlText(sd::kCodePage, "utf-16");
        dialog.GetControl<QAbstractButton>(sd::kOk)->click();
        // click() returns once the dialog has dealt with OK, so this sees whether the refused code
        // page kept it open. It must be read before the second OK closes the dialog.
        bOpenAfterError = dialog.isVisible();
        strError = dialog.GetControlText(sd::kError);
        // A usable code page lets the second OK through, which stores the restored defaults as
        // well.
        dialog.SetControlText(sd::kCodePage, "auto");
        dialog.GetControl<QAbstractButton>(sd::kOk)->click();
    });
    for (const SNumberCase& c : kNumberCases) {
        SCOPED_TRACE(c.m_pszName);
        EXPECT_EQ(mapRestored[c.m_nId], c.m_pKey->m_nDefault);
        EXPECT_EQ(ReadSetting(*m_pProfile, *c.m_pKey), c.m_pKey->m_nDefault);
    }
    EXPECT_EQ(strCodePage, "auto");
    EXPECT_TRUE(bOpenAfterError);
    EXPECT_TRUE(strError.startsWith("Code page utf-16 cannot be used")) << strError.toStdString();
    EXPECT_EQ(ReadSetting(*m_pProfile, settings::kCodePage), u"auto");
}

// The dialog names the site the runs log in to, and the Fallback list offers "None" and every
// service but that one.
TEST_F(SettingsWindowTest, SiteInUseIsNamedAndNeverOfferedAsFallback) {
    // The cases share one store, and a site written by one stays for the next, so the case with
    // nothing stored has to come first.
    const struct {
        const char* m_pszName;
        const char16_t* m_pszSite;  // null: nothing stored
        QStringList m_astrItems;
        const char* m_pszHeading;
    } kCases[] = {
        {"nothing stored", nullptr, {"None", "HamQTH"}, "Callbook: QRZ.com"},
        {"QRZ.com", u"QRZ.com", {"None", "HamQTH"}, "Callbook: QRZ.com"},
        {"HamQTH", u"HamQTH", {"None", "QRZ.com"}, "Callbook: HamQTH"},
        {"erased login", u"", {"None", "HamQTH"}, "Callbook: QRZ.com"},
        {"a label typed once", u"QRZ.comDEMO", {"None", "HamQTH"}, "Callbook: QRZ.com"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.m_pszName);
        if (c.m_pszSite != nullptr)
            WriteSetting(*m_pProfile, settings::kSite, c.m_pszSite);
        QStringList astrItems;
        QString strHeading;
        OpenSettings([&astrItems, &strHeading](CFormDialog& dialog) {
            auto* pFallback = dialog.GetControl<QComboBox>(sd::kFallback);
            for (int i = 0; i < pFallback->count(); ++i)
                astrItems.append(pFallback->itemText(i));
            strHeading = dialog.GetControlText(sd::kSiteInUse);
            // Cancelled, so that a case leaves nothing behind but the site it wrote itself.
            dialog.reject();
        });
        // Compares the order as well: "None" first, then the service not in use.
        EXPECT_EQ(astrItems, c.m_astrItems);
        EXPECT_EQ(strHeading.toStdString(), c.m_pszHeading);
    }
}

// A message about an unusable code page goes when the settings are changed.
TEST_F(SettingsWindowTest, ACodePageMessageGoesWhenTheSettingsChange) {
    // Written straight to the store, because the dialog refuses this code page on OK.
    WriteSetting(*m_pProfile, settings::kCodePage, u"utf-16");
    test::WriteBytes(m_folder / "log.adi", "<call:4>W1AW<eor>\r\n");
    m_pWindow->GetControl<QLineEdit>(ids::main_window::kInputPath)
        ->setText(test::ToQPath(m_folder / "log.adi"));
    m_pWindow->GetControl<QAbstractButton>(ids::main_window::kAutofill)->click();
    // Without the message in place first, the empty line checked at the end would prove nothing.
    ASSERT_TRUE(m_pWindow->GetControlText(ids::main_window::kMessageLine).startsWith("Code page"));
    OpenSettings([](CFormDialog& dialog) {
        dialog.SetControlText(sd::kCodePage, "UTF-8");
        dialog.GetControl<QAbstractButton>(sd::kOk)->click();
    });
    EXPECT_EQ(m_pWindow->GetControlText(ids::main_window::kMessageLine), "");
}

// The setting chosen in the dialog changes what the next run writes: upload marks.
class SettingsRunTest : public test::CallbookWindowTest {};

// The record starts with an upload status of Y and no grid. The run adds the grid from the fake
// station, which changes the record, and with upload marks switched on the status must then become
// M.
TEST_F(SettingsRunTest, AChangedSettingReachesTheNextRun) {
    m_fake.AddStation("W1AW", {{"call", "W1AW"}, {"grid", "FN31pr"}});
    test::WriteBytes(m_pathInput, "<call:4>W1AW<qrzcom_qso_upload_status:1>Y<eor>\r\n");
    SetPaths();
    CModalDriver driver;
    driver.Expect(sd::kForm, [](CFormDialog& dialog) {
        dialog.GetControl<QCheckBox>(sd::kMarkModified)->setChecked(true);
        dialog.GetControl<QAbstractButton>(sd::kOk)->click();
    });
    // Returns after the driver has ticked the box and pressed OK, so the setting is stored before
    // Run() starts.
    m_pWindow->GetSettingsAction()->trigger();
    ASSERT_EQ(driver.GetSeenForms(), std::vector<int>{sd::kForm});
    ASSERT_TRUE(Run());
    EXPECT_EQ(m_pWindow->GetControlText(ids::main_window::kStatusLine), "Autofill completed.");
    const std::string u8Output = test::ReadBytes(m_pathOutput);
    // The added grid proves that the record was changed, which is what the mark below depends on.
    EXPECT_NE(u8Output.find("<gridsquare:6>FN31pr"), std::string::npos) << u8Output;
    EXPECT_NE(u8Output.find("<qrzcom_qso_upload_status:1>M"), std::string::npos) << u8Output;
}

}  // namespace
}  // namespace corvane
