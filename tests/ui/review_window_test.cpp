/*
 * Drives the review window through the widgets a user has, then checks the outcome in the table
 * model, in the labels and in the bytes of the written files. Review() makes a run that stops for
 * the decisions and gives the window or null. Rows are found by call and field label, and a row
 * number holds only until a filter or the sort order changes. Dialogs block the click that opens
 * them, so a driver or a zero timer is armed before that click. The window, the plan files and the
 * plan reader used for the command line are held to the same results.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <algorithm>

#include "app/key_file_store.h"
#include "app/settings_store.h"
#include "review/apply_plan.h"
#include "review/plan_reader.h"
#include "review_window_fixture.h"
#include "ui/cell_tip_delegate.h"
#include "ui/control_ids.h"

namespace corvane {
namespace {

namespace mw = ids::main_window;

using ReviewWindowTest = test::ReviewWindowFixture;

// The message line of the main window.
std::string MessageLine(CCorvaneDlg& window) {
    return window.GetControlText(mw::kMessageLine).toStdString();
}

// The plan key where corvane-cli takes it from.
PlanKey CliPlanKey() {
    // The store is opened on the default config home and not through the test's window, so a plan
    // saved by the window and read with this key shows that both agree on the key. The key is
    // zero-filled first: a failed load is reported but does not stop the function, which then
    // still returns a defined value.
    CKeyFileStore store(
        CQSettingsProfileStore::GetPlanKeyFilePath(CQSettingsProfileStore::GetDefaultConfigHome()));
    PlanKey key{};
    EXPECT_EQ(store.LoadOrCreateKey(key), 0);
    return key;
}

// The text with its first from replaced by to.
std::string ReplaceFirst(std::string u8Text, const std::string& u8From, const std::string& u8To) {
    // A text that is not found is reported and the text is returned as it was, since
    // std::string::replace throws on npos. Repeated calls with the same text reach one occurrence
    // after the other only when the replacement no longer contains it, as with ",ask,ask," turned
    // into ",ask,accept,".
    const size_t nAt = u8Text.find(u8From);
    EXPECT_NE(nAt, std::string::npos) << u8From;
    return nAt == std::string::npos ? u8Text : u8Text.replace(nAt, u8From.size(), u8To);
}

// The decisions of the shown rows, as the decision column says them.
std::vector<QString> Decisions(CReviewDlg& review) {
    // The texts come in the shown order, so two results are equal only when the number of rows,
    // their order and the decisions all agree.
    return test::ReviewWindowFixture::Column(review, CChangeTableModel::kDecision);
}

// Follows one review to its end: narrow the rows by filters, decide them in each way the window
// offers, write, then look at the list of written changes and save it as CSV.
TEST_F(ReviewWindowTest, FiltersAndBulkDecisionsThenWrite) {
    CReviewDlg* pReview = Review();
    ASSERT_NE(pReview, nullptr);
    EXPECT_FALSE(std::filesystem::exists(m_pathOutput)) << "nothing is written yet";
    CChangeTableModel& model = pReview->GetModel();
    auto* pGroup = pReview->findChild<QComboBox*>("groupFilter");
    auto* pUndecided = pReview->findChild<QCheckBox*>("undecidedOnly");
    auto* pCall = pReview->findChild<QLineEdit*>("callSearch");
    auto* pFooter = pReview->findChild<QLabel*>("footer");
    // Counted while no filter is set, so it stands for the whole review; rowCount() covers only
    // the shown rows. In the footer text below, QString::arg fills both places of %1 at once, so
    // the first number is the total and the shown count alike.
    const int nAll = model.rowCount();
    // Three locators and one DXCC to decide; states, names, addresses and routes decided.
    EXPECT_EQ(pFooter->text(), QStringLiteral("%1 changes: %2 accepted, 0 rejected, 4 to decide; "
                                              "%1 shown")
                                   .arg(nAll)
                                   .arg(nAll - 4));
    // DXCC values with their entity names.
    const int nDXCC = FindRow(*pReview, "W1AW", "DXCC Entity");
    // FindRow gives -1 when there is no such change, and the cells read below would then belong to
    // no row, so the test stops here.
    ASSERT_GE(nDXCC, 0);
    EXPECT_EQ(model.index(nDXCC, CChangeTableModel::kLogged).data().toString(), "110 (Hawaii)");
    EXPECT_EQ(model.index(nDXCC, CChangeTableModel::kSite).data().toString(),
              "291 (United States of America)");
    // The check box has three states: checked is accepted, unchecked is rejected, and partially
    // checked is still to decide.
    EXPECT_EQ(model.index(nDXCC, CChangeTableModel::kDecision).data(Qt::CheckStateRole),
              QVariant(Qt::PartiallyChecked));

    // The groups in the main window's order.
    QStringList astrGroups;
    for (int i = 0; i < pGroup->count(); ++i)
        astrGroups.append(pGroup->itemText(i));
    // The steps below choose groups by their position in this list: 0 is all fields, 1 is Grid and
    // 3 is State. A change of the order needs a change of those numbers here and in the test of
    // the kept value.
    EXPECT_EQ(astrGroups, QStringList({"All fields", "Grid", "County", "State", "DXCC", "CQ Zone",
                                       "QTH", "Name", "Lat/Long", "Other"}));

    pUndecided->setChecked(true);
    EXPECT_EQ(Column(*pReview, CChangeTableModel::kHow),
              std::vector<QString>(4, QStringLiteral("Ask")));
    EXPECT_EQ(Decisions(*pReview), std::vector<QString>(4, QStringLiteral("to decide")));
    // The filters add up: of the four undecided rows the group leaves the three locators, and the
    // call search below leaves one of these. The search takes a part of a call in either case, so
    // "k1a" finds K1ABC.
    pGroup->setCurrentIndex(1);  // Grid
    EXPECT_EQ(Column(*pReview, CChangeTableModel::kField),
              std::vector<QString>(3, QStringLiteral("Grid Square")));
    pCall->setText("k1a");
    EXPECT_EQ(Column(*pReview, CChangeTableModel::kCall), std::vector<QString>{"K1ABC"});
    pCall->clear();
    // All filters are taken off before the decisions, so that FindRow looks among every change
    // again and a decided row does not drop out of the view.
    pUndecided->setChecked(false);
    pGroup->setCurrentIndex(0);

    // The first W1AW locator accepted by selection; every change of K1ABC rejected by its
    // call; the whole State group rejected; the DXCC change ticked in its check box.
    QTableView* pTable = pReview->GetTable();
    const int nGrid = FindRow(*pReview, "W1AW", "Grid Square");
    pTable->selectionModel()->select(
        model.index(nGrid, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    pReview->findChild<QPushButton*>("acceptSelection")->click();
    // The button takes the call from the current row, so the locator only serves to reach a row of
    // K1ABC; the other changes of that call are rejected with it.
    pTable->setCurrentIndex(model.index(FindRow(*pReview, "K1ABC", "Grid Square"), 0));
    pReview->findChild<QPushButton*>("rejectCall")->click();
    pGroup->setCurrentIndex(3);  // State
    // Clicking a disabled button does nothing in Qt, so without this check a missing group
    // rejection would show only later, in the written file.
    ASSERT_TRUE(pReview->findChild<QPushButton*>("rejectGroup")->isEnabled());
    pReview->findChild<QPushButton*>("rejectGroup")->click();
    pGroup->setCurrentIndex(0);
    // "All fields" is no single group, so there is nothing for the group button to act on.
    EXPECT_FALSE(pReview->findChild<QPushButton*>("rejectGroup")->isEnabled());
    // Sets the check state through the model, which is what the table view does when the box is
    // clicked.
    model.setData(
        model.index(FindRow(*pReview, "W1AW", "DXCC Entity"), CChangeTableModel::kDecision),
        Qt::Checked, Qt::CheckStateRole);
    // Of the four open changes, one W1AW locator and the DXCC are now accepted and the K1ABC
    // locator is rejected: 4 - 3 leaves the locator of the other W1AW record. All rows are shown,
    // as no filter is set.
    EXPECT_TRUE(pFooter->text().endsWith(QStringLiteral("1 to decide; %1 shown").arg(nAll)))
        << pFooter->text().toStdString();
    // Taken after the last decision; the list of written changes must later have exactly this many
    // rows.
    const int64_t nAccepted = model.CountDecided(EDecision::kAccept);

    // Write asks first while a change is still to decide; Cancel keeps the review.
    {
        // The driver must exist before the click, because the message box runs its own event loop
        // and click() returns only once the box is answered.
        test::CStandardDialogDriver driver;
        driver.ExpectMessageBox(QMessageBox::Cancel);
        pReview->findChild<QPushButton*>("write")->click();
        EXPECT_EQ(driver.GetSeen(), std::vector<QString>{"1 change is still to decide and will "
                                                         "not be written. Write?"});
        EXPECT_EQ(driver.GetUnexpectedCount(), 0);
    }
    EXPECT_TRUE(pReview->isVisible());
    EXPECT_FALSE(m_pWindow->IsRunning());
    EXPECT_FALSE(std::filesystem::exists(m_pathOutput));
    {
        test::CStandardDialogDriver driver;
        driver.ExpectMessageBox(QMessageBox::Yes);
        ASSERT_TRUE(ClickAndWait(pReview->findChild<QPushButton*>("write")));
        // Nothing pending means that the question did come; a Write that skipped it would
        // otherwise pass as well.
        EXPECT_EQ(driver.GetPendingCount(), 0u);
    }
    const std::string u8Output = test::ReadBytes(m_pathOutput);
    // The first record gets the accepted locator but keeps NY, since the State group was rejected,
    // and its DXCC becomes 291. The K1ABC record keeps BB11bb. The last record keeps CC22cc, as a
    // change still to decide is left out just like a rejected one.
    for (const char* pszWritten :
         {"<gridsquare:6>FN31pr<state:2>NY", "<dxcc:3>291",
          "<gridsquare:6>BB11bb<call:5>K1ABC<qso_date:8>20240103<eor>", "<gridsquare:6>CC22cc"})
        EXPECT_NE(u8Output.find(pszWritten), std::string::npos) << pszWritten << "\n" << u8Output;
    // These are the proposed values that were rejected. "K1ABC<address" would appear if an address
    // had been added right after the call in the record whose changes were all rejected.
    for (const char* pszNotWritten : {"<state:2>NH", "<state:2>CT", "K1ABC<address", "FN42aa"})
        EXPECT_EQ(u8Output.find(pszNotWritten), std::string::npos) << pszNotWritten;
    EXPECT_EQ(m_pWindow->GetControlText(mw::kStatusLine), "Autofill completed.");
    EXPECT_TRUE(m_pWindow->GetControlText(mw::kMessageLine).startsWith("2 records changed: "))
        << MessageLine(*m_pWindow);

    // "Show changes..." lists what was written, read-only, counts only that, and saves it as
    // CSV (".csv" added to a name without one) in the words the window shows.
    auto* pShow = m_pWindow->GetControl<QPushButton>(mw::kShowChanges);
    ASSERT_TRUE(pShow->isEnabled());
    // The start values differ from the expected ones, so the checks after the click fail if the
    // timer finds no window and returns early.
    int nShown = -1;
    bool bCheckable = true;
    QString strFooter;
    std::vector<QString> vecHow;
    int nOnInput = 0;
    int nSaved = -1;
    QString strWarning;
    const std::string u8Input = test::ReadBytes(m_pathInput);
    // The click on "Show changes..." returns only after that window is closed, so the timer works
    // inside its event loop. It copies out what the checks need, as the window is closed by then,
    // and ends with accept() to let the click return.
    QTimer::singleShot(0, [&] {
        CReviewDlg* pShown = m_pWindow->GetReviewWindow();
        if (pShown == nullptr)
            return;
        nShown = pShown->GetModel().rowCount();
        bCheckable =
            pShown->GetModel().flags(pShown->GetModel().index(0, 7)) & Qt::ItemIsUserCheckable;
        strFooter = pShown->findChild<QLabel*>("footer")->text();
        vecHow = Column(*pShown, CChangeTableModel::kHow);
        // The logs are refused, named in a warning.
        QTimer::singleShot(0, [&] {
            // SaveCsv blocks while its warning is open, so this inner timer is set before the call
            // and closes the box from within it.
            if (auto* pBox = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                strWarning = pBox->text();
                pBox->reject();
            }
        });
        nOnInput = pShown->SaveCsv(test::ToQPath(m_pathInput));
        nSaved = pShown->SaveCsv(test::ToQPath(m_folder / "changes"));
        pShown->accept();
    });
    pShow->click();
    EXPECT_EQ(nShown, nAccepted);
    EXPECT_FALSE(bCheckable);
    EXPECT_EQ(
        strFooter,
        QStringLiteral("%1 of %2 proposed changes written; %1 shown").arg(nAccepted).arg(nAll));
    EXPECT_EQ(vecHow, std::vector<QString>(static_cast<size_t>(nAccepted), "reviewed"));
    EXPECT_EQ(nOnInput, -1);
    EXPECT_EQ(strWarning.toStdString(),
              "The CSV file is the same file as the input log: " + m_pathInput.string() + ".");
    // The refused save must not have touched the log, not even by truncating it.
    EXPECT_EQ(test::ReadBytes(m_pathInput), u8Input);
    EXPECT_EQ(nSaved, 0);
    // Only the owner may read and write the file, which is mode 0600.
    EXPECT_EQ(std::filesystem::status(m_folder / "changes.csv").permissions(),
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    const std::string u8Csv = test::ReadBytes(m_folder / "changes.csv");
    // The line breaks at both ends pin the whole row. The CSV has the plain values: the field is
    // "dxcc" and not "DXCC Entity", the date has no dashes, and 110 and 291 stand without the
    // entity names that the table adds.
    EXPECT_NE(u8Csv.find("\r\n1,W1AW,20240102,,dxcc,110,291,reviewed,QRZ.com\r\n"),
              std::string::npos)
        << u8Csv;
}

// Space in the table decides the selected rows: accepted, then rejected once all are accepted.
TEST_F(ReviewWindowTest, SpaceTogglesTheSelectedRows) {
    CReviewDlg* pReview = Review();
    ASSERT_NE(pReview, nullptr);
    CChangeTableModel& model = pReview->GetModel();
    QTableView* pTable = pReview->GetTable();
    const int nFirst = FindRow(*pReview, "W1AW", "Grid Square");
    const int nSecond = FindRow(*pReview, "W1AW", "DXCC Entity");
    ASSERT_GE(nFirst, 0);
    ASSERT_GE(nSecond, 0);
    // One of them accepted already: Space accepts both; again, it rejects both.
    model.DecideRows({nFirst}, EDecision::kAccept);
    pTable->selectionModel()->select(
        model.index(nFirst, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    // Adds the second row to the selection; ClearAndSelect as above would drop the first one.
    pTable->selectionModel()->select(model.index(nSecond, 0),
                                     QItemSelectionModel::Select | QItemSelectionModel::Rows);
    pTable->setFocus();
    auto decisions = [&] {
        return std::vector<QVariant>{
            model.index(nFirst, CChangeTableModel::kDecision).data(Qt::CheckStateRole),
            model.index(nSecond, CChangeTableModel::kDecision).data(Qt::CheckStateRole)};
    };
    // At the start one row is accepted and the other is to decide, so not all are accepted and
    // Space accepts both. The second press finds both accepted and rejects them; the third finds
    // none accepted and accepts them again.
    for (Qt::CheckState eExpected : {Qt::Checked, Qt::Unchecked, Qt::Checked}) {
        QTest::keyClick(pTable, Qt::Key_Space);
        EXPECT_EQ(decisions(), std::vector<QVariant>(2, QVariant(eExpected)));
    }
}

// No decision is made by hand here, so Cancel is expected to close without a question and no
// dialog driver is armed.
TEST_F(ReviewWindowTest, CancelLeavesAnExistingOutputUntouched) {
    test::WriteBytes(m_pathOutput, "an older output");
    CReviewDlg* pReview = Review();
    ASSERT_NE(pReview, nullptr);
    pReview->findChild<QPushButton*>("cancel")->click();
    // The main window may let go of the review only after the click has returned, so the test
    // waits for it before it looks at the file and the labels.
    EXPECT_TRUE(test::WaitUntil([this] { return m_pWindow->GetReviewWindow() == nullptr; }));
    EXPECT_EQ(test::ReadBytes(m_pathOutput), "an older output");
    EXPECT_EQ(m_pWindow->GetControlText(mw::kMessageLine),
              "Review cancelled: nothing was written.");
    EXPECT_FALSE(m_pWindow->GetControl(mw::kShowChanges)->isEnabled());
}

// Cancel on "File Exists" after Write: back in the review with every decision, the old output
// kept; Write again and Overwrite writes.
TEST_F(ReviewWindowTest, FileExistsCancelReturnsToTheReview) {
    test::WriteBytes(m_pathOutput, "an older output");
    CReviewDlg* pReview = Review();
    ASSERT_NE(pReview, nullptr);
    const int nGrid = FindRow(*pReview, "K1ABC", "Grid Square");
    pReview->GetModel().DecideRows({nGrid}, EDecision::kReject);
    // With the K1ABC locator rejected and the DXCC accepted, two of the four open changes remain,
    // so both presses of Write below bring up the question about undecided changes.
    pReview->GetModel().DecideGroup(EFieldGroup::kDXCC, EDecision::kAccept);
    const std::vector<QString> vecDecisions = Decisions(*pReview);
    {
        // One driver answers the program's own forms, named by their id, and the other answers the
        // standard message boxes. Both have to be in place before the click, as one Write opens
        // one of each.
        test::CModalDriver forms;
        forms.Expect(ids::overwrite::kForm, test::Click(ids::overwrite::kCancel));
        test::CStandardDialogDriver boxes;
        boxes.ExpectMessageBox(QMessageBox::Yes);  // two locators still to decide
        // The wait also succeeds for a run that ended without writing, so the checks below tell
        // what came of it.
        ASSERT_TRUE(ClickAndWait(pReview->findChild<QPushButton*>("write")));
        EXPECT_EQ(forms.GetPendingCount(), 0u);
        EXPECT_EQ(boxes.GetPendingCount(), 0u);
    }
    // The same pointer shows that the review was kept and not built anew, so pReview can still be
    // used below.
    ASSERT_EQ(m_pWindow->GetReviewWindow(), pReview);
    EXPECT_TRUE(pReview->isVisible());
    EXPECT_EQ(Decisions(*pReview), vecDecisions);
    EXPECT_EQ(test::ReadBytes(m_pathOutput), "an older output");
    EXPECT_EQ(m_pWindow->GetControlText(mw::kStatusLine), "Autofill completed.")
        << "the status of the review, not a failure";
    EXPECT_EQ(MessageLine(*m_pWindow), "Nothing was written; the existing output file was kept.");
    // Said in the review too, where the user is.
    auto* pWriteError = pReview->findChild<QLabel*>("writeError");
    ASSERT_NE(pWriteError, nullptr);
    EXPECT_TRUE(pWriteError->isVisible());
    EXPECT_NE(pWriteError->text().indexOf("the existing output file was kept"), -1)
        << pWriteError->text().toStdString();

    test::CModalDriver forms;
    forms.Expect(ids::overwrite::kForm, test::Click(ids::overwrite::kOverwrite));
    test::CStandardDialogDriver boxes;
    boxes.ExpectMessageBox(QMessageBox::Yes);
    ASSERT_TRUE(ClickAndWait(pReview->findChild<QPushButton*>("write")));
    EXPECT_EQ(m_pWindow->GetReviewWindow(), nullptr);
    const std::string u8Output = test::ReadBytes(m_pathOutput);
    // The accepted DXCC is written and the rejected locator is not, so the decisions made before
    // the cancelled overwrite are the ones that took effect.
    EXPECT_NE(u8Output.find("<dxcc:3>291"), std::string::npos) << u8Output;
    EXPECT_NE(u8Output.find("<gridsquare:6>BB11bb"), std::string::npos) << u8Output;
}

// A review saved as a plan with changes still to decide, left, and continued later from the
// main window; the finished plan is one corvane-cli --apply writes exactly as the window does.
TEST_F(ReviewWindowTest, PlanSavedOpenedAgainAndSharedWithTheCli) {
    CReviewDlg* pReview = Review();
    ASSERT_NE(pReview, nullptr);
    pReview->GetModel().DecideRows({FindRow(*pReview, "K1ABC", "Grid Square")}, EDecision::kReject);
    pReview->GetModel().DecideRows({FindRow(*pReview, "W1AW", "DXCC Entity")}, EDecision::kAccept);
    // Decisions made since the review opened count as unsaved. SavePlan clears that state, and
    // Cancel relies on it when it closes without a question.
    ASSERT_TRUE(pReview->HasUnsavedDecisions());
    const std::vector<QString> vecDecisions = Decisions(*pReview);
    // The name has no ending, so the plan is written to plan.csv, as SaveCsv does for the list of
    // changes.
    ASSERT_EQ(pReview->SavePlan(test::ToQPath(m_folder / "plan")), 0);
    const std::filesystem::path pathPlan = m_folder / "plan.csv";
    EXPECT_TRUE(std::filesystem::exists(pathPlan));
    EXPECT_FALSE(pReview->HasUnsavedDecisions());
    // Saved: Cancel asks nothing.
    {
        // Nothing is expected of this driver; it is there to record a box if one opens.
        test::CStandardDialogDriver boxes;
        pReview->findChild<QPushButton*>("cancel")->click();
        EXPECT_TRUE(boxes.GetSeen().empty());
    }
    ASSERT_TRUE(test::WaitUntil([this] { return m_pWindow->GetReviewWindow() == nullptr; }));
    EXPECT_EQ(MessageLine(*m_pWindow),
              "Review closed: nothing was written; its decisions are saved in plan.csv.");

    // The plan of another input is refused.
    QAction* pOpenPlan = nullptr;
    for (QAction* pAction : m_pWindow->actions()) {
        if (pAction->text() == "&Open review plan...")
            pOpenPlan = pAction;
    }
    ASSERT_NE(pOpenPlan, nullptr);
    const std::string u8Input = test::ReadBytes(m_pathInput);
    // One blank at the end leaves the records as they were but makes it a different file, which is
    // enough for the plan to be refused.
    test::WriteBytes(m_folder / "other.adi", u8Input + " ");
    m_pWindow->GetControl<QLineEdit>(mw::kInputPath)
        ->setText(test::ToQPath(m_folder / "other.adi"));
    {
        test::CStandardDialogDriver files;
        files.ExpectFile(test::ToQPath(pathPlan));
        pOpenPlan->trigger();
        EXPECT_EQ(files.GetPendingCount(), 0u);
    }
    EXPECT_EQ(m_pWindow->GetReviewWindow(), nullptr);
    EXPECT_NE(MessageLine(*m_pWindow).find("was made from another input file"), std::string::npos)
        << MessageLine(*m_pWindow);

    // Puts the fixture's own paths back, so that the plan meets the input it was made from.
    SetPaths();
    {
        test::CStandardDialogDriver files;
        files.ExpectFile(test::ToQPath(pathPlan));
        pOpenPlan->trigger();
    }
    // The first review window is gone, so the pointer has to be fetched again before it is used.
    pReview = m_pWindow->GetReviewWindow();
    ASSERT_NE(pReview, nullptr);
    EXPECT_TRUE(pReview->isVisible());
    EXPECT_EQ(pReview->windowTitle(), "Review Changes - plan.csv");
    // The rows still to decide come back as such, beside the accepted and rejected ones. The
    // opened plan counts as saved until a decision changes.
    EXPECT_EQ(Decisions(*pReview), vecDecisions);
    EXPECT_FALSE(pReview->HasUnsavedDecisions());

    // Every change decided and saved over the plan ("File Exists" answered): the plan --apply
    // reads with the key where corvane-cli finds it, written to a second output.
    pReview->GetModel().DecideGroup(EFieldGroup::kGrid, EDecision::kAccept);
    {
        test::CModalDriver forms;
        forms.Expect(ids::overwrite::kForm, test::Click(ids::overwrite::kOverwrite));
        ASSERT_EQ(pReview->SavePlan(test::ToQPath(pathPlan)), 0);
        EXPECT_EQ(forms.GetPendingCount(), 0u);
    }
    EXPECT_EQ(std::filesystem::status(pathPlan).permissions(),
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    CChangePlan plan;
    std::string u8Error;
    // The plan is read from disk with the command line's key before the window writes, so the two
    // outputs below come from the same decisions by separate ways.
    ASSERT_EQ(ReadPlanFile(pathPlan.string(), CliPlanKey(), plan, u8Error), 0) << u8Error;
    test::CStandardDialogDriver boxes;  // nothing to decide: Write asks nothing
    ASSERT_TRUE(ClickAndWait(pReview->findChild<QPushButton*>("write")));
    EXPECT_TRUE(boxes.GetSeen().empty());
    ASSERT_EQ(ApplyPlan(plan, m_pathInput.string(), (m_folder / "cli.adi").string(),
                        m_pWindow->GetRunUi()),
              0);
    // Compared byte for byte: the same input and the same decisions must give the same file
    // whether the window or ApplyPlan writes it.
    EXPECT_EQ(test::ReadBytes(m_folder / "cli.adi"), test::ReadBytes(m_pathOutput));
    EXPECT_NE(test::ReadBytes(m_pathOutput).find("<gridsquare:6>FN31pr"), std::string::npos);
}

// Plans opened in the window are checked as --apply checks them: a plan of the review's input
// whose decisions were set by hand (as after corvane-cli --review) opens with them, one whose
// value was edited is refused naming the line and the value, and --apply refuses a plan with
// changes still to decide that the window opens.
TEST_F(ReviewWindowTest, OpenedPlansAreCheckedAsTheCliChecksThem) {
    CReviewDlg* pReview = Review();
    ASSERT_NE(pReview, nullptr);
    // The reference is kept across OpenPlan, which loads a plan into the model of the open window;
    // the counts below are read from it again.
    CChangeTableModel& model = pReview->GetModel();
    const int64_t nAccepted = model.CountDecided(EDecision::kAccept);
    const std::filesystem::path pathPlan = m_folder / "plan.csv";
    ASSERT_EQ(pReview->SavePlan(test::ToQPath(pathPlan)), 0);
    const std::string u8Plan = test::ReadBytes(pathPlan);
    CChangePlan plan;
    std::string u8Error;
    EXPECT_EQ(ParsePlanCsv(u8Plan, CliPlanKey(), plan, u8Error), -1);
    EXPECT_NE(u8Error.find("the decision \"ask\" is neither accept nor reject"), std::string::npos)
        << u8Error;

    // The first change to decide accepted by hand, the other three rejected.
    std::string u8Decided = ReplaceFirst(u8Plan, ",ask,ask,", ",ask,accept,");
    // Each replacement removes one ",ask,ask,", so the next call finds the next open row. One
    // accepted and three rejected account for all four, which gives nAccepted + 1 accepted, 3
    // rejected and none to decide below.
    for (int i = 0; i < 3; ++i)
        u8Decided = ReplaceFirst(u8Decided, ",ask,ask,", ",ask,reject,");
    test::WriteBytes(m_folder / "decided.csv", u8Decided);
    ASSERT_EQ(pReview->OpenPlan(test::ToQPath(m_folder / "decided.csv")), 0);
    EXPECT_EQ(model.CountDecided(EDecision::kAccept), nAccepted + 1);
    EXPECT_EQ(model.CountDecided(EDecision::kReject), 3);
    EXPECT_EQ(model.CountDecided(EDecision::kUndecided), 0);

    // The first FN31pr is the after cell; its copy in the check cell stays.
    test::WriteBytes(m_folder / "edited.csv", ReplaceFirst(u8Decided, "FN31pr", "FN31PR"));
    // Parsing the same edited text here gives the error that the window's message has to end with,
    // so both must name the same fault in the same words.
    ASSERT_EQ(
        ParsePlanCsv(ReplaceFirst(u8Decided, "FN31pr", "FN31PR"), CliPlanKey(), plan, u8Error), -1);
    test::CStandardDialogDriver boxes;
    boxes.ExpectMessageBox(QMessageBox::Ok);
    EXPECT_EQ(pReview->OpenPlan(test::ToQPath(m_folder / "edited.csv")), -1);
    ASSERT_EQ(boxes.GetSeen().size(), 1u);
    EXPECT_EQ(boxes.GetSeen()[0].toStdString(), "The plan edited.csv cannot be opened: " + u8Error);
    // The escaped bytes are the UTF-8 form of the right arrow. A change of case alone, pr to PR,
    // counts as an edited value.
    EXPECT_NE(u8Error.find("the after value was changed (FN31pr \xE2\x86\x92 'FN31PR')"),
              std::string::npos)
        << u8Error;
    // A refused plan leaves the review on decided.csv, with its counts and its title.
    EXPECT_EQ(model.CountDecided(EDecision::kAccept), nAccepted + 1) << "the review as it was";
    EXPECT_EQ(pReview->windowTitle(), "Review Changes - decided.csv");
}

TEST_F(ReviewWindowTest, TableShowsLabelsDatesTipsAndSorts) {
    // The station and its record are added before Review(), since the run in there is what looks
    // the call up. The record becomes the fourth of the log, and its county, ITU zone and QSL
    // route appear as changes.
    m_fake.AddStation("N0XYZ", {{"call", "N0XYZ"},
                                {"county", "Essex"},
                                {"ituzone", "8"},
                                {"lotw", "1"},
                                {"grid", "EN10ab"}});
    test::WriteBytes(m_pathInput,
                     test::ReadBytes(m_pathInput) + "<call:5>N0XYZ<qso_date:8>20240302<eor>\r\n");
    CReviewDlg* pReview = Review();
    ASSERT_NE(pReview, nullptr);
    CChangeTableModel& model = pReview->GetModel();
    for (const auto& [pszLabel, pszName] :
         {std::pair{"County", "cnty"}, {"ITU Zone", "ituz"}, {"QSL Via", "qsl_via"}}) {
        SCOPED_TRACE(pszLabel);
        const int nRow = FindRow(*pReview, "N0XYZ", pszLabel);
        ASSERT_GE(nRow, 0);
        EXPECT_EQ(model.index(nRow, CChangeTableModel::kField).data(Qt::ToolTipRole).toString(),
                  QStringLiteral("ADIF field: %1").arg(pszName));
        EXPECT_EQ(model.index(nRow, CChangeTableModel::kDate).data().toString(), "2024-03-02");
    }

    // A header click sorts by its column, a second one the other way; the current change
    // stays current.
    QTableView* pTable = pReview->GetTable();
    // Every row one text line high and fixed, the last as the first.
    ASSERT_GT(model.rowCount(), 1);
    for (int nRow : {0, model.rowCount() - 1}) {
        EXPECT_EQ(pTable->rowHeight(nRow), pTable->fontMetrics().height() + 6) << nRow;
        EXPECT_EQ(pTable->verticalHeader()->sectionResizeMode(nRow), QHeaderView::Fixed);
    }
    const int nCurrent = FindRow(*pReview, "N0XYZ", "County");
    pTable->setCurrentIndex(model.index(nCurrent, 0));
    QHeaderView* pHeader = pTable->horizontalHeader();
    // The click goes to the header's viewport, as that is the widget that gets the mouse events of
    // a scroll area, and lands 4 pixels inside the column's left edge.
    const auto clickHeader = [&](int nColumn) {
        QTest::mouseClick(pHeader->viewport(), Qt::LeftButton, {},
                          QPoint(pHeader->sectionViewportPosition(nColumn) + 4, 4));
    };
    clickHeader(CChangeTableModel::kField);
    std::vector<QString> vecFields = Column(*pReview, CChangeTableModel::kField);
    std::vector<QString> vecSorted = vecFields;
    std::sort(vecSorted.begin(), vecSorted.end(), [](const QString& a, const QString& b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    });
    // The test does not rely on the direction of the first click: it turns the expected list to
    // match the indicator. The second click must then give the exact reverse.
    const bool bAscending = pHeader->sortIndicatorOrder() == Qt::AscendingOrder;
    if (!bAscending)
        std::reverse(vecSorted.begin(), vecSorted.end());
    EXPECT_EQ(vecFields, vecSorted);
    clickHeader(CChangeTableModel::kField);
    vecFields = Column(*pReview, CChangeTableModel::kField);
    std::reverse(vecSorted.begin(), vecSorted.end());
    EXPECT_EQ(vecFields, vecSorted);
    // Sorting moves the row, so the current change is known by its field and call and not by its
    // old row number.
    EXPECT_EQ(model.index(pTable->currentIndex().row(), CChangeTableModel::kField).data(),
              "County");
    EXPECT_EQ(model.index(pTable->currentIndex().row(), CChangeTableModel::kCall).data(), "N0XYZ");
    // Numbers by value: records 1, 2, 3, 4 then back.
    clickHeader(CChangeTableModel::kRecord);
    // A second click is made only if the first one sorted upwards, so the highest record comes
    // first either way.
    if (pHeader->sortIndicatorOrder() != Qt::DescendingOrder)
        clickHeader(CChangeTableModel::kRecord);
    const std::vector<QString> vecRecords = Column(*pReview, CChangeTableModel::kRecord);
    // Read from the back, a descending column is an ascending one. A record with several changes
    // repeats its number, which is_sorted allows.
    EXPECT_TRUE(
        std::is_sorted(vecRecords.rbegin(), vecRecords.rend(),
                       [](const QString& a, const QString& b) { return a.toInt() < b.toInt(); }));
    EXPECT_EQ(vecRecords.front(), "4");

    // A cell cut off has its whole text as its tooltip; one shown whole has none of its own.
    auto* pDelegate = dynamic_cast<CCellTipDelegate*>(pTable->itemDelegate());
    ASSERT_NE(pDelegate, nullptr);
    const QModelIndex site = model.index(0, CChangeTableModel::kSite);
    QStyleOptionViewItem option;
    option.initFrom(pTable->viewport());
    option.widget = pTable;
    option.rect = QRect(0, 0, 400, 20);
    // Only the width differs between the two checks: the same cell fits into 400 pixels and is cut
    // off at 12.
    EXPECT_FALSE(pDelegate->IsCutOff(option, site));
    option.rect = QRect(0, 0, 12, 20);
    EXPECT_TRUE(pDelegate->IsCutOff(option, site));
}

// The review window fits the screen it opens on, every button whole.
TEST_F(ReviewWindowTest, FitsTheScreen) {
    CReviewDlg* pReview = Review();
    ASSERT_NE(pReview, nullptr);
    // Lets pending layout and move events take effect before sizes and positions are read.
    QApplication::processEvents();
    const QRect rectScreen = pReview->screen()->availableGeometry();
    // frameGeometry() includes the title bar and borders, and availableGeometry() leaves out the
    // space the desktop keeps for itself, such as a task bar.
    EXPECT_TRUE(rectScreen.contains(pReview->frameGeometry()))
        << pReview->frameGeometry().width() << " x " << pReview->frameGeometry().height() << " on "
        << rectScreen.width() << " x " << rectScreen.height();
    for (QPushButton* pButton : pReview->findChildren<QPushButton*>()) {
        SCOPED_TRACE(pButton->text().toStdString());
        EXPECT_GE(pButton->width(), pButton->minimumSizeHint().width());
        // The button's position is relative to its own parent, so it is mapped to the review
        // window before the comparison.
        EXPECT_TRUE(pReview->rect().contains(
            QRect(pButton->mapTo(pReview, QPoint(0, 0)), pButton->size())));
    }
    const QTableView* pTable = pReview->GetTable();
    int nColumns = 0;
    // The last column is left out of the sum. The strict comparison below leaves it at least some
    // width in view.
    for (int i = 0; i < CChangeTableModel::kColumnCount - 1; ++i)
        nColumns += pTable->columnWidth(i);
    EXPECT_LT(nColumns, pTable->viewport()->width()) << "every column starts in view";
}

TEST_F(ReviewWindowTest, NormalRunShowsHowEachChangeCameAbout) {
    // With DXCC on Yes the only questions of the run are those about the locators, and the DXCC
    // change must say "Yes" as its reason.
    m_pWindow->GetControl<QComboBox>(mw::kDXCC)->setCurrentIndex(1);  // Yes
    test::CModalDriver forms;
    for (int i = 0; i < 3; ++i)  // the three locators on Ask
        forms.Expect(ids::field_replace::kForm, test::Click(ids::field_replace::kReplace));
    ASSERT_TRUE(Run());
    EXPECT_EQ(forms.GetPendingCount(), 0u);
    EXPECT_FALSE(m_pWindow->GetReviewWindow());
    EXPECT_TRUE(m_pWindow->GetControlText(mw::kMessageLine).startsWith("3 records changed: "))
        << MessageLine(*m_pWindow);
    auto* pShow = m_pWindow->GetControl<QPushButton>(mw::kShowChanges);
    ASSERT_TRUE(pShow->isEnabled());
    std::vector<QString> vecFields;
    std::vector<QString> vecHow;
    QString strFooter;
    QTimer::singleShot(0, [&] {
        CReviewDlg* pShown = m_pWindow->GetReviewWindow();
        if (pShown == nullptr)
            return;
        vecFields = Column(*pShown, CChangeTableModel::kField);
        vecHow = Column(*pShown, CChangeTableModel::kHow);
        strFooter = pShown->findChild<QLabel*>("footer")->text();
        pShown->SaveCsv(test::ToQPath(m_folder / "changes.csv"));
        pShown->reject();
    });
    pShow->click();
    // Without any rows the loop below would check nothing and pass.
    ASSERT_FALSE(vecFields.empty());
    EXPECT_EQ(strFooter, QStringLiteral("%1 changes written; %1 shown").arg(vecFields.size()));
    const std::string u8Csv = test::ReadBytes(m_folder / "changes.csv");
    for (size_t i = 0; i < vecFields.size(); ++i) {
        if (vecFields[i] != "Grid Square")
            continue;
        EXPECT_EQ(vecHow[i], "answered Replace");
    }
    EXPECT_NE(u8Csv.find(",gridsquare,AA00aa,FN31pr,answered Replace,"), std::string::npos)
        << u8Csv;
    EXPECT_NE(u8Csv.find(",dxcc,110,291,Yes,"), std::string::npos) << u8Csv;
    // When there is no such field, find() gives the end and the difference is the size of the
    // list, which the next check catches before the list is indexed.
    const int nDXCC = static_cast<int>(
        std::find(vecFields.begin(), vecFields.end(), "DXCC Entity") - vecFields.begin());
    ASSERT_LT(nDXCC, static_cast<int>(vecHow.size()));
    EXPECT_EQ(vecHow[static_cast<size_t>(nDXCC)], "Yes");
}

// A value a guard kept shows its kind and starts rejected; deciding its field group leaves it,
// accepting its row writes it. A normal run's message line counts it.
TEST_F(ReviewWindowTest, AKeptValueIsWrittenOnlyWhenItsRowIsAccepted) {
    // The log is replaced before the run by one record marked as confirmed. State is on Yes, yet
    // its NY is kept against the site's CT because of that mark.
    test::WriteBytes(m_pathInput,
                     "<call:4>W1AW<qso_date:8>20240102<state:2>NY<lotw_qsl_rcvd:1>Y<eor>\r\n");
    CReviewDlg* pReview = Review();
    ASSERT_NE(pReview, nullptr);
    CChangeTableModel& model = pReview->GetModel();
    const int nState = FindRow(*pReview, "W1AW", "State");
    ASSERT_GE(nState, 0);
    EXPECT_EQ(model.index(nState, CChangeTableModel::kHow).data().toString(), "kept: confirmed");
    EXPECT_EQ(model.index(nState, CChangeTableModel::kSite).data().toString(), "CT");
    auto decision = [&] {
        return model.index(nState, CChangeTableModel::kDecision).data(Qt::CheckStateRole);
    };
    EXPECT_EQ(decision(), QVariant(Qt::Unchecked));
    pReview->findChild<QComboBox*>("groupFilter")->setCurrentIndex(3);  // State
    pReview->findChild<QPushButton*>("acceptGroup")->click();
    // nState is a row of the unfiltered table, so the filter is taken off before the decision is
    // read again.
    pReview->findChild<QComboBox*>("groupFilter")->setCurrentIndex(0);
    EXPECT_EQ(decision(), QVariant(Qt::Unchecked));
    pReview->GetTable()->selectionModel()->select(
        model.index(nState, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    pReview->findChild<QPushButton*>("acceptSelection")->click();
    EXPECT_EQ(decision(), QVariant(Qt::Checked));
    // No message box is armed: the kept value counts as decided from the start, so Write has
    // nothing to ask.
    ASSERT_TRUE(ClickAndWait(pReview->findChild<QPushButton*>("write")));
    EXPECT_NE(test::ReadBytes(m_pathOutput).find("<state:2>CT"), std::string::npos);

    // The same input is now run without a review, where no row can be accepted by hand, so NY
    // stays in the output and the message line counts the kept value.
    m_pWindow->GetControl<QCheckBox>(mw::kReviewChanges)->setChecked(false);
    // With the old output gone the run has no existing file to ask about, a question that would
    // block the wait below.
    std::filesystem::remove(m_pathOutput);
    ASSERT_TRUE(ClickAndWait(m_pWindow->GetControl<QPushButton>(mw::kAutofill)));
    EXPECT_NE(test::ReadBytes(m_pathOutput).find("<state:2>NY"), std::string::npos);
    EXPECT_TRUE(
        m_pWindow->GetControlText(mw::kMessageLine).contains("1 value kept: 1 in a confirmed QSO."))
        << MessageLine(*m_pWindow);
}

}  // namespace
}  // namespace corvane
