// A callbook that misbehaves: refuses connections after the login, resets a connection in the
// middle of a body, trickles slower than the time-out, answers 500 with an HTML page, sends
// megabytes, bytes that are not UTF-8, markup where a key or a value should be. The run goes
// on, record by record, and ends within the time-outs; nothing crashes.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "adif/text.h"
#include "callbook/callbook_session.h"
#include "callbook/http_client.h"
#include "callbook/profile_store.h"
#include "corvane_version.h"
#include "faults/scripted_server.h"
#include "run/autofill.h"
#include "run/scripted_run_ui.h"
#include "support/temp_dir.h"
#include "support/test_socket.h"

namespace corvane {
namespace {

using EEnd = CScriptedServer::EEnd;

constexpr std::chrono::milliseconds kShortConnect{1000};
constexpr std::chrono::milliseconds kShortRequest{1500};

const char kKey[] = "f00dkey";

std::string QRZAnswer(const std::string& u8Inner) {
    return "<?xml version=\"1.0\" encoding=\"utf-8\" ?>\n<QRZDatabase version=\"1.34\">\n" +
           u8Inner + "<Session><Key>" + kKey + "</Key></Session>\n</QRZDatabase>\n";
}

std::string Station(const std::string& u8Call, const std::string& u8Elements) {
    return QRZAnswer("<Callsign><call>" + u8Call + "</call>" + u8Elements + "</Callsign>\n");
}

bool IsLogin(const std::string& u8Target) {
    return u8Target.find("username=") != std::string::npos;
}

// Misbehaviour chosen by the call sign looked up.
EEnd Misbehave(CScriptedServer::Socket nSocket, const std::string& u8Target) {
    if (IsLogin(u8Target)) {
        CScriptedServer::SendAnswer(nSocket, 200, QRZAnswer(""));
        return EEnd::kClose;
    }
    const std::string u8Call = GetQueryParam(u8Target, "callsign");
    if (u8Call == "E500") {
        CScriptedServer::SendAnswer(
            nSocket, 500,
            "<!DOCTYPE html><html><head><title>500 Internal Server Error</title></head><body>"
            "<h1>Internal Server Error</h1><p>Try again later.</p></body></html>",
            "text/html");
    } else if (u8Call == "RESET") {
        CScriptedServer::SendAll(nSocket,
                                 "HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nContent-Length: "
                                 "5000\r\n\r\n<QRZDatabase><Callsign><call>RESET</call><grid>");
        return EEnd::kReset;
    } else if (u8Call == "SLOW") {
        // One byte every 300 ms of a 1000-byte body: far slower than the request time-out.
        CScriptedServer::SendAll(nSocket,
                                 "HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nContent-Length: "
                                 "1000\r\n\r\n");
        for (int i = 0; i < 40; ++i) {
            if (!CScriptedServer::SendAll(nSocket, "<"))
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
        }
    } else if (u8Call == "HUGE") {
        // 5 MB: a station, then filler elements without end.
        std::string u8Body = Station("HUGE", "<grid>JO22</grid>");
        u8Body.insert(u8Body.find("</Callsign>"), std::string(5 << 20, ' '));
        CScriptedServer::SendAnswer(nSocket, 200, u8Body);
    } else if (u8Call == "BADUTF") {
        CScriptedServer::SendAnswer(
            nSocket, 200, Station("BADUTF", "<fname>Ann\xC3\x28\xFF</fname><grid>FN31pr</grid>"));
    } else if (u8Call == "AMP") {
        CScriptedServer::SendAnswer(
            nSocket, 200,
            Station("AMP", "<qth>" + std::string(200000, '&') + "</qth><grid>EM10</grid>"));
    } else if (u8Call == "MARKUP") {
        CScriptedServer::SendAnswer(
            nSocket, 200,
            Station("MARKUP",
                    "<fname><b>Bob</b></fname><grid>IO91</grid><county><![CDATA[x]]>"
                    "</county>"));
    } else {
        CScriptedServer::SendAnswer(nSocket, 200, Station(u8Call, "<grid>FN42ab</grid>"));
    }
    return EEnd::kClose;
}

class CallbookFaultTest : public ::testing::Test {
protected:
    void SetUp() override {
        CHttpClient::SetDefaultTimeouts(kShortConnect, kShortRequest);
        m_profile.WriteProfileString(settings::kSectionCorvane, settings::kCall.m_pszEntry,
                                     u"N0USER");
        m_profile.WriteProfilePassword(u"pa ss&word");
    }
    void TearDown() override {
        CHttpClient::SetDefaultTimeouts(CHttpClient::kConnectTimeout, CHttpClient::kRequestTimeout);
    }

    void UseServer(const CScriptedServer& server) {
        m_profile.WriteProfileString(settings::kSectionServices, u"QRZ",
                                     FromUtf8(server.GetBaseAddress()));
    }

    ERunOutcome RunLog(const std::string& u8Log) {
        return RunAutofill(CRunOptions{}, m_dir.Write("in.adi", u8Log), m_dir.Path("out.adi"), m_ui,
                           m_profile);
    }

    // A run of its own: new messages, no output left from an earlier one.
    ERunOutcome RunAt(int nConcurrency, const std::string& u8Log) {
        m_ui = CScriptedRunUi();
        std::filesystem::remove(m_dir.Path("out.adi"));
        CRunOptions options;
        options.m_nConcurrency = nConcurrency;
        return RunAutofill(options, m_dir.Write("in.adi", u8Log), m_dir.Path("out.adi"), m_ui,
                           m_profile);
    }

    std::string Output() const { return ReadBytes(m_dir.Path("out.adi")); }

    CMemoryProfileStore m_profile;
    CScriptedRunUi m_ui;
    CTempDir m_dir;
};

std::string Record(const std::string& u8Call) {
    return "<call:" + std::to_string(u8Call.size()) + ">" + u8Call + "<eor>\r\n";
}

TEST_F(CallbookFaultTest, TheRunGoesOnPastEveryBrokenAnswer) {
    CScriptedServer server(&Misbehave);
    ASSERT_EQ(server.Start(), 0);
    UseServer(server);
    std::string u8Log;
    for (const char* pszCall :
         {"K1OK", "E500", "RESET", "SLOW", "HUGE", "BADUTF", "AMP", "MARKUP", "K2OK"})
        u8Log += Record(pszCall);

    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(RunLog(u8Log), ERunOutcome::kCompletedWithFailures);
    const auto elapsed = std::chrono::steady_clock::now() - started;
    // Only the trickling answer waits, for one request time-out (lookups may run side by side).
    EXPECT_LT(elapsed, std::chrono::seconds(30));

    const std::string u8Out = Output();
    // Good answers before and after the faults fill their records.
    EXPECT_NE(u8Out.find("<gridsquare:6>FN42ab<call:4>K1OK"), std::string::npos) << u8Out;
    EXPECT_NE(u8Out.find("<gridsquare:6>FN42ab<call:4>K2OK"), std::string::npos) << u8Out;
    // No answer, or an answer that names no station: the record is written as read.
    for (const char* pszCall : {"E500", "RESET", "SLOW", "HUGE"})
        EXPECT_NE(u8Out.find("\r\n" + Record(pszCall)), std::string::npos) << pszCall;
    // Bytes that are not UTF-8 become replacement characters, written as "?" with the length
    // of what is written.
    EXPECT_NE(u8Out.find("<name:6>Ann?(?"), std::string::npos) << u8Out;
    EXPECT_NE(u8Out.find("<gridsquare:6>FN31pr"), std::string::npos);
    // A text of 200,000 "&" is taken as text, quickly, and is too long to be written.
    EXPECT_EQ(u8Out.find("&&&&"), std::string::npos);
    EXPECT_NE(u8Out.find("<gridsquare:4>EM10<call:3>AMP<eor>"), std::string::npos) << u8Out;
    // Markup inside an element makes it no leaf: the name is not taken, the grid is.
    EXPECT_NE(u8Out.find("<gridsquare:4>IO91<call:6>MARKUP<eor>"), std::string::npos) << u8Out;
    EXPECT_EQ(m_ui.m_nCredentialQuestions, 0);
    EXPECT_EQ(m_ui.m_vecStatus.back(), u"Autofill completed.");
    // The error page, the reset, the time-out and the answer past the cap got no answer; the
    // last one says why.
    ASSERT_FALSE(m_ui.m_vecMessages.empty());
    EXPECT_EQ(ToUtf8(m_ui.m_vecMessages.back()),
              "5 looked up, 0 not found, 4 failed: no answer from the service (answer too large). "
              "1 value kept: 1 too long to write (a callbook value over 4,096 characters).");
}

TEST_F(CallbookFaultTest, ConnectionsRefusedAfterTheLoginLeaveTheRecordsAsRead) {
    CScriptedServer* pServer = nullptr;
    CScriptedServer server(
        [&pServer](CScriptedServer::Socket nSocket, const std::string& u8Target) {
            // Refused from before the login's answer, so no lookup can have come through.
            if (IsLogin(u8Target))
                pServer->StopListening();
            CScriptedServer::SendAnswer(nSocket, 200, QRZAnswer(""));
            return EEnd::kClose;
        });
    pServer = &server;
    ASSERT_EQ(server.Start(), 0);
    UseServer(server);
    const std::string u8Log = Record("K1ABC") + Record("K2ABC") + Record("K3ABC");
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(RunLog(u8Log), ERunOutcome::kCompletedWithFailures);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20));
    EXPECT_EQ(Output(), std::string(kUpdateLineUtf8) + "\r\n\r\n<eoh>\r\n" + u8Log);
    EXPECT_EQ(server.GetTargets().size(), 1u);
    EXPECT_EQ(m_ui.m_nCredentialQuestions, 0);
    ASSERT_FALSE(m_ui.m_vecMessages.empty());
    EXPECT_EQ(ToUtf8(m_ui.m_vecMessages.back()),
              "0 looked up, 0 not found, 3 failed: no answer from the service (connection "
              "refused)");
}

TEST_F(CallbookFaultTest, AKeyHoldingMarkupReachesTheServiceAsSent) {
    const std::string u8Key = "<b>k&amp;1 ;x=y</b>";
    CScriptedServer server([&u8Key](CScriptedServer::Socket nSocket, const std::string& u8Target) {
        if (IsLogin(u8Target)) {
            CScriptedServer::SendAnswer(
                nSocket, 200,
                "<QRZDatabase><Session><Key>" + u8Key +
                    "</Key><Message>\x1b[2J<script>alert(1)</script></Message></Session>"
                    "</QRZDatabase>");
        } else {
            CScriptedServer::SendAnswer(nSocket, 200, Station("K1ABC", "<grid>FN42</grid>"));
        }
        return EEnd::kClose;
    });
    ASSERT_EQ(server.Start(), 0);
    UseServer(server);
    EXPECT_EQ(RunLog(Record("K1ABC")), ERunOutcome::kCompleted);
    const std::vector<std::string> vecTargets = server.GetTargets();
    ASSERT_EQ(vecTargets.size(), 2u);
    // Every value went into the address percent-encoded: the key as the login gave it, the
    // password as stored, and nothing raw that would split or end the query.
    EXPECT_EQ(GetQueryParam(vecTargets[0], "password"), "pa ss&word");
    EXPECT_EQ(GetQueryParam(vecTargets[1], "s"), u8Key);
    EXPECT_EQ(GetQueryParam(vecTargets[1], "callsign"), "K1ABC");
    for (const std::string& u8Target : vecTargets)
        EXPECT_EQ(u8Target.find_first_of(" <>\"&\x1b"), std::string::npos) << u8Target;
    // The service's message is passed on as text; the password is in no text the user sees.
    ASSERT_EQ(m_ui.m_vecMessages.size(), 3u);
    EXPECT_EQ(m_ui.m_vecMessages[0], u"");  // the run clears the line first
    EXPECT_EQ(m_ui.m_vecMessages[1], u"\x1b[2J<script>alert(1)</script>");
    EXPECT_EQ(m_ui.m_vecMessages[2], u"1 looked up, 0 not found.");
    for (const auto* pTexts : {&m_ui.m_vecMessages, &m_ui.m_vecStatus}) {
        for (const std::u16string& strText : *pTexts)
            EXPECT_EQ(strText.find(u"pa ss"), std::u16string::npos) << ToUtf8(strText);
    }
}

// Lookups answered with something other than the service's XML fail, each with its reason, at
// any concurrency; the records stay as read.
TEST_F(CallbookFaultTest, AnswersThatAreNotTheServicesXmlAreFailedLookups) {
    struct SCase {
        const char* m_pszName;
        int m_nStatus;
        const char* m_pszBody;
        const char* m_pszReason;
    };
    const char kHtml[] = "<!DOCTYPE html><html><body><h1>Internal Server Error</h1></body></html>";
    const SCase kCases[] = {
        {"error page", 500, kHtml, "HTTP 500"},
        {"empty error", 502, "", "HTTP 502"},
        {"portal page", 200, kHtml, "not a QRZ.com answer"},
        {"empty answer", 200, "", "empty answer"},
    };
    const std::string u8Log = Record("K1ABC") + Record("K2ABC") + Record("K3ABC");
    for (const SCase& c : kCases) {
        for (int nConcurrency : {1, 4}) {
            SCOPED_TRACE(std::string(c.m_pszName) + " at " + std::to_string(nConcurrency));
            CScriptedServer server(
                [&c](CScriptedServer::Socket nSocket, const std::string& u8Target) {
                    if (IsLogin(u8Target))
                        CScriptedServer::SendAnswer(nSocket, 200, QRZAnswer(""));
                    else
                        CScriptedServer::SendAnswer(nSocket, c.m_nStatus, c.m_pszBody, "text/html");
                    return EEnd::kClose;
                });
            ASSERT_EQ(server.Start(), 0);
            UseServer(server);
            EXPECT_EQ(RunAt(nConcurrency, u8Log), ERunOutcome::kCompletedWithFailures);
            EXPECT_EQ(Output(), std::string(kUpdateLineUtf8) + "\r\n\r\n<eoh>\r\n" + u8Log);
            EXPECT_EQ(server.GetTargets().size(), 4u);  // one login, no login again
            ASSERT_FALSE(m_ui.m_vecMessages.empty());
            EXPECT_EQ(
                ToUtf8(m_ui.m_vecMessages.back()),
                std::string("0 looked up, 0 not found, 3 failed: no answer from the service (") +
                    c.m_pszReason + ")");
        }
    }
}

// A service that refuses every lookup with an error but no key ("Too many requests", with an
// error status) is not taken for a lapsed session again and again: a lapse right after a login
// is a refusal, three of them in a row stop the service, and one lapse costs one login at most.
TEST_F(CallbookFaultTest, RefusalsWithoutKeyStopTheServiceWithoutLoginStorm) {
    struct SCase {
        const char* m_pszName;
        int m_nAnswered;  // lookups answered before the service refuses
        int m_nConcurrency;
        int m_nLogins;
        const char* m_pszMessage;
    };
    const SCase kCases[] = {
        {"from the first lookup", 0, 1, 1,
         "3 looked up, 0 not found, 17 not asked (limit). Stopped asking QRZ.com after 3 "
         "lookups, as it answered \"Too many requests\": 20 calls left for another run."},
        {"after two answers", 2, 1, 2,
         "5 looked up, 0 not found, 15 not asked (limit). Stopped asking QRZ.com after 5 "
         "lookups, as it answered \"Too many requests\": 18 calls left for another run."},
        {"from the first lookup, fetched ahead", 0, 4, 1, nullptr},
        {"after two answers, fetched ahead", 2, 4, 2, nullptr},
    };
    std::string u8Log;
    for (int i = 0; i < 20; ++i)
        u8Log += Record("K" + std::to_string(i) + "TMR");
    for (const SCase& c : kCases) {
        SCOPED_TRACE(c.m_pszName);
        std::atomic<int> nLookups{0};
        CScriptedServer server([&c, &nLookups](CScriptedServer::Socket nSocket,
                                               const std::string& u8Target) {
            if (IsLogin(u8Target)) {
                CScriptedServer::SendAnswer(nSocket, 200, QRZAnswer(""));
            } else if (++nLookups <= c.m_nAnswered) {
                const std::string u8Call = GetQueryParam(u8Target, "callsign");
                CScriptedServer::SendAnswer(nSocket, 200, Station(u8Call, "<grid>FN42ab</grid>"));
            } else {
                CScriptedServer::SendAnswer(
                    nSocket, 429,
                    "<?xml version=\"1.0\" ?><QRZDatabase version=\"1.34\"><Session><Error>Too "
                    "many requests</Error></Session></QRZDatabase>");
            }
            return EEnd::kClose;
        });
        ASSERT_EQ(server.Start(), 0);
        UseServer(server);
        EXPECT_EQ(RunAt(c.m_nConcurrency, u8Log), ERunOutcome::kCompletedWithFailures);
        int nLogins = 0;
        for (const std::string& u8Target : server.GetTargets())
            nLogins += IsLogin(u8Target) ? 1 : 0;
        EXPECT_EQ(nLogins, c.m_nLogins);
        // Three refusals, plus, fetched ahead, those in flight and a worker's lapse sent again.
        EXPECT_LE(nLookups.load(), c.m_nAnswered + (c.m_nConcurrency == 1 ? 4 : 12));
        EXPECT_EQ(m_ui.m_nCredentialQuestions, 0);
        ASSERT_FALSE(m_ui.m_vecMessages.empty());
        const std::u16string& strLast = m_ui.m_vecMessages.back();
        if (c.m_pszMessage != nullptr)
            EXPECT_EQ(ToUtf8(strLast), c.m_pszMessage);
        else
            EXPECT_NE(strLast.find(u"as it answered \"Too many requests\""), std::u16string::npos)
                << ToUtf8(strLast);
    }
}

// A service that takes the requests and never answers is stopped after three time-outs in a
// row; the calls after them are left for another run.
TEST_F(CallbookFaultTest, AServiceThatNeverAnswersIsStoppedAfterThreeTimeOuts) {
    CHttpClient::SetDefaultTimeouts(kShortConnect, std::chrono::milliseconds(300));
    std::string u8Log;
    for (int i = 0; i < 16; ++i)
        u8Log += Record("K" + std::to_string(i) + "HNG");
    for (int nConcurrency : {1, 4}) {
        SCOPED_TRACE(nConcurrency);
        std::atomic<int> nLookups{0};
        CScriptedServer server(
            [&nLookups](CScriptedServer::Socket nSocket, const std::string& u8Target) {
                if (IsLogin(u8Target)) {
                    CScriptedServer::SendAnswer(nSocket, 200, QRZAnswer(""));
                    return EEnd::kClose;
                }
                ++nLookups;
                // Nothing is sent; the wait ends when the client gives up and closes.
                test::WaitForSocket(nSocket, false, 3000);
                return EEnd::kClose;
            });
        ASSERT_EQ(server.Start(), 0);
        UseServer(server);
        EXPECT_EQ(RunAt(nConcurrency, u8Log), ERunOutcome::kCompletedWithFailures);
        EXPECT_EQ(Output(), std::string(kUpdateLineUtf8) + "\r\n\r\n<eoh>\r\n" + u8Log);
        ASSERT_FALSE(m_ui.m_vecMessages.empty());
        const std::string u8Last = ToUtf8(m_ui.m_vecMessages.back());
        if (nConcurrency == 1) {
            EXPECT_EQ(nLookups.load(), 3);
            EXPECT_EQ(u8Last,
                      "0 looked up, 0 not found, 13 not asked (limit), 3 failed: no answer from "
                      "the service (timed out). Stopped asking QRZ.com after 3 lookups, as 3 "
                      "requests in a row got no answer in time: 16 calls left for another run.");
        } else {
            // The requests in flight when the row was complete end by their own time-outs: one
            // per worker, and one more of each worker whose time-out came before the row's.
            EXPECT_LE(nLookups.load(), 3 + 2 * 4);
            EXPECT_NE(u8Last.find("as 3 requests in a row got no answer in time: 16 calls left "
                                  "for another run."),
                      std::string::npos)
                << u8Last;
        }
    }
}

// The answer cap, and entity decoding that stays linear, on the client and parser alone.
TEST(CallbookLimitsTest, AnswerCapAndLinearDecoding) {
    CHttpClient::SetDefaultTimeouts(kShortConnect, std::chrono::milliseconds(10000));
    const size_t nCap = CHttpClient::kMaxBodyBytes;
    CScriptedServer server([nCap](CScriptedServer::Socket nSocket, const std::string& u8Target) {
        const bool bOver = u8Target.find("over") != std::string::npos;
        CScriptedServer::SendAnswer(nSocket, 200, std::string(bOver ? nCap + 1 : nCap, 'x'));
        return EEnd::kClose;
    });
    ASSERT_EQ(server.Start(), 0);
    CHttpClient client;
    std::u16string strAnswer = u"before";
    EXPECT_EQ(client.Get(FromUtf8(server.GetBaseAddress() + "/at"), strAnswer), 0);
    EXPECT_EQ(strAnswer.size(), nCap);
    strAnswer = u"before";
    EXPECT_EQ(client.Get(FromUtf8(server.GetBaseAddress() + "/over"), strAnswer), -1);
    EXPECT_EQ(strAnswer, u"before");
    CHttpClient::SetDefaultTimeouts(CHttpClient::kConnectTimeout, CHttpClient::kRequestTimeout);

    // Two megabytes of "&" in one element: each "&" looks for its ";" only a few units ahead.
    const std::u16string strText = u"<a>" + std::u16string(2 << 20, u'&') + u"&amp;</a>";
    const std::unique_ptr<CLookupData> pData = ParseLookupText(strText);
    const CADIFField* pField = pData->FindField(u"a");
    ASSERT_NE(pField, nullptr);
    EXPECT_EQ(pField->m_strValue.size(), (2u << 20) + 1);
    EXPECT_EQ(pField->m_strValue.substr(pField->m_strValue.size() - 2), u"&&");
    EXPECT_EQ(DecodeXmlText(u"&#x41;&lt;&unknown;&#65;&"), u"A<&unknown;A&");
}

}  // namespace
}  // namespace corvane
