/*
 * Drives the HTTP client over real loopback connections, mostly against a fake callbook that
 * records the requests it gets. The contract under test is that Get returns 0 for any complete
 * answer, whatever its status, and replaces the output text; on failure it returns -1, leaves the
 * text as it was and gives the reason in GetLastError. Later tests cover refused, oversized and
 * late answers, certificates and redirects. Several of them count the server's requests to tell a
 * call that failed before sending from one that failed afterwards.
 */
#include "callbook/http_client.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "adif/text.h"
#include "corvane_version.h"
#include "support/fake_callbook.h"
#include "support/system_limits.h"

namespace corvane {
namespace {

using namespace std::chrono_literals;

// The base address comes from the server, so the tests start it before they call this.
std::u16string Address(const CFakeCallbook& fake, const std::string& u8PathAndQuery) {
    return FromUtf8(fake.GetBaseAddress() + u8PathAndQuery);
}

// Each test gets a server of its own, so request counts, stations and faults don't carry over from
// one test to the next.
class HttpClientTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp keeps the test body from running against a server that did not
        // start.
        ASSERT_EQ(m_fake.Start(), 0);
        m_fake.AddAccount("u1", "p1");
    }
    CFakeCallbook m_fake;
};

TEST_F(HttpClientTest, AnyStatusIsAnAnswer) {
    const std::u16string strAddress = Address(m_fake, "/xml/current/?username=u1;password=p1");
    // Filled beforehand to show that an answer replaces the text rather than adding to it.
    std::u16string strResponse = u"previous text";

    CHttpClient client;
    m_fake.SetFault(CFakeCallbook::EFault::kNotFound404);
    ASSERT_EQ(client.Get(strAddress, strResponse), 0);
    // rfind with position 0 can match just at the start, so this is a prefix test.
    EXPECT_EQ(strResponse.rfind(u"<!DOCTYPE html>", 0), 0u);
    EXPECT_NE(strResponse.find(u"<title>404 Not Found</title>"), std::u16string::npos);
    EXPECT_EQ(client.GetLastStatus(), 404);
    EXPECT_EQ(client.GetLastError(), "");

    m_fake.SetFault(CFakeCallbook::EFault::kEmpty200);
    // An empty body is an answer too: the text is cleared, whereas a failed call would have kept
    // it.
    ASSERT_EQ(client.Get(strAddress, strResponse), 0);
    EXPECT_EQ(strResponse, u"");
    EXPECT_EQ(client.GetLastStatus(), 200);
}

TEST_F(HttpClientTest, BodyIsDecodedAsUtf8) {
    // The name has characters of two, three and four UTF-8 bytes. The last one lies beyond U+FFFF
    // and becomes a surrogate pair in the UTF-16 text.
    m_fake.AddStation("DL1ABC", {{"name", "J\xC3\xBCrgen \xE2\x82\xAC \xF0\x9F\x93\xBB"}});
    CHttpClient client;
    std::u16string strResponse;
    // A lookup needs a session key, so log in first and take the key from the answer.
    ASSERT_EQ(client.Get(Address(m_fake, "/xml/current/?username=u1;password=p1"), strResponse), 0);
    // The 5 is the length of "<Key>". With that tag at 10 and "</Key>" at 20, the key starts at 15
    // and is 20 - 10 - 5 = 5 characters long.
    const std::u16string strKey =
        strResponse.substr(strResponse.find(u"<Key>") + 5,
                           strResponse.find(u"</Key>") - strResponse.find(u"<Key>") - 5);
    ASSERT_EQ(client.Get(Address(m_fake, "/xml/current/?s=" + ToUtf8(strKey) + ";callsign=DL1ABC"),
                         strResponse),
              0);
    EXPECT_NE(strResponse.find(u"<name>J\u00FCrgen \u20AC \U0001F4FB</name>"),
              std::u16string::npos);
}

TEST_F(HttpClientTest, TextEndsAtTheFirstZeroCharacterWithoutByteOrderMark) {
    // The explicit length carries the zero byte into the string; without it the text would end
    // there. It is 3 bytes for the byte order mark, 13 for the Key element, 1 for the zero and 20
    // for the Message element.
    m_fake.SetRawLoginAnswer(std::string("\xEF\xBB\xBF<Key>k1</Key>\0<Message>m</Message>", 37));
    std::u16string strResponse;
    ASSERT_EQ(HttpGet(Address(m_fake, "/xml.php?u=a&p=b"), strResponse), 0);
    EXPECT_EQ(strResponse, u"<Key>k1</Key>");
}

TEST_F(HttpClientTest, TrailingBlanksAreNotSentAndTheClientIsNamed) {
    CHttpClient client;
    std::u16string strResponse;
    // The blanks would otherwise become part of the password "p1", the last value in the query.
    ASSERT_EQ(client.Get(Address(m_fake, "/xml.php?u=u1&p=p1 \t "), strResponse), 0);
    // Must hold before the first request is taken from the list below.
    ASSERT_EQ(m_fake.GetRequestCount(), 1u);
    const SFakeRequest request = m_fake.GetRequests()[0];
    EXPECT_EQ(request.m_u8RawQuery, "u=u1&p=p1");
    EXPECT_EQ(request.GetParam("p"), "p1");
    EXPECT_EQ(request.m_u8UserAgent, kUserAgent);
    EXPECT_NE(strResponse.find(u"<session_id>"), std::u16string::npos);
}

TEST_F(HttpClientTest, OneClientKeepsItsConnection) {
    CHttpClient client;
    std::u16string strResponse;
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(client.Get(Address(m_fake, "/xml.php?u=u1&p=p1"), strResponse), 0);
    const std::vector<SFakeRequest> requests = m_fake.GetRequests();
    ASSERT_EQ(requests.size(), 3u);
    // The same client port on the server's side means the same TCP connection, as a new connection
    // would normally come from another port.
    EXPECT_EQ(requests[1].m_nClientPort, requests[0].m_nClientPort);
    EXPECT_EQ(requests[2].m_nClientPort, requests[0].m_nClientPort);
}

TEST_F(HttpClientTest, ClientsOnSeveralThreadsAtOnce) {
    constexpr int kThreads = 4;
    constexpr int kRequests = 15;
    // The delay makes requests from different threads overlap.
    m_fake.SetLatency(2ms);
    std::atomic<int> nFailures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // The thread number is captured by value because the loop goes on changing t while the
        // threads run; the rest is shared by reference.
        threads.emplace_back([&, t] {
            // One client for each thread, so the clients themselves are not shared.
            CHttpClient client;
            for (int i = 0; i < kRequests; ++i) {
                std::u16string strResponse;
                const std::string u8User = "t" + std::to_string(t);
                // The users t0 to t3 have no account, so the right answer is the refusal text.
                // Anything else counts as a failure.
                if (client.Get(Address(m_fake, "/xml.php?u=" + u8User + "&p=x"), strResponse) !=
                        0 ||
                    strResponse.find(u"Wrong user name or password") == std::u16string::npos)
                    ++nFailures;
            }
        });
    }
    // The threads use the counter and the server by reference, so they must end before either is
    // read for the last time or destroyed. After that, 4 threads with 15 requests each make 60.
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(nFailures.load(), 0);
    EXPECT_EQ(m_fake.GetRequestCount(), static_cast<size_t>(kThreads * kRequests));
}

TEST(HttpClientFailureTest, RefusedConnectionLeavesTheOutputAlone) {
    const int nPort = CFakeCallbook::GetClosedPort();
    ASSERT_GT(nPort, 0);
    std::u16string strResponse = u"kept";
    CHttpClient client;
    // The query holds a user name and a password, which is why the reason is compared as a whole
    // below.
    EXPECT_EQ(client.Get(FromUtf8("http://127.0.0.1:" + std::to_string(nPort) +
                                  "/xml.php?u=secretuser&p=secretpass "),
                         strResponse),
              -1);
    EXPECT_EQ(strResponse, u"kept");
    // The reason, without the address or what the address holds.
    EXPECT_EQ(client.GetLastError(), "connection refused");
    // No answer came, so there is no HTTP status to report.
    EXPECT_EQ(client.GetLastStatus(), 0);
}

TEST(HttpClientFailureTest, AnAnswerPastTheCapIsNoAnswer) {
    CFakeCallbook fake;
    ASSERT_EQ(fake.Start(), 0);
    // The Session element takes 31 bytes, so the body is 31 bytes over the cap. It starts with a
    // complete key, yet no part of it may reach the caller.
    fake.SetRawLoginAnswer("<Session><Key>k</Key></Session>" +
                           std::string(CHttpClient::kMaxBodyBytes, ' '));
    CHttpClient client;
    std::u16string strResponse = u"kept";
    EXPECT_EQ(client.Get(Address(fake, "/xml.php?u=a&p=b"), strResponse), -1);
    EXPECT_EQ(strResponse, u"kept");
    EXPECT_EQ(client.GetLastError(), "answer too large");
    // The next answer clears the reason.
    fake.SetRawLoginAnswer("<Session><Key>k</Key></Session>");
    // The same client is used again: an oversized answer must not leave it unusable.
    EXPECT_EQ(client.Get(Address(fake, "/xml.php?u=a&p=b"), strResponse), 0);
    EXPECT_EQ(client.GetLastError(), "");
}

TEST(HttpClientFailureTest, StoppedServerRefusesTheNextRequest) {
    CFakeCallbook fake;
    ASSERT_EQ(fake.Start(), 0);
    CHttpClient client;
    std::u16string strResponse;
    // This first answer gives the client a connection it may keep. After Stop, that connection
    // must not make the next call look successful.
    ASSERT_EQ(client.Get(Address(fake, "/xml.php?u=a&p=b"), strResponse), 0);
    fake.Stop();
    strResponse = u"kept";
    EXPECT_EQ(client.Get(Address(fake, "/xml.php?u=a&p=b"), strResponse), -1);
    EXPECT_EQ(strResponse, u"kept");
}

TEST(HttpClientFailureTest, UnsupportedSchemeIsRefused) {
    std::u16string strResponse = u"kept";
    EXPECT_EQ(HttpGet(u"ftp://127.0.0.1:1/x", strResponse), -1);
    // Text without any scheme is refused in the same way as a scheme the client doesn't speak.
    EXPECT_EQ(HttpGet(u"not an address", strResponse), -1);
    EXPECT_EQ(strResponse, u"kept");
    CHttpClient client;
    EXPECT_EQ(client.Get(u"ftp://127.0.0.1:1/x", strResponse), -1);
    EXPECT_EQ(client.GetLastError(), "the service address is not an http or https address");
}

TEST(HttpClientFailureTest, HungServerEndsByTimeOut) {
    CFakeCallbook fake;
    ASSERT_EQ(fake.Start(), 0);
    // Far longer than the client's limits, so the answer can't arrive in time.
    fake.SetLatency(20s);
    CHttpClient client;
    client.SetTimeouts(2000ms, 300ms);
    std::u16string strResponse = u"kept";
    // The steady clock is not moved by changes to the system time.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(client.Get(Address(fake, "/xml.php?u=a&p=b"), strResponse), -1);
    const auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(strResponse, u"kept");
    EXPECT_EQ(client.GetLastError(), "timed out");
    // The lower bound shows that the client did wait, with some slack under the 300 ms limit; the
    // upper one shows that it didn't sit out the server's 20 s.
    EXPECT_GE(elapsed, 250ms);
    EXPECT_LT(elapsed, 5s);
    EXPECT_EQ(fake.GetRequestCount(), 1u);  // the request did arrive; the answer did not
}

TEST(HttpClientTlsTest, UntrustedCertificateGivesNoAnswer) {
    if (!CFakeCallbook::CanServeTls())
        GTEST_SKIP() << test::kNoTlsServer;
    CFakeCallbook fake;
    ASSERT_EQ(fake.StartTls(), 0);
    // Over plain http the certificate would not be checked and the rest would prove nothing.
    ASSERT_EQ(fake.GetBaseAddress().rfind("https://", 0), 0u);
    const std::u16string strAddress = Address(fake, "/xml.php?u=a&p=b");

    std::u16string strResponse = u"kept";
    CHttpClient client;
    EXPECT_EQ(client.Get(strAddress, strResponse), -1);
    EXPECT_EQ(strResponse, u"kept");
    EXPECT_EQ(client.GetLastError(), "TLS: the server's certificate is not trusted");

    // The same server is fine once its certificate is trusted: the refusal above was the
    // certificate check, not a broken server.
    client.SetCaFile(fake.GetCertificatePath());
    EXPECT_EQ(client.Get(strAddress, strResponse), 0);
    EXPECT_NE(strResponse.find(u"Wrong user name or password"), std::u16string::npos);
    // Two calls but one login: the refused call ended in the TLS handshake, before its request and
    // the password in it were sent.
    EXPECT_EQ(fake.CountRequests(EFakeRequestKind::kLogin), 1);

    // Back to the system's certificates: the connection made under the test's trust is not
    // reused either.
    client.SetCaFile("");
    strResponse = u"kept";
    EXPECT_EQ(client.Get(strAddress, strResponse), -1);
    EXPECT_EQ(strResponse, u"kept");
    // Still one, so the last call sent nothing either.
    EXPECT_EQ(fake.CountRequests(EFakeRequestKind::kLogin), 1);
}

// Redirects stay within the scheme of the original address.
TEST(HttpClientRedirectTest, FollowedWithinTheSchemeOnly) {
    if (!CFakeCallbook::CanServeTls())
        GTEST_SKIP() << test::kNoTlsServer;
    CFakeCallbook tls;
    ASSERT_EQ(tls.StartTls(), 0);
    const std::string u8TlsTarget = tls.GetBaseAddress() + "/xml.php?u=a&p=b";

    httplib::Server server;
    // Keeps an idle connection from holding the server long after stop, so that the join at the
    // end returns soon.
    server.set_keep_alive_timeout(1);
    server.Get("/moved",
               [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/final"); });
    server.Get("/final", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("arrived", "text/plain");
    });
    server.Get("/to-tls", [&](const httplib::Request&, httplib::Response& res) {
        res.set_redirect(u8TlsTarget);
    });
    const int nPort = server.bind_to_any_port("127.0.0.1");
    // Checked before the thread exists: a fatal assertion returns at once, and destroying a thread
    // that was not joined ends the program.
    ASSERT_GT(nPort, 0);
    // listen_after_bind blocks until stop is called, so it needs its own thread. The port is bound
    // already and known to the test.
    std::thread thread([&] { server.listen_after_bind(); });
    while (!server.is_running())
        std::this_thread::sleep_for(1ms);
    const std::string u8Base = "http://127.0.0.1:" + std::to_string(nPort);

    CHttpClient client;
    // With the target's certificate trusted, the scheme rule is what remains to stop the redirect
    // to https.
    client.SetCaFile(tls.GetCertificatePath());
    std::u16string strResponse;
    // EXPECT rather than ASSERT from here on, since an early return would skip stop and join.
    EXPECT_EQ(client.Get(FromUtf8(u8Base + "/moved"), strResponse), 0);
    EXPECT_EQ(strResponse, u"arrived");

    strResponse = u"kept";
    EXPECT_EQ(client.Get(FromUtf8(u8Base + "/to-tls"), strResponse), -1);
    EXPECT_EQ(strResponse, u"kept");
    // The redirect was not even tried: the TLS server saw no request.
    EXPECT_EQ(tls.GetRequestCount(), 0u);

    // Ends listen_after_bind, without which the join would wait forever.
    server.stop();
    thread.join();
}

}  // namespace
}  // namespace corvane
