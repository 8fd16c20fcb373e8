#pragma once

#include <QApplication>
#include <memory>

#include "ui/corvane_dlg.h"

namespace corvane {

class CDXCCTable;
class CQSettingsProfileStore;

// The desktop program: fixes where the settings live, builds the DXCC entity table, then runs
// the main window until it closes, which ends the program. Nothing is saved at shutdown.
class CCorvaneApp : public QApplication {
    Q_OBJECT

public:
    CCorvaneApp(int& argc, char** argv);
    ~CCorvaneApp() override;

    // Start-up, the main window's modal loop, shutdown; the process's exit code.
    int InitInstance();

    const CDXCCTable* GetDXCCTable() const { return m_pDXCCTable.get(); }
    CCorvaneDlg* GetMainWindow() const { return m_pMainWnd; }

    // The version check for the main window: the update notice of this process (one request
    // to the "Maker" site), or an empty function when no maker address is set. The function
    // keeps a copy of the address and nothing of the store, so it may outlive both.
    static CCorvaneDlg::UpdateNoticeFunction MakeUpdateNoticeFunction(IProfileStore& profile);
    // True while a version check started by such a function is still waiting for its answer.
    static bool IsUpdateCheckPending();

private:
    std::unique_ptr<CQSettingsProfileStore> m_pProfile;
    std::unique_ptr<const CDXCCTable> m_pDXCCTable;
    CCorvaneDlg* m_pMainWnd = nullptr;
};

}  // namespace corvane
