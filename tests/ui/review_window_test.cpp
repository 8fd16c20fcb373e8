#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTimer>

#include "callbook_window_test.h"
#include "ui/control_ids.h"
#include "ui/review_dlg.h"

namespace corvane {
namespace {

namespace mw = ids::main_window;

constexpr int kYes = 1;
constexpr int kAsk = 2;

class ReviewWindowTest : public test::CallbookWindowTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(CallbookWindowTest::SetUp());
        m_fake.AddStation("W1AW",
                          {{"call", "W1AW"}, {"grid", "FN31pr"}, {"state", "CT"}, {"dxcc", "291"}});
        m_fake.AddStation("K1ABC", {{"call", "K1ABC"}, {"grid", "FN42aa"}, {"state", "NH"}});
        test::WriteBytes(m_pathInput,
                         "<call:4>W1AW<qso_date:8>20240102<gridsquare:6>AA00aa<state:2>NY"
                         "<dxcc:3>110<eor>\r\n"
                         "<call:5>K1ABC<qso_date:8>20240103<gridsquare:6>BB11bb<eor>\r\n"
                         "<call:4>W1AW<qso_date:8>20240104<gridsquare:6>CC22cc<eor>\r\n");
        SetPaths();
        m_pWindow->GetControl<QComboBox>(mw::kGrid)->setCurrentIndex(kAsk);
        m_pWindow->GetControl<QComboBox>(mw::kDXCC)->setCurrentIndex(kAsk);
        m_pWindow->GetControl<QComboBox>(mw::kState)->setCurrentIndex(kYes);
    }

    // The review window after a review run, or null.
    CReviewDlg* Review() {
        m_pWindow->GetControl<QCheckBox>(mw::kReviewChanges)->setChecked(true);
        if (!Run())
            return nullptr;
        CReviewDlg* pReview = m_pWindow->GetReviewWindow();
        return pReview != nullptr && pReview->isVisible() ? pReview : nullptr;
    }
    // The shown rows' texts of a column.
    static std::vector<QString> Column(CReviewDlg& review, int nColumn) {
        CChangeTableModel& model = review.GetModel();
        std::vector<QString> vecTexts;
        for (int i = 0; i < model.rowCount(); ++i)
            vecTexts.push_back(model.index(i, nColumn).data().toString());
        return vecTexts;
    }
    static int FindRow(CReviewDlg& review, const QString& strCall, const QString& strField) {
        CChangeTableModel& model = review.GetModel();
        for (int i = 0; i < model.rowCount(); ++i) {
            if (model.index(i, CChangeTableModel::kCall).data() == strCall &&
                model.index(i, CChangeTableModel::kField).data() == strField)
                return i;
        }
        return -1;
    }
};

TEST_F(ReviewWindowTest, FiltersAndBulkDecisionsThenWrite) {
    CReviewDlg* pReview = Review();
    ASSERT_NE(pReview, nullptr);
    EXPECT_FALSE(std::filesystem::exists(m_folder / "out.adi")) << "nothing is written yet";
    CChangeTableModel& model = pReview->GetModel();
    auto* pGroup = pReview->findChild<QComboBox*>("groupFilter");
    auto* pUndecided = pReview->findChild<QCheckBox*>("undecidedOnly");
    auto* pCall = pReview->findChild<QLineEdit*>("callSearch");
    auto* pFooter = pReview->findChild<QLabel*>("footer");
    const int nAll = model.rowCount();
    // Three locators and one DXCC to decide; states, names, addresses and routes decided.
    EXPECT_EQ(pFooter->text(), QStringLiteral("%1 changes: %2 accepted, 0 rejected, 4 to decide; "
                                              "%1 shown")
                                   .arg(nAll)
                                   .arg(nAll - 4));
    // DXCC values with their entity names.
    const int nDXCC = FindRow(*pReview, "W1AW", "DXCC Entity");
    ASSERT_GE(nDXCC, 0);
    EXPECT_EQ(model.index(nDXCC, CChangeTableModel::kLogged).data().toString(), "110 (Hawaii)");
    EXPECT_EQ(model.index(nDXCC, CChangeTableModel::kSite).data().toString(),
              "291 (United States of America)");
    EXPECT_EQ(model.index(nDXCC, CChangeTableModel::kDecision).data(Qt::CheckStateRole),
              QVariant(Qt::PartiallyChecked));

    pUndecided->setChecked(true);
    EXPECT_EQ(Column(*pReview, CChangeTableModel::kKind),
              std::vector<QString>(4, QStringLiteral("to decide (Ask)")));
    pGroup->setCurrentIndex(1);  // Grid
    EXPECT_EQ(Column(*pReview, CChangeTableModel::kField),
              std::vector<QString>(3, QStringLiteral("Grid Square")));
    pCall->setText("k1a");
    EXPECT_EQ(Column(*pReview, CChangeTableModel::kCall), std::vector<QString>{"K1ABC"});
    pCall->clear();
    pUndecided->setChecked(false);
    pGroup->setCurrentIndex(0);

    // The first W1AW locator accepted by selection; every change of K1ABC rejected by its
    // call; the whole State group rejected; the DXCC change ticked in its check box.
    QTableView* pTable = pReview->GetTable();
    const int nGrid = FindRow(*pReview, "W1AW", "Grid Square");
    pTable->selectionModel()->select(
        model.index(nGrid, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    pReview->findChild<QPushButton*>("acceptSelection")->click();
    pTable->setCurrentIndex(model.index(FindRow(*pReview, "K1ABC", "Grid Square"), 0));
    pReview->findChild<QPushButton*>("rejectCall")->click();
    pGroup->setCurrentIndex(2);  // State
    ASSERT_TRUE(pReview->findChild<QPushButton*>("rejectGroup")->isEnabled());
    pReview->findChild<QPushButton*>("rejectGroup")->click();
    pGroup->setCurrentIndex(0);
    EXPECT_FALSE(pReview->findChild<QPushButton*>("rejectGroup")->isEnabled());
    model.setData(
        model.index(FindRow(*pReview, "W1AW", "DXCC Entity"), CChangeTableModel::kDecision),
        Qt::Checked, Qt::CheckStateRole);
    EXPECT_TRUE(pFooter->text().endsWith(QStringLiteral("1 to decide; %1 shown").arg(nAll)))
        << pFooter->text().toStdString();

    ASSERT_TRUE(ClickAndWait(pReview->findChild<QPushButton*>("write")));
    const std::string u8Output = test::ReadBytes(m_folder / "out.adi");
    for (const char* pszWritten :
         {"<gridsquare:6>FN31pr<state:2>NY", "<dxcc:3>291",
          "<gridsquare:6>BB11bb<call:5>K1ABC<qso_date:8>20240103<eor>", "<gridsquare:6>CC22cc"})
        EXPECT_NE(u8Output.find(pszWritten), std::string::npos) << pszWritten << "\n" << u8Output;
    for (const char* pszNotWritten : {"<state:2>NH", "<state:2>CT", "K1ABC<address", "FN42aa"})
        EXPECT_EQ(u8Output.find(pszNotWritten), std::string::npos) << pszNotWritten;
    EXPECT_EQ(m_pWindow->GetControlText(mw::kStatusLine), "Autofill completed.");
    EXPECT_TRUE(m_pWindow->GetControlText(mw::kMessageLine).startsWith("2 records changed: "))
        << m_pWindow->GetControlText(mw::kMessageLine).toStdString();

    // "Show changes..." lists what was written, read-only, and saves it as CSV.
    auto* pShow = m_pWindow->GetControl<QPushButton>(mw::kShowChanges);
    ASSERT_TRUE(pShow->isEnabled());
    int nShown = -1;
    bool bCheckable = true;
    int nOnInput = 0;
    int nSaved = -1;
    QString strWarning;
    const std::string u8Input = test::ReadBytes(m_pathInput);
    QTimer::singleShot(0, [&] {
        CReviewDlg* pShown = m_pWindow->GetReviewWindow();
        if (pShown == nullptr)
            return;
        nShown = pShown->GetModel().rowCount();
        bCheckable =
            pShown->GetModel().flags(pShown->GetModel().index(0, 7)) & Qt::ItemIsUserCheckable;
        // The logs are refused, named in a warning.
        QTimer::singleShot(0, [&] {
            if (auto* pBox = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                strWarning = pBox->text();
                pBox->reject();
            }
        });
        nOnInput = pShown->SaveCsv(test::ToQPath(m_pathInput));
        nSaved = pShown->SaveCsv(test::ToQPath(m_folder / "changes.csv"));
        pShown->accept();
    });
    pShow->click();
    EXPECT_EQ(nShown, static_cast<int>(model.CountDecided(EDecision::kAccept)));
    EXPECT_FALSE(bCheckable);
    EXPECT_EQ(nOnInput, -1);
    EXPECT_EQ(strWarning.toStdString(),
              "The CSV file is the same file as the input log: " + m_pathInput.string() + ".");
    EXPECT_EQ(test::ReadBytes(m_pathInput), u8Input);
    EXPECT_EQ(nSaved, 0);
    EXPECT_EQ(std::filesystem::status(m_folder / "changes.csv").permissions(),
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    const std::string u8Csv = test::ReadBytes(m_folder / "changes.csv");
    EXPECT_NE(u8Csv.find("\r\n1,W1AW,20240102,,dxcc,110,291,reviewed,QRZ.com\r\n"),
              std::string::npos)
        << u8Csv;
}

TEST_F(ReviewWindowTest, CancelLeavesAnExistingOutputUntouched) {
    test::WriteBytes(m_folder / "out.adi", "an older output");
    CReviewDlg* pReview = Review();
    ASSERT_NE(pReview, nullptr);
    pReview->findChild<QPushButton*>("cancel")->click();
    EXPECT_TRUE(test::WaitUntil([this] { return m_pWindow->GetReviewWindow() == nullptr; }));
    EXPECT_EQ(test::ReadBytes(m_folder / "out.adi"), "an older output");
    EXPECT_EQ(m_pWindow->GetControlText(mw::kMessageLine),
              "Review cancelled: nothing was written.");
    EXPECT_FALSE(m_pWindow->GetControl(mw::kShowChanges)->isEnabled());
}

TEST_F(ReviewWindowTest, NormalRunSummarisesItsChanges) {
    m_pWindow->GetControl<QComboBox>(mw::kGrid)->setCurrentIndex(kYes);
    m_pWindow->GetControl<QComboBox>(mw::kDXCC)->setCurrentIndex(kYes);
    ASSERT_TRUE(Run());
    EXPECT_FALSE(m_pWindow->GetReviewWindow());
    EXPECT_TRUE(m_pWindow->GetControlText(mw::kMessageLine).startsWith("3 records changed: "))
        << m_pWindow->GetControlText(mw::kMessageLine).toStdString();
    EXPECT_TRUE(m_pWindow->GetControl(mw::kShowChanges)->isEnabled());
}

// A value a guard kept shows its kind and starts rejected; deciding its field group leaves it,
// accepting its row writes it. A normal run's message line counts it.
TEST_F(ReviewWindowTest, AKeptValueIsWrittenOnlyWhenItsRowIsAccepted) {
    test::WriteBytes(m_folder / "in.adi",
                     "<call:4>W1AW<qso_date:8>20240102<state:2>NY<lotw_qsl_rcvd:1>Y<eor>\r\n");
    CReviewDlg* pReview = Review();
    ASSERT_NE(pReview, nullptr);
    CChangeTableModel& model = pReview->GetModel();
    const int nState = FindRow(*pReview, "W1AW", "State");
    ASSERT_GE(nState, 0);
    EXPECT_EQ(model.index(nState, CChangeTableModel::kKind).data().toString(), "kept: confirmed");
    EXPECT_EQ(model.index(nState, CChangeTableModel::kSite).data().toString(), "CT");
    auto decision = [&] {
        return model.index(nState, CChangeTableModel::kDecision).data(Qt::CheckStateRole);
    };
    EXPECT_EQ(decision(), QVariant(Qt::Unchecked));
    pReview->findChild<QComboBox*>("groupFilter")->setCurrentIndex(2);  // State
    pReview->findChild<QPushButton*>("acceptGroup")->click();
    pReview->findChild<QComboBox*>("groupFilter")->setCurrentIndex(0);
    EXPECT_EQ(decision(), QVariant(Qt::Unchecked));
    pReview->GetTable()->selectionModel()->select(
        model.index(nState, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    pReview->findChild<QPushButton*>("acceptSelection")->click();
    EXPECT_EQ(decision(), QVariant(Qt::Checked));
    ASSERT_TRUE(ClickAndWait(pReview->findChild<QPushButton*>("write")));
    EXPECT_NE(test::ReadBytes(m_folder / "out.adi").find("<state:2>CT"), std::string::npos);

    m_pWindow->GetControl<QCheckBox>(mw::kReviewChanges)->setChecked(false);
    std::filesystem::remove(m_folder / "out.adi");
    ASSERT_TRUE(ClickAndWait(m_pWindow->GetControl<QPushButton>(mw::kAutofill)));
    EXPECT_NE(test::ReadBytes(m_folder / "out.adi").find("<state:2>NY"), std::string::npos);
    EXPECT_TRUE(
        m_pWindow->GetControlText(mw::kMessageLine).contains("1 value kept: 1 in a confirmed QSO."))
        << m_pWindow->GetControlText(mw::kMessageLine).toStdString();
}

}  // namespace
}  // namespace corvane
