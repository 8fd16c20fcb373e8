// The estimate of a run against a half-warm store of saved answers: its figures, its line, and
// the lookups a whole run then really makes.
#include "run/run_estimate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "adif/text.h"
#include "callbook/credentials.h"
#include "run/logged_in_run.h"

namespace corvane {
namespace {

// The one time m_fnNow gives to the warming run and to everything after it, so the saved answers
// do not age between them.
constexpr int64_t kStart = 1765700000;

// One 20 m record of the call (no call field when empty).
std::string Record(const std::string& u8Call, const std::string& u8Band = "20m") {
    // The length in each tag is taken from the value, so W1LOC gives
    // "<call:5>W1LOC<band:3>20m<eor>". An empty call leaves the whole field out instead of writing
    // one of length 0.
    const std::string u8Field =
        u8Call.empty() ? "" : "<call:" + std::to_string(u8Call.size()) + ">" + u8Call;
    return u8Field + "<band:" + std::to_string(u8Band.size()) + ">" + u8Band + "<eor>\r\n";
}

// QRZ (m_fake) knows W1LOC, W1ABC, W2NEW and DL1XYZ with a location and W1NAM without one;
// HamQTH (m_hamqth) knows W1NAM and W3HAM. The first run saves the answers for the calls of
// kWarmLog; the log then has four more calls, one of them portable, and a 40 m record.
class RunEstimateTest : public TLoggedInRun<> {
protected:
    // The order matters: the stations and settings must be in place before the warming run, and
    // that run must come before a test calls SetFallback, so that only QRZ's answers are in the
    // store.
    void SetUp() override {
        TLoggedInRun<>::SetUp();
        WriteSetting(m_profile, settings::kCacheDays, 30);
        for (const char* pszCall : {"W1LOC", "W1ABC", "W2NEW", "DL1XYZ"})
            m_fake.AddStation(pszCall, {{"call", pszCall}, {"fname", "Al"}, {"grid", "FN31pr"}});
        m_fake.AddStation("W1NAM", {{"call", "W1NAM"}, {"fname", "Bob"}});
        ASSERT_EQ(m_hamqth.Start(), 0);
        m_hamqth.AddAccount("N0USER-H", "hsecret");
        m_hamqth.AddStation("W1NAM", {{"callsign", "w1nam"}, {"grid", "FN31xx"}});
        m_hamqth.AddStation("W3HAM", {{"callsign", "w3ham"}, {"grid", "FM19aa"}});
        // Only the address is set here. Without the login that SetFallback stores, HamQTH is not
        // asked.
        WriteSetting(m_profile, settings::kServiceHamQTH, FromUtf8(m_hamqth.GetBaseAddress()));
        m_options.m_fnNow = [] { return kStart; };
        // All runs and estimates of a test share this store through m_options, which is how one
        // run's answers reach the next estimate.
        m_options.m_u8CachePath = m_dir.Path("cache/answers.sqlite");
        m_options.m_nConcurrency = 1;
        // One call for each kind of saved answer: W1LOC with a location, W1NAM without one, and
        // W1NONE, which no service knows.
        const std::string u8Warm = Record("W1LOC") + Record("W1NAM") + Record("W1NONE");
        ASSERT_EQ(Run(u8Warm), ERunOutcome::kCompleted);
        // Makes sure that the store was really filled by three lookups, as the figures in the
        // tests build on exactly these.
        ASSERT_EQ(LookedUp(m_fake), (std::vector<std::string>{"W1LOC", "W1NAM", "W1NONE"}));
        ASSERT_EQ(m_bandSelection.SetBands(u"20m", m_strError), 0);
    }

    // Called by a test after SetUp, so the saved answers stay those of a run without a fallback.
    void SetFallback() {
        StoreCredentials(m_profile, {u"HamQTH", u"N0USER-H", u"hsecret"}, ECallbookRole::kFallback);
    }
    // The whole log, or only its selected records: what a run with the selection fills.
    std::string Log(bool bSelectedOnly) const {
        // Nine records on 20 m with seven distinct calls: W1LOC comes twice and the last record
        // has no call. K9OUT on 40 m makes the tenth record and the eighth call, and the band
        // selection leaves it out.
        std::string u8Log = "log<eoh>\r\n";
        for (const char* pszCall :
             {"W1LOC", "W1LOC", "W1NAM", "W1NONE", "W1ABC", "W2NEW", "EA8/DL1XYZ", "W3HAM", ""})
            u8Log += Record(pszCall);
        return bSelectedOnly ? u8Log : u8Log + Record("K9OUT", "40m");
    }
    // Estimates the whole log under m_bandSelection and checks on the way that both services'
    // request counts stay the same.
    SRunEstimate Estimate(const CRunOptions& options) {
        SRunEstimate estimate;
        const size_t nRequests = m_fake.GetRequestCount() + m_hamqth.GetRequestCount();
        EXPECT_EQ(EstimateRun(m_dir.Write("log.adi", Log(false)), options, m_bandSelection,
                              m_profile, estimate, m_strError),
                  0)
            << ToUtf8(m_strError);
        // Nothing is sent, not even a login.
        EXPECT_EQ(m_fake.GetRequestCount() + m_hamqth.GetRequestCount(), nRequests);
        return estimate;
    }
    // Clears both request lists first, so that LookedUp afterwards shows this run alone. Each run
    // gets a new output name, as an existing file would bring up the overwrite question. The
    // selection is not passed on, so callers give Log(true), which holds only the selected
    // records.
    ERunOutcome Run(const std::string& u8Log) {
        m_fake.ClearRequests();
        m_hamqth.ClearRequests();
        const std::string u8Output = m_dir.Path("out" + std::to_string(++m_nRun) + ".adi");
        return RunAutofill(m_options, m_dir.Write("in.adi", u8Log), u8Output, m_ui, m_profile);
    }
    // The calls a service was asked for, without the logins. They are sorted, so the order of the
    // lookups does not matter, but repeats are kept: a call asked twice would show up twice and
    // fail the comparison.
    static std::vector<std::string> LookedUp(const CFakeCallbook& fake) {
        std::vector<std::string> vecCalls;
        for (const SFakeRequest& request : fake.GetRequests()) {
            if (request.m_eKind == EFakeRequestKind::kLookup)
                vecCalls.push_back(request.GetParam("callsign"));
        }
        std::sort(vecCalls.begin(), vecCalls.end());
        return vecCalls;
    }

    CFakeCallbook m_hamqth;
    CRunOptions m_options;
    // Used by the estimates only; a test may replace it by an empty one to count every record.
    CRecordSelection m_bandSelection;
    std::u16string m_strError;
    int m_nRun = 0;
};

// Estimates, runs the same records for real, and estimates again, so that the figures are checked
// against the lookups made.
TEST_F(RunEstimateTest, OneServiceHalfWarmThenWarm) {
    SRunEstimate estimate = Estimate(m_options);
    EXPECT_EQ(estimate.m_nRecords, 10);
    EXPECT_EQ(estimate.m_nSelected, 9);
    // Nine selected records, less the second W1LOC and the one without a call.
    EXPECT_EQ(estimate.m_nCalls, 7);
    EXPECT_EQ(estimate.m_nSaved, 3);
    // W1ABC, W2NEW, EA8/DL1XYZ and W3HAM surely; DL1XYZ if its portable call is not found.
    EXPECT_EQ(estimate.m_primary.m_nAsked, 4);
    EXPECT_EQ(estimate.m_primary.m_nAskedAtMost, 5);
    EXPECT_FALSE(estimate.m_bFallback);
    EXPECT_EQ(ToUtf8(FormatEstimate(estimate)),
              "9 of 10 records selected, 7 distinct calls, 3 with a saved answer: QRZ.com would be "
              "asked for 4 to 5 calls.");
    // The limit is taken from both ends of the range: 4 - 2 = 2 and 5 - 2 = 3.
    EXPECT_EQ(ToUtf8(FormatEstimate(estimate, 2)),
              "9 of 10 records selected, 7 distinct calls, 3 with a saved answer: QRZ.com would be "
              "asked for 4 to 5 calls; the limit of 2 lookups leaves 2 to 3 calls for another "
              "run.");

    ASSERT_EQ(Run(Log(true)), ERunOutcome::kCompleted);
    // QRZ does not know EA8/DL1XYZ, so the home call DL1XYZ is asked as well and the run reaches
    // the upper figure of 5.
    EXPECT_EQ(LookedUp(m_fake),
              (std::vector<std::string>{"DL1XYZ", "EA8/DL1XYZ", "W1ABC", "W2NEW", "W3HAM"}));

    // Everything the run asked is saved now, the home call included.
    estimate = Estimate(m_options);
    // "Not found" is a saved answer too: W3HAM and EA8/DL1XYZ count among the seven although QRZ
    // knows neither.
    EXPECT_EQ(estimate.m_nSaved, 7);
    EXPECT_EQ(estimate.m_primary.m_nAsked, 0);
    EXPECT_EQ(estimate.m_primary.m_nAskedAtMost, 0);
    ASSERT_EQ(Run(Log(true)), ERunOutcome::kCompleted);
    EXPECT_TRUE(LookedUp(m_fake).empty());

    // A refresh takes none of them; without a selection every record counts.
    CRunOptions refresh = m_options;
    refresh.m_bRefresh = true;
    // With the empty selection K9OUT counts as well, which gives 10 records and 8 calls. The
    // refresh asks for all 8, and the home call may make it 9.
    m_bandSelection = CRecordSelection();
    estimate = Estimate(refresh);
    EXPECT_EQ(ToUtf8(FormatEstimate(estimate)),
              "10 records, 8 distinct calls, 0 with a saved answer: QRZ.com would be asked for 8 "
              "to 9 calls.");
}

// How many calls go on to the fallback depends on answers not yet given, so the estimate can only
// bound them; the run afterwards must stay within the bounds.
TEST_F(RunEstimateTest, TheFallbackFigureIsAnUpperBound) {
    SetFallback();
    const SRunEstimate estimate = Estimate(m_options);
    EXPECT_EQ(estimate.m_nSaved, 3);
    EXPECT_EQ(estimate.m_primary.m_nAsked, 4);
    EXPECT_EQ(estimate.m_primary.m_nAskedAtMost, 5);
    // W1NAM's saved answer has no location and W1NONE's is "not found": HamQTH surely; the
    // calls without a saved answer and the home call only if QRZ's answers lack a location.
    ASSERT_TRUE(estimate.m_bFallback);
    EXPECT_EQ(estimate.m_fallback.m_nAsked, 2);
    // The two sure ones, the four calls without a saved answer and the home call: 2 + 4 + 1 = 7.
    EXPECT_EQ(estimate.m_fallback.m_nAskedAtMost, 7);
    EXPECT_EQ(ToUtf8(FormatEstimate(estimate)),
              "9 of 10 records selected, 7 distinct calls, 3 with a saved answer: QRZ.com would be "
              "asked for 4 to 5 calls, HamQTH for at most 7 calls.");

    ASSERT_EQ(Run(Log(true)), ERunOutcome::kCompleted);
    EXPECT_EQ(LookedUp(m_fake),
              (std::vector<std::string>{"DL1XYZ", "EA8/DL1XYZ", "W1ABC", "W2NEW", "W3HAM"}));
    // Four lookups, between 2 and 7. W1ABC and W2NEW got a location from QRZ and are not passed
    // on. W3HAM and EA8/DL1XYZ were not found there, so they are.
    EXPECT_EQ(LookedUp(m_hamqth),
              (std::vector<std::string>{"EA8/DL1XYZ", "W1NAM", "W1NONE", "W3HAM"}));
}

// Takes away first the home calls and then the saved answers, each of which changes one part of
// the figures.
TEST_F(RunEstimateTest, WithoutHomeCallsOrSavedAnswers) {
    CRunOptions options = m_options;
    options.m_bNoHomeCall = true;
    SRunEstimate estimate = Estimate(options);
    EXPECT_EQ(estimate.m_primary.m_nAsked, 4);
    // Without the home call DL1XYZ nothing is uncertain, so both ends of the range are 4.
    EXPECT_EQ(estimate.m_primary.m_nAskedAtMost, 4);
    // Zero days turns the saved answers off, though the store still holds them: all seven calls
    // are to be asked again, and no notice is given about it.
    options.m_nCacheDays = 0;
    estimate = Estimate(options);
    EXPECT_EQ(estimate.m_nSaved, 0);
    EXPECT_EQ(estimate.m_primary.m_nAsked, 7);
    EXPECT_TRUE(estimate.m_strNotice.empty());
}

// A missing input must give -1 and an error text, not an estimate of zero records.
TEST_F(RunEstimateTest, AnInputThatCannotBeRead) {
    SRunEstimate estimate;
    EXPECT_EQ(EstimateRun(m_dir.Path("missing.adi"), m_options, m_bandSelection, m_profile,
                          estimate, m_strError),
              -1);
    EXPECT_NE(ToUtf8(m_strError).find("cannot be read"), std::string::npos);
}

// Checks the wording alone on estimates made by hand, without a store or a service.
TEST(FormatEstimate, Lines) {
    struct SCase {
        const char* m_pszName;
        SRunEstimate m_estimate;
        // 0 stands for no limit, so the line then has no part about one.
        int m_nMaxLookups;
        const char* m_pszLine;
    };
    // Selected and total records are made equal, which is why the lines say "40,118 records" and
    // not "40,118 of 40,118 records selected".
    auto make = [](int64_t nCalls, int64_t nSaved, int64_t nAsked, int64_t nAtMost) {
        SRunEstimate estimate;
        estimate.m_nRecords = 40118;
        estimate.m_nSelected = 40118;
        estimate.m_nCalls = nCalls;
        estimate.m_nSaved = nSaved;
        estimate.m_primary = {u"HamQTH", nAsked, nAtMost};
        return estimate;
    };
    // Has its case run with a limit of 100, to show that an offline line does not mention the
    // limit: nothing is asked that it could hold back.
    SRunEstimate offline = make(950, 600, 350, 350);
    offline.m_bOffline = true;
    SRunEstimate one = make(1, 0, 1, 1);
    // All counts are 1 here except the saved answers, so the line must use "record" and "call" in
    // the singular.
    one.m_nRecords = one.m_nSelected = 1;
    // Equal ends print as one figure. A limit of 100 leaves 350 - 100 = 250 calls. With 90 to 120
    // calls the lower end fits within the limit and only the upper one passes it, by 20, hence "at
    // most 20". A limit of 400 is not reached and goes unmentioned.
    const SCase kCases[] = {
        {"exact", make(950, 600, 350, 350), 0,
         "40,118 records, 950 distinct calls, 600 with a saved answer: HamQTH would be asked for "
         "350 calls."},
        {"one", one, 0,
         "1 record, 1 distinct call, 0 with a saved answer: HamQTH would be asked for 1 call."},
        {"offline", offline, 100,
         "40,118 records, 950 distinct calls, 600 with a saved answer: offline, nothing is asked, "
         "and 350 calls are without an answer."},
        {"within the limit", make(950, 600, 350, 350), 400,
         "40,118 records, 950 distinct calls, 600 with a saved answer: HamQTH would be asked for "
         "350 calls."},
        {"beyond the limit", make(950, 600, 350, 350), 100,
         "40,118 records, 950 distinct calls, 600 with a saved answer: HamQTH would be asked for "
         "350 calls; the limit of 100 lookups leaves 250 calls for another run."},
        {"perhaps beyond the limit", make(950, 600, 90, 120), 100,
         "40,118 records, 950 distinct calls, 600 with a saved answer: HamQTH would be asked for "
         "90 to 120 calls; the limit of 100 lookups leaves at most 20 calls for another run."},
    };
    for (const SCase& c : kCases) {
        SCOPED_TRACE(c.m_pszName);
        EXPECT_EQ(ToUtf8(FormatEstimate(c.m_estimate, c.m_nMaxLookups)), c.m_pszLine);
    }
}

}  // namespace
}  // namespace corvane
