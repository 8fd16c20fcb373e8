#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLineEdit>
#include <QTest>
#include <functional>

#include "adif/dxcc_table.h"
#include "ui/control_ids.h"
#include "ui/corvane_dlg.h"
#include "ui_test_util.h"

namespace corvane {
namespace {

using test::CModalDriver;

namespace mw = ids::main_window;

class MainWindowKeysTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The log has to exist before its path is set below: that enables Autofill, and Tab passes
        // over a disabled control.
        test::WriteBytes(m_folder / "log.adi", "<call:4>W1AW<eor>\r\n");
        m_pWindow = std::make_unique<CCorvaneDlg>(*m_pProfile, m_dxccTable);
        m_pWindow->show();
        m_pWindow->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(m_pWindow.get()));
        m_pWindow->GetControl<QLineEdit>(mw::kInputPath)
            ->setText(test::ToQPath(m_folder / "log.adi"));
    }

    // Gives an empty string when nothing has the focus, so a lost focus shows up as a wrong name
    // in the comparison.
    QString GetFocusName() const {
        QWidget* pFocus = QApplication::focusWidget();
        return pFocus != nullptr ? pFocus->objectName() : QString();
    }

    // The order of the members matters: the store is made inside the folder, and the window,
    // declared last, is destroyed before the store and the table it was built with.
    test::CTempFolder m_folder;
    std::unique_ptr<CQSettingsProfileStore> m_pProfile =
        test::MakeProfileStore(m_folder / "config");
    const CDXCCTable m_dxccTable;
    std::unique_ptr<CCorvaneDlg> m_pWindow;
};

// (focused control, key) -> what happens: a mnemonic moves the focus or presses its button,
// Esc leaves the window open, and an Alt+letter that no enabled control takes types nothing
// (Stop and Show changes are disabled between runs, Autofill while the input is not found).
TEST_F(MainWindowKeysTest, KeysDoWhatTheyShow) {
    struct SRow {
        const char* m_pszName;
        int m_nFocus;
        Qt::Key m_eKey;
        Qt::KeyboardModifiers m_eModifiers;
        QString m_strFocusAfter;  // empty: not checked
        int m_nDialog;            // the form that opens (answered Cancel), 0: none
        bool m_bOpenAfter;
        bool m_bInputMissing = false;  // the input path names no file
    };
    const SRow kRows[] = {
        {"Esc in a path field", mw::kInputPath, Qt::Key_Escape, Qt::NoModifier, "1000", 0, true},
        {"Esc in a selector", mw::kGrid, Qt::Key_Escape, Qt::NoModifier, "1012", 0, true},
        {"Alt+I", mw::kGrid, Qt::Key_I, Qt::AltModifier, "1000", 0, true},
        {"Alt+O", mw::kGrid, Qt::Key_O, Qt::AltModifier, "1001", 0, true},
        {"Alt+M", mw::kInputPath, Qt::Key_M, Qt::AltModifier, "1011", 0, true},
        {"Alt+G", mw::kInputPath, Qt::Key_G, Qt::AltModifier, "1012", 0, true},
        {"Alt+C", mw::kInputPath, Qt::Key_C, Qt::AltModifier, "1018", 0, true},
        {"Alt+S", mw::kInputPath, Qt::Key_S, Qt::AltModifier, "1013", 0, true},
        {"Alt+D", mw::kInputPath, Qt::Key_D, Qt::AltModifier, "1014", 0, true},
        {"Alt+Z", mw::kInputPath, Qt::Key_Z, Qt::AltModifier, "1015", 0, true},
        {"Alt+Q", mw::kInputPath, Qt::Key_Q, Qt::AltModifier, "1016", 0, true},
        {"Alt+N", mw::kInputPath, Qt::Key_N, Qt::AltModifier, "1017", 0, true},
        {"Alt+L", mw::kInputPath, Qt::Key_L, Qt::AltModifier, "1021", 0, true},
        {"Alt+V", mw::kInputPath, Qt::Key_V, Qt::AltModifier, "1042", 0, true},
        {"Alt+R", mw::kInputPath, Qt::Key_R, Qt::AltModifier, "", ids::erase_warning::kForm, true},
        {"Alt+P with Stop disabled", mw::kOutputPath, Qt::Key_P, Qt::AltModifier, "1001", 0, true},
        {"Alt+W with Show changes disabled", mw::kOutputPath, Qt::Key_W, Qt::AltModifier, "1001", 0,
         true},
        {"Alt+Shift+K, no mnemonic", mw::kInputPath, Qt::Key_K, Qt::AltModifier | Qt::ShiftModifier,
         "1000", 0, true},
        {"Alt+J in a selector", mw::kGrid, Qt::Key_J, Qt::AltModifier, "1012", 0, true},
        {"Alt+A with Autofill disabled", mw::kOutputPath, Qt::Key_A, Qt::AltModifier, "1001", 0,
         true, true},
        {"Alt+X", mw::kInputPath, Qt::Key_X, Qt::AltModifier, "", 0, false},
    };
    for (const SRow& row : kRows) {
        SCOPED_TRACE(row.m_pszName);
        // A dialog that closed may leave no window active.
        m_pWindow->show();
        m_pWindow->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(m_pWindow.get()));
        m_pWindow->GetControl<QLineEdit>(mw::kInputPath)
            ->setText(test::ToQPath(m_folder / (row.m_bInputMissing ? "absent.adi" : "log.adi")));
        m_pWindow->GetControl<QLineEdit>(mw::kOutputPath)
            ->setText(test::ToQPath(m_folder / "out.adi"));
        m_pWindow->GetControl(row.m_nFocus)->setFocus();
        // What the editable controls hold before the key, which no mnemonic may change.
        const QString strInput = m_pWindow->GetControlText(mw::kInputPath);
        const QString strOutput = m_pWindow->GetControlText(mw::kOutputPath);
        const QString strGrid = m_pWindow->GetControlText(mw::kGrid);
        CModalDriver driver;
        if (row.m_nDialog != 0)
            driver.Expect(row.m_nDialog, test::Click(kIdCancel));
        QWidget* pFocus = QApplication::focusWidget();
        ASSERT_NE(pFocus, nullptr);
        QTest::keyClick(pFocus, row.m_eKey, row.m_eModifiers);
        if (row.m_nDialog != 0) {
            ASSERT_TRUE(test::WaitUntil([&driver] { return driver.GetPendingCount() == 0; }));
        }
        EXPECT_EQ(driver.GetUnexpectedCount(), 0);
        if (!row.m_strFocusAfter.isEmpty()) {
            EXPECT_EQ(GetFocusName(), row.m_strFocusAfter);
        }
        // A button's mnemonic clicks it a moment later, as a click with the mouse would show.
        if (!row.m_bOpenAfter) {
            EXPECT_TRUE(test::WaitUntil([this] { return !m_pWindow->isVisible(); }));
        }
        EXPECT_EQ(m_pWindow->isVisible(), row.m_bOpenAfter);
        if (row.m_bOpenAfter) {
            EXPECT_EQ(m_pWindow->GetControlText(mw::kInputPath).toStdString(),
                      strInput.toStdString());
            EXPECT_EQ(m_pWindow->GetControlText(mw::kOutputPath).toStdString(),
                      strOutput.toStdString());
            EXPECT_EQ(m_pWindow->GetControlText(mw::kGrid).toStdString(), strGrid.toStdString());
        }
    }
}

// Tab goes through the window in reading order: the files, the options column, the right-hand
// column, then Autofill and Exit; the read-only boxes are skipped.
TEST_F(MainWindowKeysTest, TabFollowsTheReadingOrder) {
    m_pWindow->GetControl(mw::kInputPath)->setFocus();
    QStringList astrOrder;
    // Eighteen steps for seventeen stops: the name is noted before each Tab, so the list starts
    // with 1000 and its last entry shows the order wrapping round to 1000.
    for (int i = 0; i < 18; ++i) {
        astrOrder.append(GetFocusName());
        QWidget* pFocus = QApplication::focusWidget();
        ASSERT_NE(pFocus, nullptr);
        QTest::keyClick(pFocus, Qt::Key_Tab);
    }
    const QStringList astrExpected = {"1000", "1000.browse", "1001", "1001.browse", "1011", "1012",
                                      "1018", "1013",        "1014", "1015",        "1016", "1017",
                                      "1021", "1020",        "1042", "1",           "2",    "1000"};
    EXPECT_EQ(astrOrder, astrExpected);
}

}  // namespace
}  // namespace corvane
