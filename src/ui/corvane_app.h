#pragma once

#include <QApplication>
#include <memory>

namespace corvane {

class CCorvaneDlg;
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

private:
    std::unique_ptr<CQSettingsProfileStore> m_pProfile;
    std::unique_ptr<const CDXCCTable> m_pDXCCTable;
    CCorvaneDlg* m_pMainWnd = nullptr;
};

}  // namespace corvane
