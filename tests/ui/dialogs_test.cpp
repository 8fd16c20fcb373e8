/*
 * Opens each dialog modally, ends it in every way its table lists, and checks the end code, the
 * texts shown and the control that had the focus. A modal call doesn't return until the dialog
 * ends, so a test first hands the driver an action with Expect, then calls the dialog, and
 * afterwards reads what the driver saw. The credentials tests add a profile store in a temporary
 * folder and compare what is stored before and after. Other tests cover text widths at several
 * font sizes, the place of a question shown again, and the version in the about box.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStyle>
#include <QTest>
#include <optional>

#include "adif/dxcc_table.h"
#include "adif/text.h"
#include "callbook/credentials.h"
#include "callbook/profile_store.h"
#include "corvane_version.h"
#include "ui/about_dlg.h"
#include "ui/control_ids.h"
#include "ui/dialog_abort.h"
#include "ui/dialog_erase_warning.h"
#include "ui/dialog_field_replace.h"
#include "ui/dialog_overwrite.h"
#include "ui/qrz_dialog.h"
#include "ui_test_util.h"

namespace corvane {
namespace {

using test::Click;
using test::CloseBox;
using test::CModalDriver;
using test::PressKey;
using test::TypeThenClick;

namespace about = ids::about;
namespace creds = ids::credentials;
namespace overwrite = ids::overwrite;
namespace replace = ids::field_replace;
namespace erase = ids::erase_warning;
namespace confirm = ids::confirm_abort;

// How a dialog can be ended, for the tables below.
struct SEnding {
    // Goes into the trace of a failed check, so the message tells which row of the table it came
    // from.
    const char* pszName;
    CModalDriver::Action action;
};

// Code 1 goes with consent and 2 with every other way out, so closing the dialog by Esc or its
// close box must never count as permission to overwrite.
TEST(DialogOverwriteTest, OnlyOverwriteReplaces) {
    struct SCase {
        SEnding ending;
        int nCode;
        bool bOverwrite;
    };
    const SCase aCases[] = {
        {{"Overwrite", Click(overwrite::kOverwrite)}, 1, true},
        {{"Cancel", Click(overwrite::kCancel)}, 2, false},
        {{"Enter on the initial focus", PressKey(Qt::Key_Return)}, 2, false},
        {{"Esc", PressKey(Qt::Key_Escape)}, 2, false},
        {{"close box", CloseBox()}, 2, false},
    };
    for (const SCase& c : aCases) {
        SCOPED_TRACE(c.ending.pszName);
        CModalDriver driver;
        driver.Expect(overwrite::kForm, c.ending.action);
        // Starts as the opposite of the expected answer, so a dialog that never sets the flag
        // fails in the Cancel rows as well as in the Overwrite row.
        bool bOverwrite = !c.bOverwrite;
        CDialogOverwrite dialog(bOverwrite);
        const int nCode =
            dialog.DoModal(u"The output file out.adi already exists.\r\n\r\nOK to overwrite?");
        EXPECT_EQ(nCode, c.nCode);
        EXPECT_EQ(bOverwrite, c.bOverwrite);
        // An assertion rather than an expectation, because the next line indexes the first entry
        // and would read past the end of an empty list.
        ASSERT_EQ(driver.GetSeen().size(), 1u);
        const test::SSeenDialog& seen = driver.GetSeen()[0];
        EXPECT_EQ(seen.m_strCaption, "File Exists");
        // The question stands on its own line after an empty one.
        EXPECT_EQ(seen.m_mapTexts.at(overwrite::kMessage),
                  "The output file out.adi already exists.\n\nOK to overwrite?");
        // The focus starting on Cancel is what makes an unthinking Enter end with code 2.
        EXPECT_EQ(seen.m_strFocus, QString::number(overwrite::kCancel));
        EXPECT_EQ(driver.GetUnexpectedCount(), 0);
    }
}

TEST(DialogFieldReplaceTest, ShowsTheDifferenceUnderTheFieldLabel) {
    struct SCase {
        std::u16string strField;
        std::u16string strLogged;
        std::u16string strSite;
        QString strLabel;
        QString strLoggedShown;
        QString strSiteShown;
    };
    // Only the dxcc values gain text: the entity's name in brackets, looked up by number, so 110
    // shows as "110 (Hawaii)" and a number without an entity, 999, as "999 (Unknown)". All the
    // other rows expect the logged and site values exactly as they were passed in.
    const SCase aCases[] = {
        {u"gridsquare", u"FN31", u"FN31pr", "Grid Square", "FN31", "FN31pr"},
        {u"dxcc", u"291", u"110", "DXCC Entity", "291 (United States of America)", "110 (Hawaii)"},
        {u"dxcc", u"291", u"999", "DXCC Entity", "291 (United States of America)", "999 (Unknown)"},
        {u"state", u"NY", u"CT", "State", "NY", "CT"},
        {u"cqz", u"4", u"5", "CQ Zone", "4", "5"},
        {u"lat", u"N041 42.835", u"N041 43.000", "Latitude", "N041 42.835", "N041 43.000"},
        {u"lon", u"W072 43.650", u"W072 44.000", "Longitude", "W072 43.650", "W072 44.000"},
        {u"cnty", u"CT,Hartford", u"CT,Tolland", "County", "CT,Hartford", "CT,Tolland"},
        {u"name", u"Hiram", u"Hiram Percy Maxim", "Name", "Hiram", "Hiram Percy Maxim"},
        {u"qth", u"Newington", u"Hartford", "QTH", "Newington", "Hartford"},
    };
    const CDXCCTable dxccTable;
    for (const SCase& c : aCases) {
        SCOPED_TRACE(c.strLabel.toStdString());
        CModalDriver driver;
        driver.Expect(replace::kForm, Click(replace::kLeaveAsIs));
        CDialogFieldReplace dialog(dxccTable);
        // The arguments are the summary line, the field's ADIF name, the logged value and the
        // site's value. The 2 is the code of Leave as is, the button the driver clicks.
        EXPECT_EQ(
            dialog.ShowReplacement(u"2024/01/02 @1200: W1AW", c.strField, c.strLogged, c.strSite),
            2);
        ASSERT_EQ(driver.GetSeen().size(), 1u);
        const test::SSeenDialog& seen = driver.GetSeen()[0];
        EXPECT_EQ(seen.m_strCaption, "Field Replacement");
        EXPECT_EQ(seen.m_mapTexts.at(replace::kSummary), "2024/01/02 @1200: W1AW");
        EXPECT_EQ(seen.m_mapTexts.at(replace::kFieldLabel), c.strLabel);
        EXPECT_EQ(seen.m_mapTexts.at(replace::kLogged), c.strLoggedShown);
        EXPECT_EQ(seen.m_mapTexts.at(replace::kSiteValue), c.strSiteShown);
        EXPECT_EQ(seen.m_strFocus, QString::number(replace::kLeaveAsIs));
    }
}

// Narrow edits must show every text they are given whole, inside their frame, at the usual
// desktop font sizes: the field labels of the replacement dialog and the path indicators of
// the main window.
TEST(FormsTextTest, NarrowEditsShowTheirTextsWhole) {
    struct SCase {
        int nForm;
        int nId;
        QStringList astrTexts;
    };
    // The labels come from the dialog's own function, so a label reworded there is measured here
    // without a change to this test. A new field has to be added to the list by hand.
    QStringList astrLabels;
    for (const char16_t* pszField :
         {u"gridsquare", u"dxcc", u"state", u"cqz", u"lat", u"lon", u"cnty", u"name", u"qth"})
        astrLabels.append(QString::fromStdU16String(CDialogFieldReplace::GetFieldLabel(pszField)));
    const SCase aCases[] = {
        {replace::kForm, replace::kFieldLabel, astrLabels},
        {ids::main_window::kForm, ids::main_window::kInputIndicator, {"< Not Found!"}},
        {ids::main_window::kForm, ids::main_window::kOutputIndicator, {"< Exists, Overwrite!"}},
    };
    for (int nPoints : {8, 9, 10, 11, 12, 14}) {
        // The font has to be in place before the dialog is built, since the form's size in pixels
        // follows the font; that is why each size builds its dialogs anew.
        const test::CFontScope fontScope(nPoints);
        for (const SCase& c : aCases) {
            CFormDialog dialog(c.nForm);
            auto* pEdit = dialog.GetControl<QLineEdit>(c.nId);
            ASSERT_NE(pEdit, nullptr);
            const QMargins margins = pEdit->textMargins();
            // QLineEdit keeps 2 pixels on either side of its text, inside the frame.
            const int nRoom = pEdit->width() -
                              2 * pEdit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth) - 4 -
                              margins.left() - margins.right();
            for (const QString& strText : c.astrTexts) {
                SCOPED_TRACE(testing::Message() << strText.toStdString() << " at " << nPoints);
                EXPECT_LE(pEdit->fontMetrics().horizontalAdvance(strText), nRoom);
            }
        }
    }
}

// The code tells which button ended the question, and the check box is reported separately.
// Ticking it doesn't change the code: with the box checked, Replace still gives 1 and Leave as is
// still gives 2, so a caller has to read both.
TEST(DialogFieldReplaceTest, EndCodesAndTheCheckBox) {
    struct SCase {
        SEnding ending;
        int nCode;
        bool bChecked;
    };
    const SCase aCases[] = {
        {{"Replace", Click(replace::kReplace)}, 1, false},
        {{"Leave as is", Click(replace::kLeaveAsIs)}, 2, false},
        {{"Abort", Click(replace::kAbort)}, 3, false},
        {{"Esc", PressKey(Qt::Key_Escape)}, 2, false},
        {{"close box", CloseBox()}, 2, false},
        {{"Enter on the initial focus", PressKey(Qt::Key_Return)}, 2, false},
        {{"checked, Replace", test::CheckThenClick(replace::kDoSame, replace::kReplace)}, 1, true},
        {{"checked, Leave as is", test::CheckThenClick(replace::kDoSame, replace::kLeaveAsIs)},
         2,
         true},
    };
    const CDXCCTable dxccTable;
    for (const SCase& c : aCases) {
        SCOPED_TRACE(c.ending.pszName);
        CModalDriver driver;
        driver.Expect(replace::kForm, c.ending.action);
        CDialogFieldReplace dialog(dxccTable);
        EXPECT_EQ(dialog.ShowReplacement(u"s", u"gridsquare", u"AA00", u"BB11"), c.nCode);
        // Read after the dialog has ended, so the state of the box has to outlive the modal call.
        EXPECT_EQ(dialog.IsDoSameChecked(), c.bChecked);
        EXPECT_EQ(driver.GetUnexpectedCount(), 0);
    }
}

// A question names its record's place in the run, and the next one opens where the last one
// stood, so the buttons stay under the pointer.
TEST(DialogFieldReplaceTest, NamesTheRecordAndKeepsItsPlace) {
    const CDXCCTable dxccTable;
    // A single dialog object serves both questions, which is how the second can know where the
    // first one stood.
    CDialogFieldReplace dialog(dxccTable);
    QPoint posLeft;
    QPoint posShownAgain;
    CModalDriver driver;
    // The two expectations are used up in order, one for each time the dialog is shown.
    driver.Expect(replace::kForm, [&](CFormDialog& shown) {
        // The shift by 37 and 23 pixels takes the dialog away from where it opened by itself, so
        // opening there again can't pass for having kept the place.
        posLeft = shown.pos() + QPoint(37, 23);
        shown.move(posLeft);
        shown.GetControl<QAbstractButton>(replace::kLeaveAsIs)->click();
    });
    driver.Expect(replace::kForm, [&](CFormDialog& shown) {
        posShownAgain = shown.pos();
        shown.GetControl<QAbstractButton>(replace::kLeaveAsIs)->click();
    });
    // Set before the question is shown. Both numbers get thousands separators: 1234 and 40000
    // become "Record 1,234 of 40,000".
    dialog.SetRecordPlace(1234, 40000);
    EXPECT_EQ(dialog.ShowReplacement(u"s", u"name", u"Bob", u"Robert"), 2);
    // A total of 0 means the number of records isn't known, and the text then leaves out the "of"
    // part.
    dialog.SetRecordPlace(1235, 0);
    EXPECT_EQ(dialog.ShowReplacement(u"s", u"name", u"Al", u"Alan"), 2);
    ASSERT_EQ(driver.GetSeen().size(), 2u);
    EXPECT_EQ(driver.GetSeen()[0].m_mapTexts.at(replace::kRecordPlace), "Record 1,234 of 40,000");
    EXPECT_EQ(driver.GetSeen()[1].m_mapTexts.at(replace::kRecordPlace), "Record 1,235");
    // Compares the position the user left with the one the second question had on opening, taken
    // before its button was clicked.
    EXPECT_EQ(posShownAgain, posLeft);
}

// Esc and the close box count as Continue, so a run is given up only by a click on Abort itself.
TEST(DialogAbortTest, OnlyAbortAborts) {
    const std::pair<SEnding, int> aCases[] = {
        {{"Abort", Click(confirm::kAbort)}, 1},
        {{"Continue", Click(confirm::kContinue)}, 2},
        {{"Esc", PressKey(Qt::Key_Escape)}, 2},
        {{"close box", CloseBox()}, 2},
    };
    for (const auto& [ending, nCode] : aCases) {
        SCOPED_TRACE(ending.pszName);
        CModalDriver driver;
        driver.Expect(confirm::kForm, ending.action);
        CDialogAbort dialog;
        EXPECT_EQ(dialog.DoModal(), nCode);
        ASSERT_EQ(driver.GetSeen().size(), 1u);
        EXPECT_EQ(driver.GetSeen()[0].m_strCaption, "Confirm Abort");
    }
}

// Erasing can't be undone by a later Cancel, so Enter, Esc and the close box all have to give the
// same code as Cancel.
TEST(DialogEraseWarningTest, OnlyEraseInfoConfirms) {
    const std::pair<SEnding, int> aCases[] = {
        {{"Erase Info", Click(erase::kEraseInfo)}, 1},
        {{"Cancel", Click(erase::kCancel)}, 2},
        {{"Enter on the initial focus", PressKey(Qt::Key_Return)}, 2},
        {{"Esc", PressKey(Qt::Key_Escape)}, 2},
        {{"close box", CloseBox()}, 2},
    };
    for (const auto& [ending, nCode] : aCases) {
        SCOPED_TRACE(ending.pszName);
        CModalDriver driver;
        driver.Expect(erase::kForm, ending.action);
        CDialogEraseWarning dialog;
        EXPECT_EQ(dialog.DoModal(), nCode);
        ASSERT_EQ(driver.GetSeen().size(), 1u);
        EXPECT_EQ(driver.GetSeen()[0].m_strCaption, "Warning");
        EXPECT_EQ(driver.GetSeen()[0].m_strFocus, QString::number(erase::kCancel));
    }
}

TEST(AboutDlgTest, ShowsTheProgramsOwnVersion) {
    CModalDriver driver;
    driver.Expect(about::kForm, Click(about::kOk));
    CAboutDlg dialog;
    EXPECT_EQ(dialog.DoModal(), 1);
    ASSERT_EQ(driver.GetSeen().size(), 1u);
    EXPECT_EQ(driver.GetSeen()[0].m_strCaption, "About Corvane");
    QStringList astrTexts;
    // Gathers the text of every label, so the check doesn't depend on which label of the form
    // holds the version.
    for (QLabel* pLabel : dialog.findChildren<QLabel*>())
        astrTexts.append(pLabel->text());
    // The expected text is built from the program's version constant, so a new version needs no
    // change here.
    EXPECT_TRUE(astrTexts.contains(QStringLiteral("Corvane, Version ") + kVersionUtf8))
        << astrTexts.join(u'|').toStdString();
}

// GoogleTest makes a new fixture object for each test, so a login stored by one test is not there
// in the next.
class QRZDialogTest : public ::testing::Test {
protected:
    // Has to stay declared ahead of the profile store: members are initialized in this order, and
    // the store's initializer asks the folder for its path. Destruction runs the other way, so the
    // store goes before its folder.
    test::CTempFolder m_folder;
    std::unique_ptr<CQSettingsProfileStore> m_pProfile = test::MakeProfileStore(m_folder.GetPath());
};

TEST_F(QRZDialogTest, OpensWithTheStoredValues) {
    struct SCase {
        const char* pszName;
        std::optional<std::u16string> optSite;
        QString strShownSite;
    };
    // A stored site is taken over only when it equals a label of the list, letter case included.
    // "hamqth", "Other" and an empty entry all open as QRZ.com, the same as a profile with nothing
    // stored.
    const SCase aCases[] = {
        {"nothing stored", std::nullopt, "QRZ.com"},    {"HamQTH", u"HamQTH", "HamQTH"},
        {"HamQTH in other case", u"hamqth", "QRZ.com"}, {"a typed label", u"Other", "QRZ.com"},
        {"empty after a reset", u"", "QRZ.com"},
    };
    for (const SCase& c : aCases) {
        SCOPED_TRACE(c.pszName);
        // Each row gets a folder and store of its own; with the fixture's store, the login of one
        // row would still be there for the next.
        test::CTempFolder folder;
        auto pProfile = test::MakeProfileStore(folder.GetPath());
        if (c.optSite) {
            StoreCredentials(*pProfile, {*c.optSite, u"W1TEST", u"s3cret;&="});
            // The label as an older version stored it, letter case kept.
            pProfile->WriteProfileString(settings::kSectionCorvane, settings::kSite.m_pszEntry,
                                         *c.optSite);
        }
        CModalDriver driver;
        driver.Expect(creds::kForm, Click(creds::kCancel));
        CQRZDialog dialog(*pProfile);
        EXPECT_EQ(dialog.DoModal(), 2);
        ASSERT_EQ(driver.GetSeen().size(), 1u);
        const test::SSeenDialog& seen = driver.GetSeen()[0];
        EXPECT_EQ(seen.m_strCaption, "Site credentials");
        EXPECT_EQ(seen.m_mapTexts.at(creds::kSite), c.strShownSite);
        EXPECT_EQ(seen.m_mapTexts.at(creds::kCall), c.optSite ? "W1TEST" : "");
        // The control holds the password as plain text, with its ; & and = unchanged; only the
        // echo mode checked below keeps it from being shown.
        EXPECT_EQ(seen.m_mapTexts.at(creds::kPassword), c.optSite ? "s3cret;&=" : "");
        EXPECT_EQ(dialog.GetControl<QLineEdit>(creds::kPassword)->echoMode(), QLineEdit::Password);
    }
}

// Save when the password cannot be stored (the key file made a folder): the dialog says why and
// stays open, and the stored login stays whole.
TEST_F(QRZDialogTest, SaveThatCannotStoreSaysSoAndStaysOpen) {
    StoreCredentials(*m_pProfile, {u"HamQTH", u"OLD", u"oldpass"});
    const std::filesystem::path pathKey =
        CQSettingsProfileStore::GetKeyFilePath(m_folder.GetPath());
    // The file has to go first, as a directory can't be created where a file already stands.
    std::filesystem::remove(pathKey);
    std::filesystem::create_directory(pathKey);
    QString strInfo;
    bool bOpenAfterSave = false;
    {
        CModalDriver driver;
        driver.Expect(creds::kForm, [&](CFormDialog& form) {
            // TypeThenClick only builds an action; calling it with the form at once lets this step
            // look at the dialog after Save and still inside the modal call.
            TypeThenClick({{creds::kCall, "NEW"}, {creds::kPassword, "newpass"}},
                          creds::kSave)(form);
            bOpenAfterSave = form.isVisible();
            strInfo = static_cast<CQRZDialog&>(form).GetInfoText();
            // Save has left the dialog open, so something else has to end it, or DoModal would not
            // return.
            Click(creds::kCancel)(form);
        });
        CQRZDialog dialog(*m_pProfile);
        // The 2 comes from the Cancel at the end of the action; a Save that had gone through would
        // have given 1.
        EXPECT_EQ(dialog.DoModal(), 2);
    }
    EXPECT_TRUE(bOpenAfterSave);
    EXPECT_TRUE(strInfo.startsWith(
        "The credentials were not stored: no key to protect the password could be had"))
        << strInfo.toStdString();
    // Only the password needs the key, yet the user ID must not be changed either: NEW beside the
    // old password would be a login that belongs to nobody.
    EXPECT_EQ(
        m_pProfile->GetProfileString(settings::kSectionCorvane, settings::kCall.m_pszEntry, u""),
        u"OLD");
}

TEST_F(QRZDialogTest, SaveStoresWhatWasEnteredAndCancelNothing) {
    // The login that the cancelled round has to leave alone and the saved round has to replace.
    StoreCredentials(*m_pProfile, {u"HamQTH", u"OLD", u"oldpass"});
    {
        CModalDriver driver;
        driver.Expect(creds::kForm, TypeThenClick({{creds::kCall, "NEW"},
                                                   {creds::kPassword, "newpass"},
                                                   {creds::kSite, "Other"}},
                                                  creds::kCancel));
        CQRZDialog dialog(*m_pProfile);
        EXPECT_EQ(dialog.DoModal(), 2);
    }
    EXPECT_EQ(
        m_pProfile->GetProfileString(settings::kSectionCorvane, settings::kCall.m_pszEntry, u""),
        u"OLD");
    // Read through the store's password call, which gives the plain text back, unlike the raw
    // entry checked at the end of this test.
    EXPECT_EQ(m_pProfile->GetProfilePassword(), u"oldpass");
    EXPECT_EQ(
        m_pProfile->GetProfileString(settings::kSectionCorvane, settings::kSite.m_pszEntry, u""),
        u"HamQTH");
    {
        // The site chosen from the list is stored; empty values as empty.
        CModalDriver driver;
        driver.Expect(creds::kForm, TypeThenClick({{creds::kCall, ""},
                                                   {creds::kPassword, "p&ss;word"},
                                                   {creds::kSite, "QRZ.com"}},
                                                  creds::kSave));
        CQRZDialog dialog(*m_pProfile);
        EXPECT_EQ(dialog.DoModal(), 1);
    }
    // The default "absent" tells an entry stored as empty from one that doesn't exist; with an
    // empty default both would look the same.
    EXPECT_EQ(m_pProfile->GetProfileString(settings::kSectionCorvane, settings::kCall.m_pszEntry,
                                           u"absent"),
              u"");
    EXPECT_EQ(m_pProfile->GetProfilePassword(), u"p&ss;word");
    EXPECT_EQ(
        m_pProfile->GetProfileString(settings::kSectionCorvane, settings::kSite.m_pszEntry, u""),
        u"QRZ.com");
    // The password is kept only in its protected form.
    EXPECT_EQ(
        m_pProfile->GetProfileString(settings::kSectionCorvane, settings::kPassword.m_pszEntry, u"")
            .rfind(u"enc1:", 0),
        0u);
}

// The dialog opens with the focus in User ID, and the Site list cannot be typed into: what the
// user types at once is the user ID, and the site stored is one of the list's.
TEST_F(QRZDialogTest, TypingAtOnceFillsTheUserIdNotTheSite) {
    CQRZDialog dialog(*m_pProfile);
    // open() returns at once, unlike DoModal, so the test can type into the dialog itself and
    // needs no driver.
    dialog.open();
    dialog.activateWindow();
    // Qt reports a focus widget only for the active window, so the focus checks below have to wait
    // for this.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    auto* pSite = dialog.GetControl<QComboBox>(creds::kSite);
    EXPECT_FALSE(pSite->isEditable());
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    // Each control has its number as object name, and 1005 is the one that takes the user ID.
    EXPECT_EQ(QApplication::focusWidget()->objectName().toStdString(), "1005");
    QTest::keyClicks(QApplication::focusWidget(), "DEMO");
    // Even with the focus on the list, letters only choose among its items.
    pSite->setFocus();
    // None of these letters begins the label of a list item, so the choice has to stay at QRZ.com.
    QTest::keyClicks(pSite, "xyz");
    EXPECT_EQ(dialog.GetControlText(creds::kSite).toStdString(), "QRZ.com");
    dialog.GetControl<QAbstractButton>(creds::kSave)->click();
    // Loaded from the profile rather than read from the dialog, so this shows what Save wrote.
    const SCredentials stored = LoadCredentials(*m_pProfile);
    EXPECT_EQ(ToUtf8(stored.m_strSite), "QRZ.com");
    EXPECT_EQ(ToUtf8(stored.m_strCall), "DEMO");
}

// The fallback's question names its service, keeps its site and stores the fallback's entries
// only, the password protected.
TEST_F(QRZDialogTest, FallbackQuestionStoresTheFallbacksLogin) {
    StoreCredentials(*m_pProfile, {u"QRZ.com", u"PRIMARY", u"primarypw"});
    // Both logins live in the same profile and are told apart by the role; the call above, which
    // names none, stores the primary one.
    StoreCredentials(*m_pProfile, {u"HamQTH", u"OLD", u"oldpass"}, ECallbookRole::kFallback);
    CModalDriver driver;
    driver.Expect(
        creds::kForm,
        TypeThenClick({{creds::kCall, "NEW"}, {creds::kPassword, "new&pass"}}, creds::kSave));
    // Passing a site turns the dialog into the fallback's question: it shows that site whatever
    // the primary login says, and Save writes to the fallback's entries.
    CQRZDialog dialog(*m_pProfile, u"HamQTH", nullptr);
    EXPECT_EQ(dialog.DoModal(), 1);
    ASSERT_EQ(driver.GetSeen().size(), 1u);
    const auto& seen = driver.GetSeen()[0];
    // The caption is short enough for the narrow dialog's title bar (room left for its icon and
    // close box); the line above the fields says what the login is for.
    EXPECT_EQ(seen.m_strCaption, "Fallback: HamQTH");
    EXPECT_LT(QFontMetrics(QApplication::font()).horizontalAdvance(seen.m_strCaption) + 80,
              dialog.width());
    EXPECT_EQ(dialog.GetInfoText(),
              "HamQTH is the fallback callbook: enter its user ID and password.");
    EXPECT_EQ(seen.m_mapTexts.at(creds::kSite), "HamQTH");
    EXPECT_EQ(seen.m_mapTexts.at(creds::kCall), "OLD");
    // With the list disabled the user can't move the fallback's login to another service.
    EXPECT_FALSE(dialog.GetControl(creds::kSite)->isEnabled());

    const SCredentials fallback = LoadCredentials(*m_pProfile, ECallbookRole::kFallback);
    EXPECT_EQ(fallback.m_strSite, u"HamQTH");
    EXPECT_EQ(fallback.m_strCall, u"NEW");
    EXPECT_EQ(fallback.m_strPassword, u"new&pass");
    // rfind with position 0 can match only at the very start, so 0 means the entry begins with the
    // prefix, and any other entry gives npos.
    EXPECT_EQ(m_pProfile
                  ->GetProfileString(settings::kSectionCorvane,
                                     settings::kFallbackPassword.m_pszEntry, u"")
                  .rfind(u"enc1:", 0),
              0u);
    // Without a role the primary login is loaded; it has to come back as stored at the top,
    // untouched by the fallback's Save.
    const SCredentials primary = LoadCredentials(*m_pProfile);
    EXPECT_EQ(primary.m_strCall, u"PRIMARY");
    EXPECT_EQ(primary.m_strPassword, u"primarypw");
}

}  // namespace
}  // namespace corvane
