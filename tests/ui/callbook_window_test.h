#pragma once

#include <gtest/gtest.h>

#include <QString>
#include <filesystem>
#include <memory>
#include <vector>

#include "adif/dxcc_table.h"
#include "app/settings_store.h"
#include "support/fake_callbook.h"
#include "ui/corvane_dlg.h"
#include "ui_test_util.h"

class QAbstractButton;

namespace corvane::test {

// The main window, open over a settings store of its own, with a fake callbook on 127.0.0.1
// that knows the account W1TEST (password "secret"), stored as the QRZ.com login. The tests
// add the stations they look up. Every text the status line is given is recorded.
class CallbookWindowTest : public ::testing::Test {
protected:
    void SetUp() override;

    // The path fields set to m_pathInput and m_pathOutput.
    void SetPaths();
    // A click on a button of the window (or of its review window), then the wait until the run
    // it starts has ended and the window is ready again; false when that did not happen in time.
    bool ClickAndWait(QAbstractButton* pButton);
    // Autofill, and the wait.
    bool Run();

    CTempFolder m_folder;
    std::unique_ptr<CQSettingsProfileStore> m_pProfile = MakeProfileStore(m_folder / "config");
    const CDXCCTable m_dxccTable;
    CFakeCallbook m_fake;
    std::unique_ptr<CCorvaneDlg> m_pWindow;
    std::vector<QString> m_vecStatus;  // since the last click of ClickAndWait
    const std::filesystem::path m_pathInput = m_folder / "in.adi";
    const std::filesystem::path m_pathOutput = m_folder / "out.adi";
};

}  // namespace corvane::test
