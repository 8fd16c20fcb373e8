/*
 * Runs the main window's update notice against a local HTTP server that plays the maker's site.
 * The fixture writes that server's address into an in-memory profile, from which
 * MakeUpdateNoticeFunction builds the check given to each window. A window reports the end of its
 * check with UpdateNoticeHandled, and the tests then read the message line. The check's result
 * outlives a window, so ResetUpdateNotice has to run wherever a fresh request is expected.
 */
#include <gtest/gtest.h>
#include <httplib.h>

#include <QSignalSpy>
#include <QTest>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include "adif/dxcc_table.h"
#include "adif/text.h"
#include "app/version_check.h"
#include "callbook/profile_store.h"
#include "callbook/settings.h"
#include "corvane_version.h"
#include "support/fake_callbook.h"
#include "ui/control_ids.h"
#include "ui/corvane_app.h"
#include "ui/corvane_dlg.h"
#include "ui_test_util.h"

namespace corvane {
namespace {

namespace mw = ids::main_window;

// The maker's site on 127.0.0.1: "/adifversion" answers with the set text after the set
// delay; requests are counted.
class CMakerSite {
public:
    CMakerSite() {
        m_server.Get("/adifversion", [this](const httplib::Request&, httplib::Response& res) {
            ++m_nRequests;
            // The sleep comes before the lock, so a slow answer does not block SetVersion, and the
            // text sent is the one set when the delay ends.
            std::this_thread::sleep_for(m_delay.load());
            std::lock_guard<std::mutex> lock(m_mutex);
            res.set_content(m_u8Version, "text/plain");
        });
        // Binding happens here rather than in the thread, so the port is known before GetAddress
        // can be called.
        m_nPort = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
    }
    ~CMakerSite() {
        // stop() makes listen_after_bind return; without it join() would wait forever.
        m_server.stop();
        m_thread.join();
    }
    std::u16string GetAddress() const {
        return FromAscii("http://127.0.0.1:" + std::to_string(m_nPort));
    }
    void SetVersion(const std::string& u8Version) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_u8Version = u8Version;
    }
    void SetDelay(std::chrono::milliseconds delay) { m_delay = delay; }
    int GetRequestCount() const { return m_nRequests; }

private:
    httplib::Server m_server;
    std::thread m_thread;
    int m_nPort = 0;
    // Guards m_u8Version, which the test thread writes and a server thread reads. The delay and
    // the counter are atomic and need no lock.
    std::mutex m_mutex;
    std::string m_u8Version = kVersionUtf8;
    std::atomic<std::chrono::milliseconds> m_delay{std::chrono::milliseconds(0)};
    std::atomic<int> m_nRequests{0};
};

class VersionCheckWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetUpdateNotice();
        WriteSetting(m_profile, settings::kServiceMaker, m_site.GetAddress());
    }
    void TearDown() override { ResetUpdateNotice(); }

    // Opens a window with the program's own version check and waits for its notice.
    std::unique_ptr<CCorvaneDlg> OpenAndWait() {
        auto pWindow = std::make_unique<CCorvaneDlg>(m_profile, m_dxccTable);
        pWindow->SetUpdateNoticeFunction(CCorvaneApp::MakeUpdateNoticeFunction(m_profile));
        // The spy must exist before show(), or an early signal could be missed.
        QSignalSpy handled(pWindow.get(), &CCorvaneDlg::UpdateNoticeHandled);
        pWindow->show();
        // EXPECT rather than ASSERT, since ASSERT can only be used in functions returning void.
        // After a timeout the window is still returned.
        EXPECT_TRUE(handled.wait(15000));
        return pWindow;
    }

    CMakerSite m_site;
    CMemoryProfileStore m_profile;
    const CDXCCTable m_dxccTable;
};

TEST_F(VersionCheckWindowTest, NoticeOnlyForANewerVersion) {
    struct SCase {
        const char* pszVersion;
        bool bNotice;
    };
    // The fixed numbers need a kVersionUtf8 below 1.91 and not below 1.10; a version bump beyond
    // that range means changing them. The program's own version covers the equal case.
    const SCase aCases[] = {{"2.0", true}, {"1.91", true}, {kVersionUtf8, false}, {"1.10", false}};
    for (const SCase& c : aCases) {
        SCOPED_TRACE(c.pszVersion);
        // Without this, later cases would get the answer kept from the first one, "2.0".
        ResetUpdateNotice();
        m_site.SetVersion(c.pszVersion);
        auto pWindow = OpenAndWait();
        const QString strNotice =
            QStringLiteral("Version %1 is available on %2/software")
                .arg(c.pszVersion, QString::fromStdU16String(m_site.GetAddress()));
        EXPECT_EQ(pWindow->GetControlText(mw::kMessageLine), c.bNotice ? strNotice : QString());
    }
}

TEST_F(VersionCheckWindowTest, FailedRequestShowsNothing) {
    // Replaces the address from SetUp with a port nobody listens on. OpenAndWait still expects the
    // signal, so a failed request must also count as handled.
    WriteSetting(m_profile, settings::kServiceMaker,
                 FromAscii("http://127.0.0.1:" + std::to_string(CFakeCallbook::GetClosedPort())));
    auto pWindow = OpenAndWait();
    EXPECT_EQ(pWindow->GetControlText(mw::kMessageLine), "");
}

// The window opens at once; the notice arrives later, unless a login message came first.
TEST_F(VersionCheckWindowTest, WindowOpensBeforeTheAnswer) {
    m_site.SetVersion("2.0");
    // Longer than the 800 ms limit below: a show() that waited for the answer would take at least
    // 1000 ms and fail.
    m_site.SetDelay(std::chrono::milliseconds(1000));
    {
        auto pWindow = std::make_unique<CCorvaneDlg>(m_profile, m_dxccTable);
        pWindow->SetUpdateNoticeFunction(CCorvaneApp::MakeUpdateNoticeFunction(m_profile));
        QSignalSpy handled(pWindow.get(), &CCorvaneDlg::UpdateNoticeHandled);
        const auto start = std::chrono::steady_clock::now();
        pWindow->show();
        // Showing does not wait for the site's answer.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(800));
        EXPECT_EQ(handled.count(), 0);
        EXPECT_TRUE(pWindow->isVisible());
        EXPECT_EQ(pWindow->GetControlText(mw::kMessageLine), "");
        ASSERT_TRUE(handled.wait(15000));
        EXPECT_TRUE(
            pWindow->GetControlText(mw::kMessageLine).startsWith("Version 2.0 is available on "));
    }
    {
        // Forces a second request, again delayed by 1000 ms, which leaves time to set the session
        // message first.
        ResetUpdateNotice();
        auto pWindow = std::make_unique<CCorvaneDlg>(m_profile, m_dxccTable);
        pWindow->SetUpdateNoticeFunction(CCorvaneApp::MakeUpdateNoticeFunction(m_profile));
        QSignalSpy handled(pWindow.get(), &CCorvaneDlg::UpdateNoticeHandled);
        pWindow->show();
        pWindow->GetRunUi().SetMessageLine(u"Session notice from the callbook");
        ASSERT_TRUE(handled.wait(15000));
        EXPECT_EQ(pWindow->GetControlText(mw::kMessageLine), "Session notice from the callbook");
    }
}

TEST_F(VersionCheckWindowTest, OneRequestPerProcess) {
    m_site.SetVersion("2.0");
    // The temporary window is destroyed at the end of this statement, so the second window can
    // only get the text from state kept outside the first.
    const QString strFirst = OpenAndWait()->GetControlText(mw::kMessageLine);
    const QString strSecond = OpenAndWait()->GetControlText(mw::kMessageLine);
    EXPECT_FALSE(strFirst.isEmpty());
    EXPECT_EQ(strSecond, strFirst);
    EXPECT_EQ(m_site.GetRequestCount(), 1);
}

TEST_F(VersionCheckWindowTest, NoMakerNoRequest) {
    CMemoryProfileStore noMaker;
    // Without a maker address the result is an empty function, and the window must accept that
    // too.
    EXPECT_FALSE(CCorvaneApp::MakeUpdateNoticeFunction(noMaker));
    auto pWindow = std::make_unique<CCorvaneDlg>(noMaker, m_dxccTable);
    pWindow->SetUpdateNoticeFunction(CCorvaneApp::MakeUpdateNoticeFunction(noMaker));
    pWindow->show();
    // Runs the event loop briefly instead of waiting for a signal, as no check is started here.
    QTest::qWait(100);
    EXPECT_EQ(pWindow->GetControlText(mw::kMessageLine), "");
    EXPECT_EQ(m_site.GetRequestCount(), 0);
}

}  // namespace
}  // namespace corvane
