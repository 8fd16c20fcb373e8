// Keys in the windows: which action a key pressed on a focused control of a window leads to,
// one row per case. A row names its window, the state it is brought to, the control given the
// focus, the key, how a question that comes is answered, and what must follow. A window not yet
// covered gets its value in EWindow, its steps in Open and Observe, and its rows.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTest>

#include "review_window_fixture.h"

namespace corvane {
namespace {

enum class EWindow { kReview };

// The state a window is brought to before the key.
enum class EState {
    kAsOpened,
    kCallTyped,   // "K1A" in the review's Call filter
    kDecided,     // one change rejected by the user
    kAllDecided,  // every change accepted by the user
};

// What followed the key.
enum class EAction {
    kNothing,      // the window stays open, nothing asked, nothing written
    kFiltered,     // the same, the table showing only the rows of the filter
    kClosed,       // the window closed without a question, nothing written
    kAskedStayed,  // a question came; answered, the window stays, nothing written
    kAskedClosed,  // a question came; answered, the window closed, nothing written
    kWrote,        // the output written without a question
    kAskedWrote,   // a question came; answered, the output written
};

const char* GetActionName(EAction eAction) {
    switch (eAction) {
        case EAction::kNothing:
            return "nothing";
        case EAction::kFiltered:
            return "filtered";
        case EAction::kClosed:
            return "closed";
        case EAction::kAskedStayed:
            return "asked, stayed";
        case EAction::kAskedClosed:
            return "asked, closed";
        case EAction::kWrote:
            return "wrote";
        case EAction::kAskedWrote:
            break;
    }
    return "asked, wrote";
}

// No answer: no question may come.
constexpr int kNoAnswer = QMessageBox::NoButton;

struct SKeyCase {
    const char* m_pszName;
    EWindow m_eWindow;
    EState m_eState;
    const char* m_pszFocus;  // object name of the control given the focus
    Qt::Key m_key;
    int m_nAnswer;  // the button answering a question (QMessageBox::StandardButton)
    EAction m_eExpected;
};

const SKeyCase kCases[] = {
    // Enter filters or does nothing anywhere but on a button; only Write writes.
    {"EnterInCallFilter", EWindow::kReview, EState::kCallTyped, "callSearch", Qt::Key_Return,
     kNoAnswer, EAction::kFiltered},
    {"KeypadEnterInCallFilter", EWindow::kReview, EState::kCallTyped, "callSearch", Qt::Key_Enter,
     kNoAnswer, EAction::kFiltered},
    {"EnterInCallFilterAfterDecisions", EWindow::kReview, EState::kDecided, "callSearch",
     Qt::Key_Return, kNoAnswer, EAction::kNothing},
    {"EnterInFieldFilter", EWindow::kReview, EState::kAsOpened, "groupFilter", Qt::Key_Return,
     kNoAnswer, EAction::kNothing},
    {"EnterOnToDecideOnly", EWindow::kReview, EState::kAsOpened, "undecidedOnly", Qt::Key_Return,
     kNoAnswer, EAction::kNothing},
    {"EnterInTable", EWindow::kReview, EState::kAllDecided, "changeTable", Qt::Key_Return,
     kNoAnswer, EAction::kNothing},
    {"EnterOnWriteAsksWhileChangesAreToDecide", EWindow::kReview, EState::kAsOpened, "write",
     Qt::Key_Return, QMessageBox::Yes, EAction::kAskedWrote},
    {"EnterOnWriteQuestionCancelled", EWindow::kReview, EState::kDecided, "write", Qt::Key_Return,
     QMessageBox::Cancel, EAction::kAskedStayed},
    {"EnterOnWriteWithEveryChangeDecided", EWindow::kReview, EState::kAllDecided, "write",
     Qt::Key_Return, kNoAnswer, EAction::kWrote},
    // Escape and Cancel close at once only when no decision would be lost.
    {"EscapeWithoutDecisions", EWindow::kReview, EState::kAsOpened, "changeTable", Qt::Key_Escape,
     kNoAnswer, EAction::kClosed},
    {"EscapeInCallFilterWithoutDecisions", EWindow::kReview, EState::kCallTyped, "callSearch",
     Qt::Key_Escape, kNoAnswer, EAction::kClosed},
    {"EscapeWithDecisionsKept", EWindow::kReview, EState::kDecided, "callSearch", Qt::Key_Escape,
     QMessageBox::Cancel, EAction::kAskedStayed},
    {"EscapeWithDecisionsDiscarded", EWindow::kReview, EState::kDecided, "changeTable",
     Qt::Key_Escape, QMessageBox::Discard, EAction::kAskedClosed},
    {"EnterOnCancelWithDecisions", EWindow::kReview, EState::kAllDecided, "cancel", Qt::Key_Return,
     QMessageBox::Cancel, EAction::kAskedStayed},
    {"EnterOnCancelWithoutDecisions", EWindow::kReview, EState::kAsOpened, "cancel", Qt::Key_Return,
     kNoAnswer, EAction::kClosed},
};

// The row's name in a failure's message.
void PrintTo(const SKeyCase& row, std::ostream* pStream) {
    *pStream << row.m_pszName;
}

class KeyActionsTest : public test::ReviewWindowFixture,
                       public ::testing::WithParamInterface<SKeyCase> {
protected:
    // The window of the row, brought to its state; null when it did not open.
    QWidget* Open(const SKeyCase& row) {
        switch (row.m_eWindow) {
            case EWindow::kReview:
                break;
        }
        CReviewDlg* pReview = Review();
        if (pReview == nullptr)
            return nullptr;
        m_nAllRows = pReview->GetModel().rowCount();
        switch (row.m_eState) {
            case EState::kCallTyped:
                pReview->findChild<QLineEdit*>("callSearch")->setText("K1A");
                break;
            case EState::kDecided:
                pReview->GetModel().DecideRows({0}, EDecision::kReject);
                break;
            case EState::kAllDecided:
                pReview->GetModel().DecideGroup(EFieldGroup::kGrid, EDecision::kAccept);
                pReview->GetModel().DecideGroup(EFieldGroup::kDXCC, EDecision::kAccept);
                break;
            case EState::kAsOpened:
                break;
        }
        return pReview;
    }

    EAction Observe(const SKeyCase& row, bool bAsked) {
        switch (row.m_eWindow) {
            case EWindow::kReview:
                break;
        }
        const bool bWritten = std::filesystem::exists(m_pathOutput);
        CReviewDlg* pReview = m_pWindow->GetReviewWindow();
        const bool bOpen = pReview != nullptr && pReview->isVisible();
        if (bWritten)
            return bOpen ? EAction::kNothing : (bAsked ? EAction::kAskedWrote : EAction::kWrote);
        if (!bOpen)
            return bAsked ? EAction::kAskedClosed : EAction::kClosed;
        if (bAsked)
            return EAction::kAskedStayed;
        const std::vector<QString> vecCalls = Column(*pReview, CChangeTableModel::kCall);
        const bool bFiltered =
            static_cast<int>(vecCalls.size()) < m_nAllRows &&
            std::all_of(vecCalls.begin(), vecCalls.end(),
                        [](const QString& strCall) { return strCall.startsWith("K1A"); });
        return bFiltered ? EAction::kFiltered : EAction::kNothing;
    }

    int m_nAllRows = 0;
};

TEST_P(KeyActionsTest, KeyLeadsToItsAction) {
    const SKeyCase& row = GetParam();
    QWidget* pWindow = Open(row);
    ASSERT_NE(pWindow, nullptr);
    pWindow->activateWindow();
    auto* pFocus = pWindow->findChild<QWidget*>(row.m_pszFocus);
    ASSERT_NE(pFocus, nullptr) << row.m_pszFocus;
    pFocus->setFocus();
    ASSERT_TRUE(test::WaitUntil([&] { return pWindow->focusWidget() == pFocus; }, 2000))
        << "the focus did not reach " << row.m_pszFocus;

    QSignalSpy finished(m_pWindow.get(), &CCorvaneDlg::RunFinished);
    test::CStandardDialogDriver driver;
    if (row.m_nAnswer != kNoAnswer)
        driver.ExpectMessageBox(row.m_nAnswer);
    QTest::keyClick(pFocus, row.m_key);
    // A Write runs on its worker; whatever the key did is over once the window is ready.
    if (m_pWindow->IsRunning()) {
        ASSERT_TRUE(finished.count() > 0 || finished.wait(30000));
    }
    QApplication::processEvents();

    const bool bAsked = !driver.GetSeen().empty();
    const EAction eAction = Observe(row, bAsked);
    EXPECT_STREQ(GetActionName(eAction), GetActionName(row.m_eExpected));
    EXPECT_EQ(driver.GetPendingCount(), 0u) << "a question did not come";
    EXPECT_EQ(driver.GetUnexpectedCount(), 0)
        << "a question came: " << (bAsked ? driver.GetSeen().front().toStdString() : "");
}

INSTANTIATE_TEST_SUITE_P(Windows, KeyActionsTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<SKeyCase>& param) {
                             return std::string(param.param.m_pszName);
                         });

}  // namespace
}  // namespace corvane
