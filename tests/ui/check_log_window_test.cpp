/*
 * Runs the log check from the main window's menu action on small input files and follows its
 * result to the message line, the review window and the output file. The fixture supplies the
 * action and the wait for the end of the run; each test writes the input, sets the paths and then
 * starts the check. One test carries proposed fixes through to the written log, the other covers
 * runs that have none to offer.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QPushButton>
#include <QSignalSpy>

#include "callbook_window_test.h"
#include "ui/control_ids.h"
#include "ui/review_dlg.h"

namespace corvane::test {
namespace {

namespace mw = ids::main_window;

class CheckLogWindowTest : public CallbookWindowTest {
protected:
    // Matches the whole action text, the mnemonic's "&" included, and gives nullptr when no action
    // of the window has it.
    QAction* FindAction(const QString& strText) const {
        for (QAction* pAction : m_pWindow->actions()) {
            if (pAction->text() == strText)
                return pAction;
        }
        return nullptr;
    }

    // Tools > Check log..., and the wait until the check has ended.
    bool CheckLog() {
        QAction* pCheck = FindAction(QStringLiteral("Check &log..."));
        if (pCheck == nullptr || !pCheck->isEnabled())
            return false;
        // The spy has to exist before the trigger, or a run that ends at once would go unseen.
        QSignalSpy finished(m_pWindow.get(), &CCorvaneDlg::RunFinished);
        pCheck->trigger();
        // wait() only reports a signal that arrives after it is called, so the count is looked at
        // first. A run not over after 30 seconds gives false.
        return finished.count() > 0 || finished.wait(30000);
    }

    std::string MessageLine() const {
        return m_pWindow->GetControlText(mw::kMessageLine).toStdString();
    }
};

TEST_F(CheckLogWindowTest, FixesOpenInTheReviewWindowAndWriteTheOutput) {
    // Each record brings one finding: a state that doesn't belong to entity 148, a state written
    // out as a name, and the call KABC. Only the first two have a fix, hence 3 findings but 2 rows
    // in the review.
    WriteBytes(m_pathInput,
               "<call:6>YV5ABC<qso_date:8>20240102<dxcc:3>148<state:2>NY<eor>\r\n"
               "<call:7>VE3DEMO<qso_date:8>20240105<dxcc:1>1<state:7>Ontario<eor>\r\n"
               "<call:4>KABC<qso_date:8>20240106<eor>\r\n");
    SetPaths();
    ASSERT_TRUE(CheckLog());
    EXPECT_EQ(MessageLine(),
              "3 findings in 3 records (2 with a fix proposed). The fixes are in the review "
              "window.");
    CReviewDlg* pReview = m_pWindow->GetReviewWindow();
    ASSERT_NE(pReview, nullptr);
    ASSERT_TRUE(pReview->isVisible());
    CChangeTableModel& model = pReview->GetModel();
    ASSERT_EQ(model.rowCount(), 2);
    const auto cell = [&model](int nRow, int nColumn) {
        return model.index(nRow, nColumn).data().toString().toStdString();
    };
    EXPECT_EQ(cell(0, CChangeTableModel::kCall), "YV5ABC");
    EXPECT_EQ(cell(0, CChangeTableModel::kLogged), "NY");
    // An empty site value here stands for removing the field, not for a missing proposal.
    EXPECT_EQ(cell(0, CChangeTableModel::kSite), "");
    EXPECT_EQ(cell(1, CChangeTableModel::kSite), "ON");
    // Why, as the tooltip of the row's kind.
    EXPECT_EQ(
        model.index(0, CChangeTableModel::kHow).data(Qt::ToolTipRole).toString().toStdString(),
        "NY is not a state of Venezuela");
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(cell(i, CChangeTableModel::kHow), "check");
        EXPECT_EQ(cell(i, CChangeTableModel::kDecision), "to decide");
    }

    // Accepted and written: the state not right for Venezuela removed, Ontario as its code.
    model.DecideRows({0, 1}, EDecision::kAccept);
    ASSERT_TRUE(ClickAndWait(pReview->findChild<QPushButton*>("write")));
    const std::string u8Output = ReadBytes(m_pathOutput);
    EXPECT_NE(u8Output.find("<call:6>YV5ABC<qso_date:8>20240102<eor>"), std::string::npos)
        << u8Output;
    // The length in the tag has to follow the new value: 7 for Ontario becomes 2 for ON.
    EXPECT_NE(u8Output.find("<state:2>ON"), std::string::npos) << u8Output;
    EXPECT_EQ(u8Output.find("Ontario"), std::string::npos) << u8Output;
}

TEST_F(CheckLogWindowTest, NothingToFixSaysSoWithoutAReview) {
    WriteBytes(m_pathInput, "<call:4>KABC<qso_date:8>20240106<eor>\r\n");
    SetPaths();
    ASSERT_TRUE(CheckLog());
    // The counts also choose the wording: "1 finding" and "1 record" are singular here, where the
    // other test has "3 findings in 3 records".
    EXPECT_EQ(MessageLine(), "1 finding in 1 record (0 with a fix proposed).");
    EXPECT_EQ(m_pWindow->GetReviewWindow(), nullptr);

    // Only the contents of the input change; the window keeps the paths set above for its second
    // run.
    WriteBytes(m_pathInput, "<call:5>K1ABC<qso_date:8>20240106<eor>\r\n");
    ASSERT_TRUE(CheckLog());
    EXPECT_EQ(MessageLine(), "No findings in 1 record.");
    EXPECT_FALSE(std::filesystem::exists(m_pathOutput));
}

}  // namespace
}  // namespace corvane::test
