// Keys in the windows: which action a key pressed on a focused control of a window leads to,
// one row per case. A row names its window, the state it is brought to, the control given the
// focus, the key, how a question that comes is answered, and what must follow. A window not yet
// covered gets its value in EWindow, its steps in Open and Observe, and its rows. The run's
// dialogs, which need no run to open, have a table of their own.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTest>

#include "adif/dxcc_table.h"
#include "callbook/profile_store.h"
#include "review_window_fixture.h"
#include "ui/control_ids.h"
#include "ui/dialog_abort.h"
#include "ui/dialog_erase_warning.h"
#include "ui/dialog_field_replace.h"
#include "ui/dialog_overwrite.h"
#include "ui/qrz_dialog.h"
#include "ui/run_summary_dlg.h"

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
    kFocusMoved,   // nothing asked or written; the focus went to the row's next control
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
        case EAction::kFocusMoved:
            return "focus moved";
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
    const char* m_pszFocusAfter = nullptr;  // kFocusMoved: the control that has it
    Qt::KeyboardModifiers m_modifiers = Qt::NoModifier;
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
    // Tab follows the reading order: the filters, the table, the decisions, the files, Write.
    {"TabFromFieldFilter", EWindow::kReview, EState::kAsOpened, "groupFilter", Qt::Key_Tab,
     kNoAnswer, EAction::kFocusMoved, "undecidedOnly"},
    {"TabFromToDecideOnly", EWindow::kReview, EState::kAsOpened, "undecidedOnly", Qt::Key_Tab,
     kNoAnswer, EAction::kFocusMoved, "callSearch"},
    {"TabFromCallFilter", EWindow::kReview, EState::kCallTyped, "callSearch", Qt::Key_Tab,
     kNoAnswer, EAction::kFocusMoved, "changeTable"},
    {"TabFromRejectCall", EWindow::kReview, EState::kAsOpened, "rejectCall", Qt::Key_Tab, kNoAnswer,
     EAction::kFocusMoved, "openPlan"},
    {"TabFromSavePlan", EWindow::kReview, EState::kAsOpened, "savePlan", Qt::Key_Tab, kNoAnswer,
     EAction::kFocusMoved, "write"},
    {"BacktabFromWrite", EWindow::kReview, EState::kAsOpened, "write", Qt::Key_Backtab, kNoAnswer,
     EAction::kFocusMoved, "savePlan"},
    // Mnemonics reach the filters from anywhere.
    {"AltCToCallFilter", EWindow::kReview, EState::kAsOpened, "changeTable", Qt::Key_C, kNoAnswer,
     EAction::kFocusMoved, "callSearch", Qt::AltModifier},
    {"AltFToFieldFilter", EWindow::kReview, EState::kAsOpened, "write", Qt::Key_F, kNoAnswer,
     EAction::kFocusMoved, "groupFilter", Qt::AltModifier},
    // A disabled button's mnemonic (the group buttons without a chosen group) or an unused
    // Alt+letter types nothing into the filter.
    {"AltUWithGroupButtonsDisabled", EWindow::kReview, EState::kCallTyped, "callSearch", Qt::Key_U,
     kNoAnswer, EAction::kFiltered, nullptr, Qt::AltModifier},
    {"AltGWithGroupButtonsDisabled", EWindow::kReview, EState::kCallTyped, "callSearch", Qt::Key_G,
     kNoAnswer, EAction::kFiltered, nullptr, Qt::AltModifier},
    {"AltKUnused", EWindow::kReview, EState::kCallTyped, "callSearch", Qt::Key_K, kNoAnswer,
     EAction::kFiltered, nullptr, Qt::AltModifier},
    {"AltShiftKUnused", EWindow::kReview, EState::kCallTyped, "callSearch", Qt::Key_K, kNoAnswer,
     EAction::kFiltered, nullptr, Qt::AltModifier | Qt::ShiftModifier},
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
        if (row.m_pszFocusAfter != nullptr && bOpen && !bWritten && !bAsked &&
            pReview->focusWidget() != nullptr &&
            pReview->focusWidget()->objectName() == row.m_pszFocusAfter)
            return EAction::kFocusMoved;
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

TEST_P(KeyActionsTest, Acts) {
    const SKeyCase& row = GetParam();
    QWidget* pWindow = Open(row);
    ASSERT_NE(pWindow, nullptr);
    pWindow->activateWindow();
    auto* pFocus = pWindow->findChild<QWidget*>(row.m_pszFocus);
    ASSERT_NE(pFocus, nullptr) << row.m_pszFocus;
    pFocus->setFocus();
    ASSERT_TRUE(test::WaitUntil([&] { return pWindow->focusWidget() == pFocus; }, 2000))
        << "the focus did not reach " << row.m_pszFocus;

    auto* pCallFilter = pWindow->findChild<QLineEdit*>("callSearch");
    ASSERT_NE(pCallFilter, nullptr);
    const QString strFilter = pCallFilter->text();

    QSignalSpy finished(m_pWindow.get(), &CCorvaneDlg::RunFinished);
    test::CStandardDialogDriver driver;
    if (row.m_nAnswer != kNoAnswer)
        driver.ExpectMessageBox(row.m_nAnswer);
    QTest::keyClick(pFocus, row.m_key, row.m_modifiers);
    // A Write runs on its worker; whatever the key did is over once the window is ready.
    if (m_pWindow->IsRunning()) {
        ASSERT_TRUE(finished.count() > 0 || finished.wait(30000));
    }
    QApplication::processEvents();

    const bool bAsked = !driver.GetSeen().empty();
    const EAction eAction = Observe(row, bAsked);
    if (eAction == EAction::kFiltered || eAction == EAction::kNothing) {
        EXPECT_EQ(pCallFilter->text().toStdString(), strFilter.toStdString())
            << "the key typed into the Call filter";
    }
    EXPECT_STREQ(GetActionName(eAction), GetActionName(row.m_eExpected));
    EXPECT_EQ(driver.GetPendingCount(), 0u) << "a question did not come";
    EXPECT_EQ(driver.GetUnexpectedCount(), 0)
        << "a question came: " << (bAsked ? driver.GetSeen().front().toStdString() : "");
}

INSTANTIATE_TEST_SUITE_P(Windows, KeyActionsTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<SKeyCase>& param) {
                             return std::string(param.param.m_pszName);
                         });

// The run's dialogs: a key pressed on a focused control either ends the dialog with a button's
// end code or leaves it open with the focus on a control (or the check box ticked).
enum class EDialog {
    kFieldReplace,
    kLogin,
    kConfirmAbort,
    kFileExists,
    kEraseWarning,
    kRunSummary
};

// The dialog stays open.
constexpr int kStaysOpen = -1;

struct SDialogKeyCase {
    const char* m_pszName;
    EDialog m_eDialog;
    bool m_bDoSameTicked;    // Field Replacement: "Do the same" ticked with Space first
    const char* m_pszFocus;  // object name of the control given the focus (a form's: its number)
    Qt::Key m_key;
    Qt::KeyboardModifiers m_modifiers;
    int m_nEndCode;               // the code the dialog ends with, or kStaysOpen
    const char* m_pszFocusAfter;  // kStaysOpen: the control with the focus after the key
    bool m_bDoSameAfter = false;  // Field Replacement: whether "Do the same" is ticked after
};

void PrintTo(const SDialogKeyCase& row, std::ostream* pStream) {
    *pStream << row.m_pszName;
}

namespace replace = ids::field_replace;
constexpr auto kAlt = Qt::AltModifier;
constexpr auto kNone = Qt::NoModifier;

const SDialogKeyCase kDialogCases[] = {
    // Field Replacement: Enter means the default button shown, "Leave as is", wherever the
    // focus is but on another button, also once "Do the same" is ticked.
    {"ReplaceEnterAsOpened", EDialog::kFieldReplace, false, "2", Qt::Key_Return, kNone, 2, nullptr},
    {"ReplaceEnterOnTickedDoSame", EDialog::kFieldReplace, true, "1032", Qt::Key_Return, kNone, 2,
     nullptr, true},
    {"ReplaceKeypadEnterOnTickedDoSame", EDialog::kFieldReplace, true, "1032", Qt::Key_Enter, kNone,
     2, nullptr, true},
    {"ReplaceEnterOnReplace", EDialog::kFieldReplace, false, "1", Qt::Key_Return, kNone, 1,
     nullptr},
    {"ReplaceEnterOnAbort", EDialog::kFieldReplace, false, "3", Qt::Key_Return, kNone, 3, nullptr},
    {"ReplaceEscape", EDialog::kFieldReplace, true, "1032", Qt::Key_Escape, kNone, 2, nullptr,
     true},
    {"ReplaceAltR", EDialog::kFieldReplace, false, "2", Qt::Key_R, kAlt, 1, nullptr},
    {"ReplaceAltL", EDialog::kFieldReplace, false, "1", Qt::Key_L, kAlt, 2, nullptr},
    {"ReplaceAltA", EDialog::kFieldReplace, false, "2", Qt::Key_A, kAlt, 3, nullptr},
    {"ReplaceAltDTicks", EDialog::kFieldReplace, false, "2", Qt::Key_D, kAlt, kStaysOpen, "1032",
     true},
    // Tab passes the read-only boxes by: the check box, then the buttons left to right.
    {"ReplaceTabFromAbortWraps", EDialog::kFieldReplace, false, "3", Qt::Key_Tab, kNone, kStaysOpen,
     "1032"},
    {"ReplaceTabFromDoSame", EDialog::kFieldReplace, false, "1032", Qt::Key_Tab, kNone, kStaysOpen,
     "1"},
    {"ReplaceTabFromReplace", EDialog::kFieldReplace, false, "1", Qt::Key_Tab, kNone, kStaysOpen,
     "2"},
    {"ReplaceBacktabFromDoSame", EDialog::kFieldReplace, false, "1032", Qt::Key_Backtab, kNone,
     kStaysOpen, "3"},
    // The login dialog: the fields in reading order, each label's mnemonic reaching its field.
    {"LoginTabFromSite", EDialog::kLogin, false, "1019", Qt::Key_Tab, kNone, kStaysOpen, "1005"},
    {"LoginTabFromUserId", EDialog::kLogin, false, "1005", Qt::Key_Tab, kNone, kStaysOpen, "1004"},
    {"LoginTabFromPassword", EDialog::kLogin, false, "1004", Qt::Key_Tab, kNone, kStaysOpen, "1"},
    {"LoginTabFromSave", EDialog::kLogin, false, "1", Qt::Key_Tab, kNone, kStaysOpen, "2"},
    {"LoginAltU", EDialog::kLogin, false, "1004", Qt::Key_U, kAlt, kStaysOpen, "1005"},
    {"LoginAltP", EDialog::kLogin, false, "1019", Qt::Key_P, kAlt, kStaysOpen, "1004"},
    {"LoginAltKTypesNothing", EDialog::kLogin, false, "1005", Qt::Key_K, kAlt, kStaysOpen, "1005"},
    {"LoginEscape", EDialog::kLogin, false, "1005", Qt::Key_Escape, kNone, 2, nullptr},
    {"LoginEnterOnCancel", EDialog::kLogin, false, "2", Qt::Key_Return, kNone, 2, nullptr},
    // Confirm Abort: asked after Stop, Abort is its default; Continue by its mnemonic or Esc.
    {"AbortEnterAsOpened", EDialog::kConfirmAbort, false, "1", Qt::Key_Return, kNone, 1, nullptr},
    {"AbortAltC", EDialog::kConfirmAbort, false, "1", Qt::Key_C, kAlt, 2, nullptr},
    {"AbortEscape", EDialog::kConfirmAbort, false, "1", Qt::Key_Escape, kNone, 2, nullptr},
    {"AbortTab", EDialog::kConfirmAbort, false, "1", Qt::Key_Tab, kNone, kStaysOpen, "2"},
    // File Exists: opened on Cancel, so Enter keeps the file; Overwrite comes first in Tab.
    {"FileExistsEnterAsOpened", EDialog::kFileExists, false, "2", Qt::Key_Return, kNone, 2,
     nullptr},
    {"FileExistsAltO", EDialog::kFileExists, false, "2", Qt::Key_O, kAlt, 1, nullptr},
    {"FileExistsTabFromOverwrite", EDialog::kFileExists, false, "1", Qt::Key_Tab, kNone, kStaysOpen,
     "2"},
    // Reset Login Info's warning: Erase Info by its mnemonic, Cancel by Esc.
    {"EraseWarningAltE", EDialog::kEraseWarning, false, "2", Qt::Key_E, kAlt, 1, nullptr},
    {"EraseWarningEscape", EDialog::kEraseWarning, false, "1", Qt::Key_Escape, kNone, 2, nullptr},
    // The run summary: read, then closed by Esc or its button.
    {"SummaryEscape", EDialog::kRunSummary, false, "summary", Qt::Key_Escape, kNone,
     QDialog::Rejected, nullptr},
    {"SummaryAltC", EDialog::kRunSummary, false, "summary", Qt::Key_C, kAlt, QDialog::Rejected,
     nullptr},
};

class DialogKeysTest : public ::testing::TestWithParam<SDialogKeyCase> {
protected:
    std::unique_ptr<QDialog> MakeDialog(EDialog eDialog) {
        switch (eDialog) {
            case EDialog::kFieldReplace: {
                auto pDialog = std::make_unique<CDialogFieldReplace>(m_dxccTable);
                pDialog->SetRecordPlace(12, 5000);
                return pDialog;
            }
            case EDialog::kLogin:
                return std::make_unique<CQRZDialog>(m_profile);
            case EDialog::kConfirmAbort:
                return std::make_unique<CDialogAbort>();
            case EDialog::kFileExists:
                return std::make_unique<CDialogOverwrite>(m_bOverwrite);
            case EDialog::kEraseWarning:
                return std::make_unique<CDialogEraseWarning>();
            case EDialog::kRunSummary:
                break;
        }
        return std::make_unique<CRunSummaryDlg>(QStringLiteral("Autofill completed."));
    }

    const CDXCCTable m_dxccTable;
    CMemoryProfileStore m_profile;
    bool m_bOverwrite = false;
};

TEST_P(DialogKeysTest, Acts) {
    const SDialogKeyCase& row = GetParam();
    std::unique_ptr<QDialog> pDialog = MakeDialog(row.m_eDialog);
    QSignalSpy finished(pDialog.get(), &QDialog::finished);
    pDialog->open();
    pDialog->activateWindow();
    ASSERT_TRUE(test::WaitUntil([&] { return pDialog->isActiveWindow(); }, 2000));
    if (row.m_bDoSameTicked) {
        auto* pCheck = pDialog->findChild<QCheckBox*>(QString::number(replace::kDoSame));
        pCheck->setFocus();
        QTest::keyClick(pCheck, Qt::Key_Space);
        ASSERT_TRUE(pCheck->isChecked());
    }
    auto* pFocus = pDialog->findChild<QWidget*>(row.m_pszFocus);
    ASSERT_NE(pFocus, nullptr) << row.m_pszFocus;
    pFocus->setFocus();
    ASSERT_TRUE(test::WaitUntil([&] { return pDialog->focusWidget() == pFocus; }, 2000))
        << "the focus did not reach " << row.m_pszFocus;

    // The text of the edit with the focus, which a key with Alt never changes.
    auto* pEdit = qobject_cast<QLineEdit*>(pFocus);
    const QString strEdit = pEdit != nullptr ? pEdit->text() : QString();
    QTest::keyClick(pFocus, row.m_key, row.m_modifiers);
    // A mnemonic clicks its button as a short animation: the click comes a little later.
    if (row.m_nEndCode == kStaysOpen)
        QTest::qWait(400);
    else
        test::WaitUntil([&] { return finished.count() > 0; }, 2000);

    if (row.m_nEndCode == kStaysOpen) {
        EXPECT_TRUE(pDialog->isVisible());
        EXPECT_EQ(finished.count(), 0);
        ASSERT_NE(pDialog->focusWidget(), nullptr);
        EXPECT_EQ(pDialog->focusWidget()->objectName().toStdString(), row.m_pszFocusAfter);
    } else {
        EXPECT_FALSE(pDialog->isVisible());
        ASSERT_EQ(finished.count(), 1);
        EXPECT_EQ(finished.at(0).at(0).toInt(), row.m_nEndCode);
    }
    if (pEdit != nullptr && (row.m_modifiers & Qt::AltModifier)) {
        EXPECT_EQ(pEdit->text().toStdString(), strEdit.toStdString());
    }
    if (auto* pReplace = dynamic_cast<CDialogFieldReplace*>(pDialog.get())) {
        EXPECT_EQ(pReplace->IsDoSameChecked(), row.m_bDoSameAfter);
    }
}

INSTANTIATE_TEST_SUITE_P(Dialogs, DialogKeysTest, ::testing::ValuesIn(kDialogCases),
                         [](const ::testing::TestParamInfo<SDialogKeyCase>& param) {
                             return std::string(param.param.m_pszName);
                         });

}  // namespace
}  // namespace corvane
