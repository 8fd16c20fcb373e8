#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "adif/text.h"
#include "callbook/credentials.h"
#include "callbook/settings.h"
#include "run/logged_in_run.h"
#include "run/output_records.h"
#include "run/record_changes.h"
#include "run/record_lookup.h"

namespace corvane {
namespace {

// The calls looked up at a fake, in order.
std::vector<std::string> LookedUp(const CFakeCallbook& fake, bool bSorted = false) {
    std::vector<std::string> vecCalls;
    for (const SFakeRequest& request : fake.GetRequests()) {
        if (request.m_eKind == EFakeRequestKind::kLookup)
            vecCalls.push_back(request.GetParam("callsign"));
    }
    // The primary fetches records read ahead on several connections, in no fixed order.
    if (bSorted)
        std::sort(vecCalls.begin(), vecCalls.end());
    return vecCalls;
}

// A QRZ primary (m_fake) and a HamQTH fallback (m_hamqth), each a fake of its own on 127.0.0.1.
// QRZ knows W1LOC with a location, W1NAM without one (as a free account sees it) and W1ABC;
// HamQTH knows W1LOC, W1NAM, W1NF and DL1XYZ, each with a location.
class FallbackRunTest : public TLoggedInRun<> {
protected:
    void SetUp() override {
        TLoggedInRun<>::SetUp();
        m_fake.AddStation("W1LOC", {{"call", "W1LOC"},
                                    {"fname", "Ann"},
                                    {"name", "Lee"},
                                    {"grid", "FN31pr"},
                                    {"lat", "41.5"},
                                    {"lon", "-72.5"}});
        m_fake.AddStation("W1NAM", {{"call", "W1NAM"},
                                    {"fname", "Bob"},
                                    {"name", "Ray"},
                                    {"addr2", "Hartford"},
                                    {"email", "bob@qrz.invalid"}});
        m_fake.AddStation("W1ABC", {{"call", "W1ABC"},
                                    {"fname", "Al"},
                                    {"name", "Brown"},
                                    {"email", "al@qrz.invalid"},
                                    {"url", "https://al.invalid"},
                                    {"qslmgr", "W1QSL"},
                                    {"addr2", "Newington"},
                                    {"state", "CT"},
                                    {"county", "Hartford"},
                                    {"country", "United States"},
                                    {"dxcc", "291"},
                                    {"cqzone", "5"},
                                    {"grid", "FN31pq"},
                                    {"lat", "41.7"},
                                    {"lon", "-72.7"}});
        ASSERT_EQ(m_hamqth.Start(), 0);
        m_hamqth.AddAccount("N0USER-H", "hsecret");
        m_hamqth.AddStation("W1LOC", {{"callsign", "w1loc"}, {"grid", "EM00aa"}});
        m_hamqth.AddStation("W1NAM", {{"callsign", "w1nam"},
                                      {"adr_name", "Robert Ray"},
                                      {"grid", "FN31xx"},
                                      {"latitude", "41.25"},
                                      {"cq", "5"},
                                      {"email", "bob@hamqth.invalid"}});
        m_hamqth.AddStation("W1NF", {{"callsign", "w1nf"},
                                     {"adr_name", "Nina Ford"},
                                     {"grid", "FN42aa"},
                                     {"email", "nina@hamqth.invalid"}});
        m_hamqth.AddStation("DL1XYZ", {{"callsign", "dl1xyz"},
                                       {"adr_name", "Hans Meier"},
                                       {"grid", "JO31aa"},
                                       {"email", "hans@hamqth.invalid"}});
        WriteSetting(m_profile, settings::kServiceHamQTH, FromUtf8(m_hamqth.GetBaseAddress()));
    }

    void SetFallback(const std::u16string& strPassword = u"hsecret") {
        StoreCredentials(m_profile, {u"HamQTH", u"N0USER-H", strPassword},
                         ECallbookRole::kFallback);
    }

    std::map<std::string, CFields> RunLog(const std::string& u8Records,
                                          ERunOutcome eExpected = ERunOutcome::kCompleted,
                                          const std::u16string& strPolicy = u"No",
                                          bool bNoHomeCall = false) {
        CRunOptions options;
        SetEveryPolicy(options, strPolicy);
        options.m_bNoHomeCall = bNoHomeCall;
        const std::string u8Output = m_dir.Path("out" + std::to_string(++m_nRun) + ".adi");
        EXPECT_EQ(RunAutofill(options, m_dir.Write("in.adi", u8Records), u8Output, m_ui, m_profile),
                  eExpected);
        return ReadRecords(ReadBytes(u8Output));
    }

    CFakeCallbook m_hamqth;
    int m_nRun = 0;
};

const char kLog[] =
    "<call:5>W1LOC<eor><call:5>W1NAM<eor><call:4>W1NF<eor><call:6>W1NONE<eor>"
    "<call:10>EA8/DL1XYZ<eor>";

// Which service is asked for which call, and which fields come from which, record by record.
TEST_F(FallbackRunTest, TheFallbackFillsWhatThePrimaryLacks) {
    SetFallback();
    auto mapRecords = RunLog(kLog);
    EXPECT_EQ(LookedUp(m_fake, true), (std::vector<std::string>{"DL1XYZ", "EA8/DL1XYZ", "W1LOC",
                                                                "W1NAM", "W1NF", "W1NONE"}));
    // Never W1LOC, which the primary answered with a location.
    EXPECT_EQ(LookedUp(m_hamqth),
              (std::vector<std::string>{"W1NAM", "W1NF", "W1NONE", "EA8/DL1XYZ", "DL1XYZ"}));
    EXPECT_EQ(m_hamqth.CountRequests(EFakeRequestKind::kLogin), 1);
    EXPECT_TRUE(m_ui.m_vecFallbackQuestions.empty());

    const struct {
        const char* m_pszCall;
        CFields m_expected;  // fields besides the call; others must be absent
    } kCases[] = {
        {"W1LOC",
         {{"name", "Ann Lee"},
          {"address", "Ann Lee"},
          {"gridsquare", "FN31pr"},
          {"lat", "N041 30.000"},
          {"lon", "W072 30.000"}}},
        // The primary's name and e-mail, the fallback's locator, latitude and zone.
        {"W1NAM",
         {{"name", "Bob Ray"},
          {"address", "Bob Ray\r\nHartford"},
          {"qth", "Hartford"},
          {"email", "bob@qrz.invalid"},
          {"gridsquare", "FN31xx"},
          {"lat", "N041 15.000"},
          {"cqz", "5"}}},
        // Not found at the primary: all from the fallback.
        {"W1NF",
         {{"name", "Nina Ford"},
          {"address", "Nina Ford"},
          {"email", "nina@hamqth.invalid"},
          {"gridsquare", "FN42aa"}}},
        {"W1NONE", {}},
        // Nobody knows the portable call: the person fields of the home call, from the fallback.
        {"EA8/DL1XYZ", {{"name", "Hans Meier"}, {"email", "hans@hamqth.invalid"}}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.m_pszCall);
        CFields expected = c.m_expected;
        expected["call"] = c.m_pszCall;
        EXPECT_EQ(mapRecords[c.m_pszCall], expected);
    }
}

// Without a fallback, the fallback's service hears nothing and the records get the primary's
// answers alone; a call without "/" gets no home-call lookup.
TEST_F(FallbackRunTest, NothingChangesWithoutAFallback) {
    for (const char16_t* pszFallback : {u"absent", u""}) {
        SCOPED_TRACE(ToUtf8(pszFallback));
        m_fake.ClearRequests();
        if (std::u16string(pszFallback) != u"absent")
            WriteSetting(m_profile, settings::kFallback, pszFallback);
        auto mapRecords = RunLog("<call:5>W1NAM<eor><call:4>W1NF<eor>");
        EXPECT_EQ(m_hamqth.GetRequestCount(), 0u);
        EXPECT_EQ(LookedUp(m_fake, true), (std::vector<std::string>{"W1NAM", "W1NF"}));
        EXPECT_EQ(mapRecords["W1NAM"], (CFields{{"call", "W1NAM"},
                                                {"name", "Bob Ray"},
                                                {"address", "Bob Ray\r\nHartford"},
                                                {"qth", "Hartford"},
                                                {"email", "bob@qrz.invalid"}}));
        EXPECT_EQ(mapRecords["W1NF"], (CFields{{"call", "W1NF"}}));
        // No failure counts: the primary's counts and the service's count of today's lookups.
        EXPECT_EQ(m_ui.m_vecMessages.back(), u"2 looked up, 1 not found. QRZ.com lookups today: 2");
    }
}

// A portable call the primary does not know gets only its home call's person fields: name
// under the Name policy, e-mail, web and QSL route when absent; never its location, address,
// zones, entity or state.
TEST_F(FallbackRunTest, PortableCallsGetThePersonFieldsOfTheirHomeCall) {
    const std::string u8Log =
        "<call:10>DL/W1ABC/P<name:8>Old Name<gridsquare:4>JO62<country:7>Germany<eor>";
    const CFields kLogged = {{"call", "DL/W1ABC/P"},
                             {"name", "Old Name"},
                             {"gridsquare", "JO62"},
                             {"country", "Germany"}};
    CFields filled = kLogged;
    filled["email"] = "al@qrz.invalid";
    filled["web"] = "https://al.invalid";
    filled["qsl_via"] = "W1QSL";
    const struct {
        const char* m_pszName;
        const char16_t* m_pszPolicy;
        std::vector<int> m_vecAnswers;  // to the replacement questions
        bool m_bNoHomeCall;
        int m_nSetting;          // PortableHomeCall
        const char* m_pszName2;  // the name written
        std::vector<std::u16string> m_vecAsked;
        bool m_bHomeCallAsked;
    } kCases[] = {
        {"No keeps the logged name", u"No", {}, false, 1, "Old Name", {}, true},
        {"Yes replaces it", u"Yes", {}, false, 1, "Al Brown", {}, true},
        {"Ask, Replace", u"Ask", {IReplacementUi::kReplace}, false, 1, "Al Brown", {u"name"}, true},
        {"Ask, Leave as is",
         u"Ask",
         {IReplacementUi::kLeaveAsIs},
         false,
         1,
         "Old Name",
         {u"name"},
         true},
        {"--no-home-call", u"Yes", {}, true, 1, nullptr, {}, false},
        {"setting off", u"Yes", {}, false, 0, nullptr, {}, false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.m_pszName);
        m_fake.ClearRequests();
        m_ui.m_vecReplacementFields.clear();
        m_ui.m_queReplacement.assign(c.m_vecAnswers.begin(), c.m_vecAnswers.end());
        WriteSetting(m_profile, settings::kPortableHomeCall, c.m_nSetting);
        auto mapRecords = RunLog(u8Log, ERunOutcome::kCompleted, c.m_pszPolicy, c.m_bNoHomeCall);
        EXPECT_EQ(LookedUp(m_fake), c.m_bHomeCallAsked
                                        ? (std::vector<std::string>{"DL/W1ABC/P", "W1ABC"})
                                        : (std::vector<std::string>{"DL/W1ABC/P"}));
        EXPECT_EQ(m_ui.m_vecReplacementFields, c.m_vecAsked);
        CFields expected = kLogged;
        if (c.m_pszName2 != nullptr) {
            expected = filled;
            expected["name"] = c.m_pszName2;
        }
        EXPECT_EQ(mapRecords["DL/W1ABC/P"], expected);
    }
    // A record without a name gets the home call's; the home call is asked once per run.
    m_fake.ClearRequests();
    WriteSetting(m_profile, settings::kPortableHomeCall, 1);
    auto mapRecords = RunLog("<call:7>W1ABC/4<eor><call:7>W1ABC/4<eor>");
    EXPECT_EQ(mapRecords["W1ABC/4"]["name"], "Al Brown");
    EXPECT_EQ(mapRecords["W1ABC/4"].count("gridsquare"), 0u);
    EXPECT_EQ(LookedUp(m_fake), (std::vector<std::string>{"W1ABC/4", "W1ABC"}));
}

// The fallback's login goes through the same loop and question, which names the fallback's
// service; a cancelled question or a refused login leaves the primary's run going, the records
// get the primary's answer and the counts say so. The question is asked once in the run.
TEST_F(FallbackRunTest, AFallbackWithoutLoginLeavesThePrimaryRunGoing) {
    const struct {
        const char* m_pszName;
        const char16_t* m_pszPassword;
        bool m_bSaveRight;  // the question stores the right password and saves
    } kCases[] = {
        {"nothing stored, Cancel", u"", false},
        {"refused, Cancel", u"wrong", false},
        {"refused, Save", u"wrong", true},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.m_pszName);
        m_hamqth.ClearRequests();
        m_ui.m_vecFallbackQuestions.clear();
        m_ui.m_vecMessages.clear();
        SetFallback(c.m_pszPassword);
        m_ui.m_fnFallbackCredentials = [this, &c] {
            if (!c.m_bSaveRight)
                return false;
            SetFallback();
            return true;
        };
        auto mapRecords = RunLog(
            kLog, c.m_bSaveRight ? ERunOutcome::kCompleted : ERunOutcome::kCompletedWithFailures);
        EXPECT_EQ(m_ui.m_vecFallbackQuestions, std::vector<std::u16string>{u"HamQTH"});
        EXPECT_EQ(m_ui.m_nCredentialQuestions, 0);
        EXPECT_EQ(m_ui.m_vecStatus.back(), u"Autofill completed.");
        if (c.m_bSaveRight) {
            EXPECT_EQ(mapRecords["W1NAM"]["gridsquare"], "FN31xx");
            EXPECT_EQ(m_hamqth.CountRequests(EFakeRequestKind::kLogin), 2);
            continue;
        }
        EXPECT_EQ(m_hamqth.CountRequests(EFakeRequestKind::kLookup), 0);
        EXPECT_EQ(m_hamqth.CountRequests(EFakeRequestKind::kLogin), 1);
        EXPECT_EQ(mapRecords["W1LOC"]["gridsquare"], "FN31pr");
        EXPECT_EQ(mapRecords["W1NAM"], (CFields{{"call", "W1NAM"},
                                                {"name", "Bob Ray"},
                                                {"address", "Bob Ray\r\nHartford"},
                                                {"qth", "Hartford"},
                                                {"email", "bob@qrz.invalid"}}));
        // The home call is still looked up at the primary.
        EXPECT_EQ(LookedUp(m_fake).back(), "DL1XYZ");
        ASSERT_FALSE(m_ui.m_vecMessages.empty());
        EXPECT_EQ(m_ui.m_vecMessages.front(), u"");
        // The refusal, named as the fallback's, then the counts: W1NAM, W1NF, W1NONE and
        // EA8/DL1XYZ needed the fallback, and DL1XYZ, which the primary did not find.
        EXPECT_EQ(m_ui.m_vecMessages[1].rfind(u"Fallback HamQTH: ", 0), 0u);
        EXPECT_EQ(m_ui.m_vecMessages.back(),
                  u"6 looked up, 4 not found; "
                  u"Fallback HamQTH: 0 looked up, 0 not found, 5 failed: no login, so those "
                  u"records got the primary's answer alone. QRZ.com lookups today: 6");
    }
}

// The fallback's pipeline keeps its answers for the run and logs in again once its session
// lapses, as the primary's does.
TEST_F(FallbackRunTest, TheFallbackKeepsAnswersAndLogsInAgainAfterALapse) {
    SetFallback();
    m_hamqth.ExpireSessionsAfter(1);
    auto mapRecords = RunLog("<call:5>W1NAM<eor><call:4>W1NF<eor><call:5>W1NAM<eor>");
    // W1NAM once, W1NF twice: its first request met the lapsed key.
    EXPECT_EQ(LookedUp(m_hamqth), (std::vector<std::string>{"W1NAM", "W1NF", "W1NF"}));
    EXPECT_EQ(m_hamqth.CountRequests(EFakeRequestKind::kLogin), 2);
    EXPECT_EQ(mapRecords["W1NAM"]["gridsquare"], "FN31xx");
    EXPECT_EQ(mapRecords["W1NF"]["gridsquare"], "FN42aa");
    EXPECT_TRUE(m_ui.m_vecFallbackQuestions.empty());
}

// A fallback that answers every lookup with a lapsed session, even right after its login
// ("Too many requests" as HamQTH says it), is refused three times in a row and then left alone:
// one login, no login storm, the primary's run going on.
TEST_F(FallbackRunTest, AFallbackThatRefusesEveryKeyIsStoppedWithoutLoginStorm) {
    SetFallback();
    std::string u8Log;
    for (int i = 1; i <= 8; ++i) {
        const std::string u8Call = "W" + std::to_string(i) + "NONE";
        u8Log += "<call:6>" + u8Call + "<eor>";
        m_hamqth.AddStation(u8Call, {{"callsign", u8Call}});
        m_hamqth.SetRawAnswer(u8Call,
                              "<?xml version=\"1.0\"?><HamQTH version=\"2.7\"><session><error>"
                              "Session does not exist or expired</error></session></HamQTH>");
    }
    RunLog(u8Log, ERunOutcome::kCompletedWithFailures);
    EXPECT_EQ(m_hamqth.CountRequests(EFakeRequestKind::kLogin), 1);
    EXPECT_EQ(LookedUp(m_hamqth).size(), 3u);
    ASSERT_FALSE(m_ui.m_vecMessages.empty());
    EXPECT_NE(m_ui.m_vecMessages.back().find(
                  u"Stopped asking HamQTH after 3 lookups, as it answered \"Session does not "
                  u"exist or expired\": 8 calls left for another run."),
              std::u16string::npos)
        << ToUtf8(m_ui.m_vecMessages.back());
    EXPECT_TRUE(m_ui.m_vecFallbackQuestions.empty());
}

// Each record's answer comes with the service that gave each of its elements.
TEST_F(FallbackRunTest, EachElementNamesTheServiceItCameFrom) {
    SetFallback();
    CCallbookSession primarySession(m_profile, m_ui);
    ASSERT_EQ(primarySession.Login(), 0);
    CCallbookSession fallbackSession(m_profile, m_ui, ECallbookRole::kFallback);
    CLookupPipeline::SOptions options;
    options.m_nConcurrency = 1;
    CLookupPipeline primary(primarySession, options);
    CLookupPipeline fallback(fallbackSession, options);
    CRecordLookup lookups(primary, u"QRZ.com", &fallback, u"HamQTH", true);

    SRecordAnswer answer;
    ASSERT_EQ(lookups.Lookup(u"W1NAM", answer), 0);
    EXPECT_FALSE(answer.m_bPersonFieldsOnly);
    EXPECT_EQ(answer.m_mapSources.at(u"fname"), u"QRZ.com");
    EXPECT_EQ(answer.m_mapSources.at(u"email"), u"QRZ.com");
    EXPECT_EQ(answer.m_mapSources.at(u"grid"), u"HamQTH");
    EXPECT_EQ(answer.m_mapSources.at(u"cqzone"), u"HamQTH");
    answer.m_pData->Walk([&](const CADIFField& field) {
        EXPECT_EQ(answer.m_mapSources.count(field.m_strName), 1u) << ToUtf8(field.m_strName);
    });

    SRecordAnswer home;
    ASSERT_EQ(lookups.Lookup(u"EA8/DL1XYZ", home), 0);
    EXPECT_TRUE(home.m_bPersonFieldsOnly);
    EXPECT_EQ(home.m_mapSources.at(u"adr_name"), u"HamQTH");
    EXPECT_EQ(home.m_mapSources.count(u"Error"), 0u);  // nothing of the not-found answers
    // W1NAM, EA8/DL1XYZ and DL1XYZ, each at both services.
    EXPECT_EQ(lookups.GetLookupsDone(), 6);
}

// The run tells its change observer which service each changed field's value came from.
TEST_F(FallbackRunTest, EachChangedFieldNamesItsService) {
    // Call -> field -> source, as the run reports them.
    class CSourceRecorder : public IRecordChangeObserver {
    public:
        void BeginRecord(int64_t, const CADIFRecord& record) override {
            std::u16string strType;
            record.GetField(u"call", strType, m_strCall);
        }
        void SetSource(const std::u16string& strLabel) override { m_strSource = strLabel; }
        void OnFieldChanged(const SFieldChange& change) override {
            m_mapSources[ToUtf8(m_strCall)][ToUtf8(change.m_strField)] = ToUtf8(m_strSource);
        }
        std::map<std::string, CFields> m_mapSources;

    private:
        std::u16string m_strCall;
        std::u16string m_strSource;
    } recorder;

    SetFallback();
    CRunOptions options;
    options.m_pChanges = &recorder;
    ASSERT_EQ(
        RunAutofill(options, m_dir.Write("in.adi", kLog), m_dir.Path("out.adi"), m_ui, m_profile),
        ERunOutcome::kCompleted);
    const CFields kQrzName = {{"address", "QRZ.com"}, {"name", "QRZ.com"}};
    CFields w1nam = kQrzName;
    w1nam.insert({{"qth", "QRZ.com"},
                  {"email", "QRZ.com"},
                  {"gridsquare", "HamQTH"},
                  {"lat", "HamQTH"},
                  {"cqz", "HamQTH"}});
    EXPECT_EQ(recorder.m_mapSources["W1LOC"], (CFields{{"address", "QRZ.com"},
                                                       {"name", "QRZ.com"},
                                                       {"gridsquare", "QRZ.com"},
                                                       {"lat", "QRZ.com"},
                                                       {"lon", "QRZ.com"}}));
    EXPECT_EQ(recorder.m_mapSources["W1NAM"], w1nam);
    EXPECT_EQ(recorder.m_mapSources["W1NF"]["gridsquare"], "HamQTH");
    EXPECT_EQ(recorder.m_mapSources["W1NF"]["email"], "HamQTH");
    // The home call's answer came from the fallback alone.
    EXPECT_EQ(recorder.m_mapSources["EA8/DL1XYZ"],
              (CFields{{"name", "HamQTH"}, {"email", "HamQTH"}}));
}

}  // namespace
}  // namespace corvane
