#include "ui/corvane_app.h"

#include <atomic>
#include <cstdlib>

#include "adif/dxcc_table.h"
#include "app/settings_store.h"
#include "app/version_check.h"
#include "callbook/secret_memory.h"
#include "callbook/settings.h"
#include "corvane_version.h"
#include "ui/alt_key_guard.h"
#include "ui/corvane_dlg.h"
#include "ui/form_dialog.h"

namespace corvane {

namespace {

// Set when the version check has its answer. A check still waiting at exit (a slow site) must
// not hold the program open: the process then ends without waiting for it.
std::atomic<bool> g_bUpdateCheckDone{true};

}  // namespace

CCorvaneApp::CCorvaneApp(int& argc, char** argv) : QApplication(argc, argv) {}

CCorvaneApp::~CCorvaneApp() = default;

CCorvaneDlg::UpdateNoticeFunction CCorvaneApp::MakeUpdateNoticeFunction(IProfileStore& profile) {
    const std::u16string strMaker = GetMakerAddress(profile);
    if (strMaker.empty())
        return {};
    g_bUpdateCheckDone = false;
    return [strMaker] {
        CMemoryProfileStore makerOnly;
        WriteSetting(makerOnly, settings::kServiceMaker, strMaker);
        std::u16string strNotice = GetUpdateNotice(makerOnly);
        g_bUpdateCheckDone = true;
        return strNotice;
    };
}

bool CCorvaneApp::IsUpdateCheckPending() {
    return !g_bUpdateCheckDone;
}

int CCorvaneApp::InitInstance() {
    // A password may be typed, read or sent at any time from here: no core dump may hold it.
    KeepSecretsFromDumps();
    // Settings location: QSettings of organisation "Pellan", application "Corvane".
    setOrganizationName(QStringLiteral("Pellan"));
    setApplicationName(QStringLiteral("Corvane"));
    setApplicationVersion(QString::fromUtf8(kVersionUtf8));
    setDesktopFileName(QStringLiteral("corvane"));
    setWindowIcon(CFormDialog::GetAppIcon());
    CAltKeyGuard::Install();
    m_pProfile = std::make_unique<CQSettingsProfileStore>();

    m_pDXCCTable = std::make_unique<const CDXCCTable>();

    {
        CCorvaneDlg dlg(*m_pProfile, *m_pDXCCTable);
        m_pMainWnd = &dlg;
        dlg.SetUpdateNoticeFunction(MakeUpdateNoticeFunction(*m_pProfile));
        // Exit, Esc and the close box alike end the program.
        dlg.DoModal();
        m_pMainWnd = nullptr;
    }
    if (IsUpdateCheckPending()) {
        m_pProfile.reset();
        std::_Exit(0);
    }
    return 0;
}

}  // namespace corvane
