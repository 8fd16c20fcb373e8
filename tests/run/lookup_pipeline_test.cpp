// Runs with look-ahead against runs that look up one record after another: what is written,
// shown and asked must be the same; only the time and the requests differ.
#include <gtest/gtest.h>
#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include "adif/text.h"
#include "callbook/callbook_session.h"
#include "corvane_version.h"
#include "run/autofill.h"
#include "run/logged_in_run.h"
#include "run/lookup_pipeline.h"
#include "run/scripted_run_ui.h"
#include "support/fake_callbook.h"
#include "support/temp_dir.h"

namespace corvane {
namespace {

// Between the run and the fake callbook: forwards every request, except that a lookup of a
// call in m_mapFailures has its first n requests broken off after the headers (a request
// that gets no answer), and a lookup of a call in m_setNotFound gets a 404 page (no answer
// either).
// Counts the requests in flight at once.
class CFlakyProxy {
public:
    CFlakyProxy(int nUpstreamPort, std::map<std::string, int> mapFailures,
                std::set<std::string> setNotFound)
        : m_nUpstreamPort(nUpstreamPort),
          m_mapFailures(std::move(mapFailures)),
          m_setNotFound(std::move(setNotFound)) {
        m_server.Get(".*", [this](const httplib::Request& req, httplib::Response& res) {
            Handle(req, res);
        });
        // No idle connections to wait for at Stop; answers not held back for acknowledgements.
        m_server.set_keep_alive_max_count(1);
        m_server.set_tcp_nodelay(true);
        m_nPort = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
        for (int i = 0; i < 5000 && !m_server.is_running(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~CFlakyProxy() { Stop(); }

    void Stop() {
        m_server.stop();
        if (m_thread.joinable())
            m_thread.join();
    }
    std::string GetBaseAddress() const { return "http://127.0.0.1:" + std::to_string(m_nPort); }
    int GetMaxInFlight() const { return m_nMaxInFlight; }
    int GetRequestCount() const { return m_nRequests; }
    // Lookups of other calls are held back until Release.
    void HoldAllBut(std::set<std::string> setPass) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_bHolding = true;
        m_setPass = std::move(setPass);
    }
    void Release() {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_bHolding = false;
        }
        m_cvRelease.notify_all();
    }

private:
    static std::string GetCall(const std::string& u8Target) {
        const size_t nAt = u8Target.find("callsign=");
        if (nAt == std::string::npos)
            return {};
        const size_t nEnd = u8Target.find_first_of(";&", nAt);
        return u8Target.substr(nAt + 9, nEnd == std::string::npos ? nEnd : nEnd - nAt - 9);
    }

    void Handle(const httplib::Request& req, httplib::Response& res) {
        const int nNow = ++m_nInFlight;
        for (int nMax = m_nMaxInFlight;
             nNow > nMax && !m_nMaxInFlight.compare_exchange_weak(nMax, nNow);) {
        }
        ++m_nRequests;
        const std::string u8Call = GetCall(req.target);
        bool bFail = false;
        bool bNotFound = false;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_cvRelease.wait_for(lock, std::chrono::seconds(20), [&] {
                return !m_bHolding || u8Call.empty() || m_setPass.count(u8Call) != 0;
            });
            auto it = m_mapFailures.find(u8Call);
            if (it != m_mapFailures.end() && it->second > 0) {
                --it->second;
                bFail = true;
            }
            bNotFound = m_setNotFound.count(u8Call) != 0;
        }
        if (bFail) {
            // Headers promise a body that never comes: the client sees a broken exchange.
            res.set_content_provider(100, "text/xml",
                                     [](size_t, size_t, httplib::DataSink&) { return false; });
        } else if (bNotFound) {
            res.status = 404;
            res.set_content("<html><body><h1>Not Found</h1></body></html>", "text/html");
        } else {
            // One kept-alive upstream connection per server thread, kept by the proxy (not in a
            // thread_local: mingw-w64 frees a thread's thread_local storage before it runs the
            // destructors there, and the client's ran on freed memory).
            httplib::Client* pUpstream = nullptr;
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                std::unique_ptr<httplib::Client>& pClient =
                    m_mapUpstream[std::this_thread::get_id()];
                if (!pClient) {
                    pClient = std::make_unique<httplib::Client>("127.0.0.1", m_nUpstreamPort);
                    pClient->set_url_encode(false);  // the target goes on exactly as received
                    pClient->set_keep_alive(true);
                    pClient->set_tcp_nodelay(true);
                }
                pUpstream = pClient.get();
            }
            if (auto answer = pUpstream->Get(req.target)) {
                res.status = answer->status;
                res.set_content(answer->body, "text/xml");
            } else {
                res.status = 502;
            }
        }
        --m_nInFlight;
    }

    httplib::Server m_server;
    std::thread m_thread;
    int m_nPort = 0;
    const int m_nUpstreamPort;
    std::mutex m_mutex;
    std::map<std::string, int> m_mapFailures;
    std::set<std::string> m_setNotFound;
    bool m_bHolding = false;
    std::set<std::string> m_setPass;
    std::condition_variable m_cvRelease;
    std::atomic<int> m_nInFlight{0};
    std::atomic<int> m_nMaxInFlight{0};
    std::atomic<int> m_nRequests{0};
    std::map<std::thread::id, std::unique_ptr<httplib::Client>> m_mapUpstream;
};

// The scripted front end, also keeping each question's full text.
class CRecordingUi : public CScriptedRunUi {
public:
    std::vector<std::u16string> m_vecQuestions;
    std::function<void()> m_fnOnFirstMessage;

    // Called on the first message with text (a run starts by clearing the line).
    void SetMessageLine(const std::u16string& strText) override {
        CScriptedRunUi::SetMessageLine(strText);
        if (m_fnOnFirstMessage && !strText.empty()) {
            auto fn = std::move(m_fnOnFirstMessage);
            m_fnOnFirstMessage = nullptr;
            fn();
        }
    }
    int ShowReplacement(const std::u16string& strSummary, const std::u16string& strField,
                        const std::u16string& strLogged,
                        const std::u16string& strSiteValue) override {
        m_vecQuestions.push_back(strSummary + u"|" + strField + u"|" + strLogged + u"|" +
                                 strSiteValue);
        return CScriptedRunUi::ShowReplacement(strSummary, strField, strLogged, strSiteValue);
    }
};

// Every call gets a station whose grid and name follow from the call.
CStation MakeStation(const std::string& u8Call) {
    const uint32_t nHash = FieldHash(FromUtf8(u8Call));
    return {{"call", u8Call},
            {"fname", "Op" + std::to_string(nHash % 97)},
            {"grid", std::string("FN") + std::to_string(10 + nHash % 80) + "ab"},
            {"country", "United States"},
            {"cqzone", std::to_string(1 + nHash % 40)}};
}

// nRecords records over nCalls call signs (repeats interleaved), every seventh without a call,
// every third with a logged grid that differs from the station's.
std::string MakeLog(int nRecords, int nCalls) {
    std::string u8Log = "test log\r\n<eoh>\r\n";
    uint32_t nState = 12345;
    for (int i = 0; i < nRecords; ++i) {
        nState = nState * 1103515245u + 12345u;
        const int nCall = i < nCalls ? i : static_cast<int>((nState >> 8) % nCalls);
        const std::string u8Call = "W" + std::to_string(nCall % 10) + "T" +
                                   std::string(1, static_cast<char>('A' + nCall / 10));
        std::string u8Record;
        if (i % 7 != 3)
            u8Record += "<call:" + std::to_string(u8Call.size()) + ">" + u8Call;
        if (i % 3 == 0)
            u8Record += "<gridsquare:4>JO22";
        u8Record += "<qso_date:8>202401" + std::string(i % 28 < 9 ? "0" : "") +
                    std::to_string(i % 28 + 1) + "<time_on:4>1200<eor>\r\n";
        u8Log += u8Record;
    }
    return u8Log;
}

struct SScenario {
    const char* m_pszName;
    int m_nExpireAfter = 0;                    // lookups per session key; 0 never expires
    std::map<std::string, int> m_mapFailures;  // call -> requests broken off first
    std::set<std::string> m_setNotFound;       // calls answered with a 404 page (failed)
    bool m_bStopServerAfterLogin = false;
    std::u16string m_strPolicy = u"No";
    std::deque<int> m_queReplacement;
    std::deque<int> m_queAbort;
    std::set<std::string> m_setUnknown;  // calls the callbook answers with "not found"
};

struct SRunResult {
    ERunOutcome m_eOutcome = ERunOutcome::kFailed;
    std::string m_u8Output;
    std::vector<std::u16string> m_vecStatus;
    std::vector<std::u16string> m_vecMessages;
    std::vector<std::u16string> m_vecQuestions;
    int m_nAbortQuestions = 0;
    int m_nCredentialQuestions = 0;
    std::map<std::string, int> m_mapAnswered;  // call -> lookups the callbook answered
    int m_nMaxInFlight = 0;
    int m_nLogins = 0;
    int m_nLookupRequests = 0;
    std::map<std::string, int> m_mapRequests;  // call -> lookup requests that reached the callbook
};

// Twenty records of distinct calls other than K1ABC (N0XAZ ... N9XBZ).
std::string TwentyOtherRecords() {
    std::string u8Records;
    for (int i = 0; i < 20; ++i)
        u8Records += "<call:5>N" + std::to_string(i % 10) + "X" +
                     std::string(1, static_cast<char>('A' + i / 10)) + "Z<eor>";
    return u8Records;
}

// setLapsed: calls the callbook answers "Session Timeout" whatever the key.
SRunResult RunScenario(const SScenario& scenario, const std::string& u8Log, int nConcurrency,
                       const std::set<std::string>& setLapsed = {}) {
    CTempDir dir;
    CFakeCallbook fake;
    EXPECT_EQ(fake.Start(), 0);
    fake.AddAccount("N0USER", "secret");
    fake.SetLoginMessage("Welcome back");
    fake.SetPlainAnswers(true);
    fake.ExpireSessionsAfter(scenario.m_nExpireAfter);
    fake.SetLatency(std::chrono::milliseconds(1));
    SRunResult result;
    std::mutex mutexAnswered;
    fake.SetStationFactory([&](const std::string& u8Call, CStation& station) {
        if (scenario.m_setUnknown.count(u8Call) != 0)
            return false;
        std::lock_guard<std::mutex> lock(mutexAnswered);
        ++result.m_mapAnswered[u8Call];
        station = MakeStation(u8Call);
        return true;
    });
    for (const std::string& u8Call : setLapsed)
        fake.SetRawAnswer(u8Call,
                          "<QRZDatabase><Session><Error>Session Timeout</Error>"
                          "</Session></QRZDatabase>");
    CFlakyProxy proxy(fake.GetPort(), scenario.m_mapFailures, scenario.m_setNotFound);

    CMemoryProfileStore profile;
    StoreLogin(profile, proxy.GetBaseAddress());
    CRecordingUi ui;
    ui.m_queReplacement = scenario.m_queReplacement;
    ui.m_queAbort = scenario.m_queAbort;
    if (scenario.m_bStopServerAfterLogin)
        ui.m_fnOnFirstMessage = [&proxy] { proxy.Stop(); };

    CRunOptions options;
    SetEveryPolicy(options, scenario.m_strPolicy);
    options.m_nConcurrency = nConcurrency;
    const std::string u8Output = dir.Path("out.adi");
    result.m_eOutcome = RunAutofill(options, dir.Write("in.adi", u8Log), u8Output, ui, profile);
    result.m_u8Output = ReadBytes(u8Output);
    result.m_vecStatus = ui.m_vecStatus;
    result.m_vecMessages = ui.m_vecMessages;
    result.m_vecQuestions = ui.m_vecQuestions;
    result.m_nAbortQuestions = ui.m_nAbortQuestions;
    result.m_nCredentialQuestions = ui.m_nCredentialQuestions;
    result.m_nMaxInFlight = proxy.GetMaxInFlight();
    result.m_nLogins = fake.CountRequests(EFakeRequestKind::kLogin);
    result.m_nLookupRequests = fake.CountRequests(EFakeRequestKind::kLookup);
    for (const SFakeRequest& request : fake.GetRequests()) {
        if (request.m_eKind == EFakeRequestKind::kLookup)
            ++result.m_mapRequests[request.GetParam("callsign")];
    }
    proxy.Stop();
    return result;
}

TEST(LookupPipeline, RunsWithLookAheadMatchTheSequentialRun) {
    constexpr int kRecords = 100;
    constexpr int kCalls = 40;
    const std::string u8Log = MakeLog(kRecords, kCalls);
    // A run that ends early (an abort) may have looked up more records ahead than it wrote,
    // so with expiring keys it may have logged in more often: the abort row keeps its key.
    const std::deque<int> queAnswers = {IReplacementUi::kReplace,   IReplacementUi::kLeaveAsIs,
                                        IReplacementUi::kReplace,   IReplacementUi::kReplace,
                                        IReplacementUi::kLeaveAsIs, IReplacementUi::kLeaveAsIs,
                                        IReplacementUi::kReplace};
    const std::vector<SScenario> scenarios = {
        {"repeats, each call answered once", 0, {}, {}, false, u"No", {}, {}, {}},
        {"sessions expire every 7 lookups", 7, {}, {}, false, u"No", {}, {}, {}},
        {"broken requests and 404 pages under expiring sessions",
         5,
         {{"W1TA", 1}, {"W2TA", 2}, {"W5TB", 1}, {"W3TC", 9}},
         {"W4TA", "W6TB"},
         false,
         u"No",
         {},
         {},
         {}},
        {"the server stops right after the login", 0, {}, {}, true, u"No", {}, {}, {}},
        {"Ask under expiring sessions", 4, {{"W2TA", 1}}, {}, false, u"Ask", queAnswers, {}, {}},
        {"Ask answered, then Abort confirmed",
         0,
         {{"W2TA", 1}, {"W7TA", 1}},
         {"W8TA"},
         false,
         u"Ask",
         {IReplacementUi::kReplace, IReplacementUi::kLeaveAsIs, IReplacementUi::kReplace,
          IReplacementUi::kAbort, IReplacementUi::kLeaveAsIs, IReplacementUi::kReplace,
          IReplacementUi::kLeaveAsIs, IReplacementUi::kAbort},
         {IReplacementUi::kContinue, IReplacementUi::kConfirmAbort},
         {}},
    };
    for (const SScenario& scenario : scenarios) {
        SCOPED_TRACE(scenario.m_pszName);
        const SRunResult sequential = RunScenario(scenario, u8Log, 1);
        const SRunResult ahead = RunScenario(scenario, u8Log, 4);
        EXPECT_EQ(ahead.m_eOutcome, sequential.m_eOutcome);
        EXPECT_EQ(ahead.m_u8Output, sequential.m_u8Output);
        EXPECT_EQ(ahead.m_vecStatus, sequential.m_vecStatus);
        EXPECT_EQ(ahead.m_vecMessages, sequential.m_vecMessages);
        EXPECT_EQ(ahead.m_vecQuestions, sequential.m_vecQuestions);
        EXPECT_EQ(ahead.m_nAbortQuestions, sequential.m_nAbortQuestions);
        EXPECT_EQ(ahead.m_nCredentialQuestions, sequential.m_nCredentialQuestions);
        EXPECT_EQ(ahead.m_nLogins, sequential.m_nLogins);
        EXPECT_EQ(sequential.m_nMaxInFlight, 1);
        // Every answer is kept for the run: no call is answered twice.
        for (const SRunResult* pResult : {&sequential, &ahead}) {
            for (const auto& [strCall, nAnswered] : pResult->m_mapAnswered)
                EXPECT_EQ(nAnswered, 1) << strCall;
        }
        EXPECT_LE(ahead.m_nMaxInFlight, 4);
        if (!scenario.m_bStopServerAfterLogin && scenario.m_queAbort.empty()) {
            EXPECT_GT(ahead.m_nMaxInFlight, 1);
            EXPECT_EQ(ahead.m_eOutcome, scenario.m_mapFailures.empty()
                                            ? ERunOutcome::kCompleted
                                            : ERunOutcome::kCompletedWithFailures);
        }
        if (scenario.m_nExpireAfter == 0 && scenario.m_mapFailures.empty() &&
            !scenario.m_bStopServerAfterLogin) {
            // One login, then one request per distinct call.
            EXPECT_EQ(ahead.m_nLogins, 1);
            EXPECT_EQ(ahead.m_nLookupRequests, static_cast<int>(ahead.m_mapAnswered.size()));
        }
    }
}

TEST(LookupPipeline, FailuresAreNotKeptAndAnswersAreUsedForRepeats) {
    // The first request for W1TA breaks off: that record stays as read, its repeat asks again
    // and is filled; W4TA's 404 page is no answer either, so each of its records asks.
    const std::string u8Log =
        "log<eoh><call:4>W1TA<eor><call:4>W4TA<eor><call:4>W1TA<eor><call:4>W4TA<eor>"
        "<call:4>W1TA<eor>";
    SScenario scenario{"", 0, {{"W1TA", 1}}, {"W4TA"}, false, u"No", {}, {}, {}};
    for (int nConcurrency : {1, 4}) {
        SCOPED_TRACE(nConcurrency);
        const SRunResult result = RunScenario(scenario, u8Log, nConcurrency);
        ASSERT_EQ(result.m_eOutcome, ERunOutcome::kCompletedWithFailures);
        const CStation station = MakeStation("W1TA");
        const std::string u8Filled = "<gridsquare:6>" + station.at("grid");
        size_t nFirst = result.m_u8Output.find("<call:4>W1TA");
        ASSERT_NE(nFirst, std::string::npos);
        const std::string u8FirstRecord =
            result.m_u8Output.substr(0, result.m_u8Output.find("\r\n", nFirst));
        EXPECT_EQ(u8FirstRecord.find(u8Filled), std::string::npos) << result.m_u8Output;
        size_t nFilled = 0;
        for (size_t n = result.m_u8Output.find(u8Filled); n != std::string::npos;
             n = result.m_u8Output.find(u8Filled, n + 1))
            ++nFilled;
        EXPECT_EQ(nFilled, 2u) << result.m_u8Output;
        EXPECT_EQ(result.m_mapAnswered.at("W1TA"), 1);
        EXPECT_EQ(result.m_nLookupRequests, 1);  // the 404s never reach the callbook
    }
}

TEST(LookupPipeline, LookupsWithoutAnswerAreCountedAndSaid) {
    // W1TA's two requests break off, W4TA gets a 404 page, which is no answer either, W5TA is
    // not known.
    const std::string u8Log =
        "log<eoh><call:4>W1TA<eor><call:4>W4TA<eor><call:4>W5TA<eor><call:4>W1TA<eor>"
        "<call:4>W6TA<eor>";
    SScenario scenario{"", 0, {{"W1TA", 2}}, {"W4TA"}, false, u"No", {}, {}, {"W5TA"}};
    for (int nConcurrency : {1, 4}) {
        SCOPED_TRACE(nConcurrency);
        const SRunResult result = RunScenario(scenario, u8Log, nConcurrency);
        EXPECT_EQ(result.m_eOutcome, ERunOutcome::kCompletedWithFailures);
        EXPECT_EQ(result.m_vecStatus.back(), u"Autofill completed.");
        ASSERT_FALSE(result.m_vecMessages.empty());
        EXPECT_EQ(ToUtf8(result.m_vecMessages.back()),
                  "2 looked up, 1 not found, 3 failed: no answer from the service (connection "
                  "closed without an answer). QRZ.com lookups today: 2");
        EXPECT_NE(result.m_u8Output.find("<call:4>W6TA"), std::string::npos);
    }
    // The error page alone: its status is the reason.
    scenario.m_mapFailures.clear();
    const SRunResult paged = RunScenario(scenario, u8Log, 4);
    EXPECT_EQ(paged.m_eOutcome, ERunOutcome::kCompletedWithFailures);
    ASSERT_FALSE(paged.m_vecMessages.empty());
    EXPECT_EQ(ToUtf8(paged.m_vecMessages.back()),
              "3 looked up, 1 not found, 1 failed: no answer from the service (HTTP 404). "
              "QRZ.com lookups today: 3");
    // Every lookup answered, not-found answers included: no failure, no counts but the
    // service's own.
    scenario.m_setNotFound.clear();
    const SRunResult answered = RunScenario(scenario, u8Log, 4);
    EXPECT_EQ(answered.m_eOutcome, ERunOutcome::kCompleted);
    EXPECT_EQ(answered.m_vecMessages,
              (std::vector<std::u16string>{u"", u"Welcome back",
                                           u"4 looked up, 1 not found. QRZ.com lookups today: 4"}));
}

TEST(LookupPipeline, ALapseCostsOneRequestAtAnyConcurrency) {
    // Each key serves one lookup. Run one after another: W1TA, W2TA with the dropped key, the
    // new login, W2TA again. With look-ahead both calls go out at once under the first key and
    // one of them meets the lapse; the run's thread then logs in before it sends that call
    // again, so the lapse costs the same one request.
    const std::string u8Log = "log<eoh><call:4>W1TA<eor><call:4>W2TA<eor>";
    const SScenario scenario{"", 1, {}, {}, false, u"No", {}, {}, {}};
    for (int nConcurrency : {1, 4}) {
        SCOPED_TRACE(nConcurrency);
        const SRunResult result = RunScenario(scenario, u8Log, nConcurrency);
        EXPECT_EQ(result.m_eOutcome, ERunOutcome::kCompleted);
        EXPECT_EQ(result.m_nLogins, 2);
        EXPECT_EQ(result.m_nLookupRequests, 3);
        EXPECT_EQ(result.m_mapRequests.size(), 2u);
        EXPECT_EQ(result.m_mapAnswered.size(), 2u);
    }
}

TEST(LookupPipeline, APersistentLapseCostsTheSameAtAnyConcurrency) {
    // W2TA is answered "Session Timeout" even right after a new login: one new login and one
    // repeat, whose answer is then taken as a refusal (nothing to fill). With look-ahead a worker
    // meets the first lapse; the run's thread's login and repeat are that same lapse's.
    const std::string u8Log =
        "log<eoh><call:4>W1TA<eor><call:4>W2TA<eor><call:4>W3TA<eor><call:4>W4TA<eor>";
    const SScenario scenario{"", 0, {}, {}, false, u"Yes", {}, {}, {}};
    const std::map<std::string, int> mapRequests = {
        {"W1TA", 1}, {"W2TA", 2}, {"W3TA", 1}, {"W4TA", 1}};
    const SRunResult sequential = RunScenario(scenario, u8Log, 1, {"W2TA"});
    for (int nConcurrency : {1, 4}) {
        SCOPED_TRACE(nConcurrency);
        const SRunResult result =
            nConcurrency == 1 ? sequential : RunScenario(scenario, u8Log, nConcurrency, {"W2TA"});
        EXPECT_EQ(result.m_eOutcome, ERunOutcome::kCompleted);
        EXPECT_EQ(result.m_nLogins, 2);
        EXPECT_EQ(result.m_mapRequests, mapRequests);
        EXPECT_EQ(result.m_u8Output, sequential.m_u8Output);
        // The same messages; the service's count of the lookups closing them is that of the
        // key with most, which differs with look-ahead.
        ASSERT_EQ(result.m_vecMessages.size(), sequential.m_vecMessages.size());
        EXPECT_TRUE(std::equal(result.m_vecMessages.begin(), result.m_vecMessages.end() - 1,
                               sequential.m_vecMessages.begin()));
    }
    // W2TA's record stays as read; the others are filled.
    EXPECT_NE(sequential.m_u8Output.find("<call:4>W2TA<eor>"), std::string::npos)
        << sequential.m_u8Output;
    EXPECT_NE(sequential.m_u8Output.find("<gridsquare:6>" + MakeStation("W3TA").at("grid")),
              std::string::npos);
}

TEST(LookupPipeline, KeptAnswersAreBoundedAndDroppedOnesAskedAgain) {
    // Answers for two calls are kept, least recently used dropped first: A is answered three
    // times, B twice, the others once, with the look-ahead as without it.
    const std::vector<std::u16string> vecCalls = {u"A1AA", u"B1BB", u"A1AA", u"C1CC", u"D1DD",
                                                  u"E1EE", u"A1AA", u"B1BB", u"F1FF", u"A1AA"};
    for (int nConcurrency : {1, 4}) {
        SCOPED_TRACE(nConcurrency);
        CFakeCallbook fake;
        ASSERT_EQ(fake.Start(), 0);
        fake.AddAccount("N0USER", "secret");
        fake.SetPlainAnswers(true);
        std::mutex mutex;
        std::map<std::string, int> mapAnswered;
        fake.SetStationFactory([&](const std::string& u8Call, CStation& station) {
            std::lock_guard<std::mutex> lock(mutex);
            ++mapAnswered[u8Call];
            station = MakeStation(u8Call);
            return true;
        });
        CMemoryProfileStore profile;
        StoreLogin(profile, fake.GetBaseAddress());
        CScriptedRunUi ui;
        CCallbookSession session(profile, ui);
        ASSERT_EQ(session.Login(), 0);
        CLookupPipeline::SOptions options;
        options.m_nConcurrency = nConcurrency;
        options.m_nCacheEntries = 2;
        CLookupPipeline lookups(session, options);
        EXPECT_EQ(lookups.FetchesAhead(), nConcurrency > 1);
        for (const std::u16string& strCall : vecCalls)
            lookups.Announce(strCall);
        for (const std::u16string& strCall : vecCalls) {
            std::unique_ptr<CLookupData> pData;
            ASSERT_EQ(lookups.Lookup(strCall, pData), 0);
            ASSERT_NE(pData, nullptr);
            const CADIFField* pCall = pData->FindField(u"call");
            ASSERT_NE(pCall, nullptr);
            EXPECT_EQ(pCall->m_strValue, strCall);
            pData->SetField(u"call", u"", u"changed");  // a copy: the kept answer stays
        }
        EXPECT_EQ(
            mapAnswered,
            (std::map<std::string, int>{
                {"A1AA", 3}, {"B1BB", 2}, {"C1CC", 1}, {"D1DD", 1}, {"E1EE", 1}, {"F1FF", 1}}));
        EXPECT_EQ(lookups.GetLookupsDone(), 9);
    }
}

struct SHeldRunResult {
    ERunOutcome m_eOutcome = ERunOutcome::kFailed;
    std::chrono::steady_clock::duration m_elapsed{};
    int m_nRequests = 0;  // requests that reached the service's proxy
    std::string m_u8Output;
};

// A run at concurrency 4 of the log "log<eoh>" + u8FirstRecord (a record of K1ABC, whose
// station the callbook has) + twenty records of other calls, whose look-ahead requests get no
// answer until the run has ended. fnPrepare sets the callbook, the front end and the options.
SHeldRunResult RunWithHeldLookAhead(
    const std::string& u8FirstRecord, CScriptedRunUi& ui,
    const std::function<void(CFakeCallbook&, CRunOptions&)>& fnPrepare) {
    CTempDir dir;
    CFakeCallbook fake;
    EXPECT_EQ(fake.Start(), 0);
    fake.AddAccount("N0USER", "secret");
    fake.AddStation("K1ABC", {{"call", "K1ABC"}, {"grid", "FN42aa"}});
    CFlakyProxy proxy(fake.GetPort(), {}, {});
    proxy.HoldAllBut({"K1ABC"});
    CMemoryProfileStore profile;
    StoreLogin(profile, proxy.GetBaseAddress());
    CRunOptions options;
    options.m_nConcurrency = 4;
    fnPrepare(fake, options);
    // The look-ahead's requests leave with the first record's: its question waits (a second at
    // most) until they have reached the proxy, so that what follows meets them in flight.
    ui.m_fnOnReplacement = [&proxy, fnThen = ui.m_fnOnReplacement] {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(1);
        while (proxy.GetRequestCount() < 3 && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (fnThen)
            fnThen();
    };

    SHeldRunResult result;
    const auto start = std::chrono::steady_clock::now();
    result.m_eOutcome =
        RunAutofill(options, dir.Write("in.adi", "log<eoh>" + u8FirstRecord + TwentyOtherRecords()),
                    dir.Path("out.adi"), ui, profile);
    result.m_elapsed = std::chrono::steady_clock::now() - start;
    proxy.Release();
    result.m_nRequests = proxy.GetRequestCount();
    result.m_u8Output = ReadBytes(dir.Path("out.adi"));
    return result;
}

TEST(LookupPipeline, AnAbortCancelsTheLookupsInFlightAtOnce) {
    CScriptedRunUi ui;
    ui.m_queReplacement = {IReplacementUi::kAbort};
    ui.m_queAbort = {IReplacementUi::kConfirmAbort};
    const SHeldRunResult result = RunWithHeldLookAhead(
        "<call:5>K1ABC<gridsquare:4>FN31<eor>", ui,
        [](CFakeCallbook&, CRunOptions& options) { options.m_fill.m_eGrid = EPolicy::kAsk; });
    EXPECT_EQ(result.m_eOutcome, ERunOutcome::kAborted);
    EXPECT_LT(result.m_elapsed, std::chrono::seconds(3));
    EXPECT_GE(result.m_nRequests, 3);  // the login, K1ABC and the look-ahead were out
    EXPECT_EQ(result.m_u8Output, "");  // aborted before its first record: no output is left
}

TEST(LookupPipeline, AStopFinishesTheRecordThenCancelsTheLookAheadAtOnce) {
    // Stop is pressed while the first record waits for its answer, which is slow.
    class CStopUi : public CRecordingUi {
    public:
        bool IsStopRequested() override { return m_vecStatus.size() >= 2; }
    } ui;
    const SHeldRunResult result =
        RunWithHeldLookAhead("<call:5>K1ABC<eor>", ui, [&ui](CFakeCallbook& fake, CRunOptions&) {
            fake.SetLoginMessage("Welcome");
            ui.m_fnOnFirstMessage = [&fake] { fake.SetLatency(std::chrono::milliseconds(300)); };
        });
    EXPECT_EQ(result.m_eOutcome, ERunOutcome::kAborted);
    EXPECT_LT(result.m_elapsed, std::chrono::seconds(3));
    // The record being processed is finished as a sequential run would, and nothing after it.
    EXPECT_EQ(result.m_u8Output, std::string(kUpdateLineUtf8) +
                                     "\r\nlog\r\n<eoh>\r\n<gridsquare:6>FN42aa<call:5>K1ABC"
                                     "<eor>\r\n");
}

}  // namespace
}  // namespace corvane
