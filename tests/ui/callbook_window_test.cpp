/*
 * Opens the main window against a fake callbook and drives it through its controls: a test sets
 * the paths, clicks a button, and waits for the window's RunFinished signal.
 */
#include "callbook_window_test.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QSignalSpy>

#include "callbook/credentials.h"
#include "ui/control_ids.h"

namespace corvane::test {

namespace mw = ids::main_window;

// The server starts before its addresses are written to the profile; if it fails, the assertion
// ends the set-up and the test body is not run.
void CallbookWindowTest::SetUp() {
    ASSERT_EQ(m_fake.Start(), 0);
    m_fake.WriteServiceAddresses(*m_pProfile);
    m_fake.AddAccount("W1TEST", "secret");
    StoreCredentials(*m_pProfile, {kSiteLabelQRZ, u"W1TEST", u"secret"});
    // Runs write the callbook's values as given, unless the test is about the value checks.
    WriteSetting(*m_pProfile, settings::kCheckValues, 0);

    m_pWindow = std::make_unique<CCorvaneDlg>(*m_pProfile, m_dxccTable);
    QObject::connect(m_pWindow.get(), &CCorvaneDlg::StatusLineChanged,
                     [this](const QString& strText) { m_vecStatus.push_back(strText); });
    m_pWindow->show();
}

void CallbookWindowTest::SetPaths() {
    m_pWindow->GetControl<QLineEdit>(mw::kInputPath)->setText(ToQPath(m_pathInput));
    m_pWindow->GetControl<QLineEdit>(mw::kOutputPath)->setText(ToQPath(m_pathOutput));
}

bool CallbookWindowTest::ClickAndWait(QAbstractButton* pButton) {
    // The spy exists before the click, because a run may finish inside click(); the count catches
    // that case, where waiting would expect another signal.
    QSignalSpy finished(m_pWindow.get(), &CCorvaneDlg::RunFinished);
    m_vecStatus.clear();
    pButton->click();
    return finished.count() > 0 || finished.wait(30000);
}

bool CallbookWindowTest::Run() {
    return ClickAndWait(m_pWindow->GetControl<QAbstractButton>(mw::kAutofill));
}

}  // namespace corvane::test
