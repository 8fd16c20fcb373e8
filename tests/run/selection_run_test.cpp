// Whole runs that fill only some records, send at most a number of lookups, stop asking a
// service that refuses, finish over several runs, and write the name in each format.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "adif/text.h"
#include "run/logged_in_run.h"
#include "run/output_records.h"

namespace corvane {
namespace {

// The records of a log after its header, each as the bytes from the end of the one before to
// its "<eor>" included.
std::vector<std::string> SplitRecords(const std::string& u8Text) {
    std::vector<std::string> vecRecords;
    size_t nPos = u8Text.find("<eoh>");
    nPos = nPos == std::string::npos ? 0 : nPos + 5;
    for (size_t nEnd; (nEnd = u8Text.find("<eor>", nPos)) != std::string::npos; nPos = nEnd + 5)
        vecRecords.push_back(u8Text.substr(nPos, nEnd + 5 - nPos));
    return vecRecords;
}

std::string Field(const std::string& u8Name, const std::string& u8Value) {
    return "<" + u8Name + ":" + std::to_string(u8Value.size()) + ">" + u8Value;
}

class SelectionRunTest : public TLoggedInRun<> {
protected:
    void SetUp() override {
        TLoggedInRun<>::SetUp();
        m_fake.SetStationFactory([](const std::string& u8Call, CStation& station) {
            station = {{"call", u8Call}, {"fname", "Pat"}, {"name", "Doe"}, {"grid", "FN42aa"}};
            return true;
        });
    }
    // A run with every policy Yes into a new output; the requests are counted from here.
    ERunOutcome Run(const std::string& u8Input, const std::string& u8Output, CRunOptions options) {
        m_fake.ClearRequests();
        m_ui.m_vecMessages.clear();
        std::filesystem::remove(m_dir.Path(u8Output));
        SetEveryPolicy(options, u"Yes");
        return RunAutofill(options, u8Input, m_dir.Path(u8Output), m_ui, m_profile);
    }
    // The calls the service was asked for, in the order asked.
    std::vector<std::string> LookedUp() const {
        std::vector<std::string> vecCalls;
        for (const SFakeRequest& request : m_fake.GetRequests()) {
            if (request.m_eKind == EFakeRequestKind::kLookup)
                vecCalls.push_back(request.GetParam("callsign"));
        }
        return vecCalls;
    }
    std::string Output(const std::string& u8Name) const { return ReadBytes(m_dir.Path(u8Name)); }
    // The final message line without the service's count of today's lookups.
    std::u16string LastMessage() const {
        if (m_ui.m_vecMessages.empty())
            return u"<none>";
        const std::u16string& strLast = m_ui.m_vecMessages.back();
        const size_t nToday = strLast.find(u" QRZ.com lookups today: ");
        return nToday == std::u16string::npos ? strLast : strLast.substr(0, nToday);
    }
};

// One log, each selection option alone and combined: the records selected are filled as a run
// without a selection fills them, the others are written as a run that selects none writes
// them, and only the selected records' calls are asked.
TEST_F(SelectionRunTest, EachSelectionFillsOnlyItsRecords) {
    const std::vector<std::string> vecCalls = {"K1AA",  "K1AB", "K1AC", "DL1AD",
                                               "dl1ae", "K1AF", "K1AG"};
    const std::string u8Log =
        "log<eoh>\r\n" + Field("call", "K1AA") + Field("qso_date", "20240101") +
        Field("band", "20m") + Field("mode", "FT8") + "<eor>\r\n" + Field("call", "K1AB") +
        Field("qso_date", "20240115") + Field("band", "40M") + Field("mode", "MFSK") +
        Field("submode", "FT4") + Field("gridsquare", "FN31") + Field("name", "Al") + "<eor>\r\n" +
        Field("call", "K1AC") + Field("qso_date", "20240131") + Field("band", "20m") +
        Field("mode", "CW") + Field("name", "Cy") + Field("qsl_rcvd", "Y") + "<eor>\r\n" +
        Field("call", "DL1AD") + Field("qso_date", "20240201") + Field("band", "80m") +
        Field("mode", "SSB") + Field("gridsquare", "JO31") + Field("lotw_qsl_rcvd", "y") +
        "<eor>\r\n" + Field("call", "dl1ae") + Field("qso_date", "2024013") + Field("band", "20m") +
        Field("mode", "ft8") + "<eor>\r\n" + Field("call", "K1AF") + Field("band", "20m") +
        Field("mode", "FT8") + "<eor>\r\n" + Field("call", "K1AG") + Field("qso_date", "20231231") +
        Field("band", "20m") + Field("mode", "ft8") + Field("gridsquare", "FN42") +
        Field("name", "Gus") + "<eor>\r\n";
    const std::string u8Input = m_dir.Write("in.adi", u8Log);

    // Every record filled; and every record passed through, without a single request.
    ASSERT_EQ(Run(u8Input, "all.adi", {}), ERunOutcome::kCompleted);
    CRunOptions none;
    std::u16string strError;
    ASSERT_EQ(none.m_selection.SetCallPattern(u"ZZ*", strError), 0);
    ASSERT_EQ(Run(u8Input, "none.adi", none), ERunOutcome::kCompleted);
    EXPECT_EQ(m_fake.GetRequestCount(), 0u);
    EXPECT_EQ(LastMessage(), u"0 of 7 records selected. 0 looked up, 0 not found.");
    const std::vector<std::string> vecFilled = SplitRecords(Output("all.adi"));
    const std::vector<std::string> vecPassed = SplitRecords(Output("none.adi"));
    ASSERT_EQ(vecFilled.size(), 7u);
    ASSERT_EQ(vecPassed.size(), 7u);
    EXPECT_EQ(vecPassed[0], "\r\n<call:4>K1AA<qso_date:8>20240101<mode:3>FT8<band:3>20m<eor>");

    struct SCase {
        const char* m_pszName;
        std::vector<std::pair<int (CRecordSelection::*)(std::u16string_view, std::u16string&),
                              const char16_t*>>
            m_vecSet;
        bool m_bOnlyUnconfirmed;
        std::set<std::string> m_setSelected;
    };
    using S = CRecordSelection;
    const SCase kCases[] = {
        {"since, the day itself included",
         {{&S::SetSince, u"2024-01-15"}},
         false,
         {"K1AB", "K1AC", "DL1AD"}},
        {"until, the day itself included",
         {{&S::SetUntil, u"2024-01-15"}},
         false,
         {"K1AA", "K1AB", "K1AG"}},
        {"a month",
         {{&S::SetSince, u"2024-01-01"}, {&S::SetUntil, u"2024-01-31"}},
         false,
         {"K1AA", "K1AB", "K1AC"}},
        {"bands, letter case aside",
         {{&S::SetBands, u"20M, 80m"}},
         false,
         {"K1AA", "K1AC", "DL1AD", "dl1ae", "K1AF", "K1AG"}},
        {"a band logged in capitals", {{&S::SetBands, u"40m"}}, false, {"K1AB"}},
        {"a submode", {{&S::SetModes, u"ft4"}}, false, {"K1AB"}},
        {"a mode, letter case aside",
         {{&S::SetModes, u"FT8"}},
         false,
         {"K1AA", "dl1ae", "K1AF", "K1AG"}},
        {"missing grid",
         {{&S::SetOnlyMissing, u"gridsquare"}},
         false,
         {"K1AA", "K1AC", "dl1ae", "K1AF"}},
        {"missing grid or name",
         {{&S::SetOnlyMissing, u"GRIDSQUARE,name"}},
         false,
         {"K1AA", "K1AC", "DL1AD", "dl1ae", "K1AF"}},
        {"unconfirmed", {}, true, {"K1AA", "K1AB", "dl1ae", "K1AF", "K1AG"}},
        {"a call pattern, letter case aside",
         {{&S::SetCallPattern, u"DL*"}},
         false,
         {"DL1AD", "dl1ae"}},
        {"combined",
         {{&S::SetBands, u"20m"}, {&S::SetModes, u"FT8"}, {&S::SetSince, u"2024-01-01"}},
         true,
         {"K1AA"}},
    };
    for (const SCase& c : kCases) {
        for (int nConcurrency : {1, 4}) {
            SCOPED_TRACE(std::string(c.m_pszName) + ", concurrency " +
                         std::to_string(nConcurrency));
            CRunOptions options;
            options.m_nConcurrency = nConcurrency;
            for (const auto& set : c.m_vecSet)
                ASSERT_EQ((options.m_selection.*set.first)(set.second, strError), 0);
            options.m_selection.SetOnlyUnconfirmed(c.m_bOnlyUnconfirmed);
            ASSERT_EQ(Run(u8Input, "some.adi", options), ERunOutcome::kCompleted);
            const std::vector<std::string> vecLookedUp = LookedUp();
            EXPECT_EQ(std::set<std::string>(vecLookedUp.begin(), vecLookedUp.end()),
                      c.m_setSelected);
            const std::vector<std::string> vecRecords = SplitRecords(Output("some.adi"));
            ASSERT_EQ(vecRecords.size(), 7u);
            for (size_t i = 0; i < vecRecords.size(); ++i) {
                const bool bSelected = c.m_setSelected.count(vecCalls[i]) != 0;
                EXPECT_EQ(vecRecords[i], bSelected ? vecFilled[i] : vecPassed[i]) << vecCalls[i];
            }
            EXPECT_TRUE(LastMessage().starts_with(FormatSelectedCount(c.m_setSelected.size(), 7)))
                << ToUtf8(LastMessage());
        }
    }
}

// The line a run shows before it starts, when asked to: what the estimate says.
TEST_F(SelectionRunTest, TheEstimateShowsBeforeTheRun) {
    const std::string u8Input =
        m_dir.Write("in.adi", "log<eoh>" + Field("call", "W1A") + Field("band", "20m") + "<eor>" +
                                  Field("call", "W1B") + Field("band", "40m") + "<eor>");
    CRunOptions options;
    options.m_bShowEstimate = true;
    options.m_nMaxLookups = 5;
    std::u16string strError;
    ASSERT_EQ(options.m_selection.SetBands(u"40m", strError), 0);
    ASSERT_EQ(Run(u8Input, "out.adi", options), ERunOutcome::kCompleted);
    ASSERT_GE(m_ui.m_vecMessages.size(), 3u);
    EXPECT_EQ(m_ui.m_vecMessages[1],
              u"1 of 2 records selected, 1 distinct call, 0 with a saved answer: QRZ.com would be "
              u"asked for 1 call.");
    EXPECT_EQ(LookedUp(), std::vector<std::string>{"W1B"});
}

// Ten calls, two of them twice, at most four lookups: the first four calls are asked, whatever
// the concurrency, and the records of the others are written as read.
TEST_F(SelectionRunTest, TheLimitHoldsAtAnyConcurrency) {
    std::string u8Log = "log<eoh>\r\n";
    std::vector<std::string> vecCalls;
    for (int i = 1; i <= 10; ++i)
        vecCalls.push_back("W" + std::to_string(i) + "LIM");
    vecCalls.push_back("W2LIM");
    vecCalls.push_back("W5LIM");
    for (const std::string& u8Call : vecCalls)
        u8Log += Field("call", u8Call) + "<eor>\r\n";
    const std::string u8Input = m_dir.Write("in.adi", u8Log);
    m_fake.SetLatency(std::chrono::milliseconds(20));
    CRunOptions none;
    std::u16string strError;
    ASSERT_EQ(none.m_selection.SetCallPattern(u"ZZ*", strError), 0);
    ASSERT_EQ(Run(u8Input, "none.adi", none), ERunOutcome::kCompleted);
    ASSERT_EQ(Run(u8Input, "all.adi", {}), ERunOutcome::kCompleted);
    const std::vector<std::string> vecPassed = SplitRecords(Output("none.adi"));
    const std::vector<std::string> vecFilled = SplitRecords(Output("all.adi"));
    const std::set<std::string> setAsked = {"W1LIM", "W2LIM", "W3LIM", "W4LIM"};

    for (int nConcurrency : {1, 4}) {
        SCOPED_TRACE(nConcurrency);
        CRunOptions options;
        options.m_nConcurrency = nConcurrency;
        options.m_nMaxLookups = 4;
        ASSERT_EQ(Run(u8Input, "limited.adi", options), ERunOutcome::kCompletedWithFailures)
            << ToUtf8(LastMessage());
        const std::vector<std::string> vecLookedUp = LookedUp();
        EXPECT_EQ(vecLookedUp.size(), 4u);
        EXPECT_EQ(std::set<std::string>(vecLookedUp.begin(), vecLookedUp.end()), setAsked);
        EXPECT_EQ(m_fake.CountRequests(EFakeRequestKind::kLogin), 1);
        const std::vector<std::string> vecRecords = SplitRecords(Output("limited.adi"));
        ASSERT_EQ(vecRecords.size(), vecCalls.size());
        for (size_t i = 0; i < vecRecords.size(); ++i) {
            EXPECT_EQ(vecRecords[i], setAsked.count(vecCalls[i]) != 0 ? vecFilled[i] : vecPassed[i])
                << vecCalls[i];
        }
        EXPECT_EQ(LastMessage(),
                  u"4 looked up, 0 not found, 7 not asked (limit). Stopped asking QRZ.com after 4 "
                  u"lookups: 6 calls left for another run.");
    }
}

// An error answer that is neither "not found" nor a lapsed session, three times in a row: the
// run stops asking, quotes the service's words once, and counts those calls as left. The calls
// refused are written as read.
TEST_F(SelectionRunTest, TheServiceRefusingThreeTimesInARowStopsTheAsking) {
    const std::string u8Refusal =
        "<?xml version=\"1.0\" encoding=\"utf-8\" ?><QRZDatabase version=\"1.34\"><Session>"
        "<Error>Daily lookup limit reached</Error><Key>0123456789abcdef</Key></Session>"
        "</QRZDatabase>";
    // One refusal alone, then three in a row; two calls after them that would be answered.
    std::string u8Log = "log<eoh>\r\n";
    for (int i = 1; i <= 8; ++i) {
        const std::string u8Call = "W" + std::to_string(i) + "REF";
        u8Log += Field("call", u8Call) + "<eor>\r\n";
        if (i == 2 || (i >= 4 && i <= 6))
            m_fake.SetRawAnswer(u8Call, u8Refusal);
    }
    CRunOptions options;
    options.m_nConcurrency = 1;
    ASSERT_EQ(Run(m_dir.Write("in.adi", u8Log), "out.adi", options),
              ERunOutcome::kCompletedWithFailures);
    EXPECT_EQ(LookedUp().size(), 6u);
    EXPECT_EQ(LastMessage(),
              u"6 looked up, 0 not found, 2 not asked (limit). Stopped asking QRZ.com after 6 "
              u"lookups, as it answered \"Daily lookup limit reached\": 5 calls left for another "
              u"run.");
    size_t nQuoted = 0;
    for (const std::u16string& strMessage : m_ui.m_vecMessages)
        nQuoted += strMessage.find(u"Daily lookup limit reached") != std::u16string::npos;
    EXPECT_EQ(nQuoted, 1u);
    std::vector<CFields> vecRecords = ReadRecordList(Output("out.adi"));
    ASSERT_EQ(vecRecords.size(), 8u);
    for (size_t i = 0; i < vecRecords.size(); ++i) {
        const bool bFilled = i == 0 || i == 2;
        EXPECT_EQ(vecRecords[i].count("gridsquare"), bFilled ? 1u : 0u) << i;
        if (!bFilled) {
            EXPECT_EQ(vecRecords[i].size(), 1u) << i;
        }
    }

    // With lookups in flight, answers come in any order; a service that refuses from the
    // fourth call on is still stopped, and what it was sent is what the line says.
    u8Log = "log<eoh>\r\n";
    for (int i = 1; i <= 12; ++i) {
        const std::string u8Call = "W" + std::to_string(i) + "RFX";
        u8Log += Field("call", u8Call) + "<eor>\r\n";
        if (i == 2 || i >= 4)
            m_fake.SetRawAnswer(u8Call, u8Refusal);
    }
    m_fake.SetLatency(std::chrono::milliseconds(10));
    options.m_nConcurrency = 4;
    ASSERT_EQ(Run(m_dir.Write("in4.adi", u8Log), "out4.adi", options),
              ERunOutcome::kCompletedWithFailures);
    // Three refusals in a row come from the fourth, fifth and sixth calls at the earliest.
    const size_t nLookups = LookedUp().size();
    EXPECT_GE(nLookups, 6u);
    // Which refusals were in a row depends on the order the answers came in; the line counts
    // what was sent.
    const std::string u8Lookups = std::to_string(nLookups);
    EXPECT_TRUE(ToUtf8(LastMessage())
                    .starts_with(u8Lookups + " looked up, 0 not found, " +
                                 std::to_string(12 - nLookups) +
                                 " not asked (limit). Stopped asking QRZ.com after " + u8Lookups +
                                 " lookups, as it answered \"Daily lookup limit reached\": "))
        << ToUtf8(LastMessage());
    vecRecords = ReadRecordList(Output("out4.adi"));
    ASSERT_EQ(vecRecords.size(), 12u);
    for (size_t i = 0; i < vecRecords.size(); ++i)
        EXPECT_EQ(vecRecords[i].count("gridsquare"), i == 0 || i == 2 ? 1u : 0u) << i;
}

// A log of 250 calls run three times with at most 100 lookups: the saved answers fill what the
// runs before asked, and the third output is that of a run without a limit.
TEST_F(SelectionRunTest, ThreeLimitedRunsFinishTheLog) {
    WriteSetting(m_profile, settings::kCacheDays, 30);
    std::string u8Log = "log<eoh>\r\n";
    for (int i = 0; i < 250; ++i)
        u8Log += Field("call", "K" + std::to_string(i) + "DAY") + "<eor>\r\n";
    const std::string u8Input = m_dir.Write("in.adi", u8Log);
    CRunOptions limited;
    limited.m_nMaxLookups = 100;
    limited.m_u8CachePath = m_dir.Path("days/answers.sqlite");
    const struct {
        const char* m_pszOutput;
        ERunOutcome m_eOutcome;
        size_t m_nLookups;
        const char16_t* m_pszMessage;
    } kDays[] = {
        {"day1.adi", ERunOutcome::kCompletedWithFailures, 100,
         u"100 looked up, 0 not found, 150 not asked (limit). Stopped asking QRZ.com after 100 "
         u"lookups: 150 calls left for another run."},
        {"day2.adi", ERunOutcome::kCompletedWithFailures, 100,
         u"100 looked up, 100 from saved answers, 0 not found, 50 not asked (limit). Stopped "
         u"asking QRZ.com after 100 lookups: 50 calls left for another run."},
        {"day3.adi", ERunOutcome::kCompleted, 50,
         u"50 looked up, 200 from saved answers, 0 not found."},
    };
    size_t nLookups = 0;
    for (const auto& day : kDays) {
        SCOPED_TRACE(day.m_pszOutput);
        EXPECT_EQ(Run(u8Input, day.m_pszOutput, limited), day.m_eOutcome);
        EXPECT_EQ(LookedUp().size(), day.m_nLookups);
        EXPECT_EQ(LastMessage(), day.m_pszMessage);
        nLookups += LookedUp().size();
    }
    EXPECT_EQ(nLookups, 250u);
    CRunOptions unlimited;
    unlimited.m_u8CachePath = m_dir.Path("once/answers.sqlite");
    ASSERT_EQ(Run(u8Input, "once.adi", unlimited), ERunOutcome::kCompleted);
    EXPECT_EQ(Output("day3.adi"), Output("once.adi"));
    EXPECT_NE(Output("once.adi").find("<gridsquare:6>FN42aa"), std::string::npos);
}

// The name field in each format, from the option or the setting; the address keeps the full
// name.
TEST_F(SelectionRunTest, EachNameFormat) {
    m_fake.AddStation("W1NF", {{"call", "W1NF"},
                               {"fname", "Robert L"},
                               {"name", "Smith"},
                               {"nickname", "Bob"},
                               {"addr1", "1 Main St"},
                               {"addr2", "Town"}});
    m_fake.AddStation("W2NF", {{"call", "W2NF"}, {"fname", "Ann"}, {"name", "Lee"}});
    const std::string u8Input =
        m_dir.Write("in.adi", "log<eoh>" + Field("call", "W1NF") + "<eor>" + Field("call", "W2NF") +
                                  Field("name", "Annie Lee") + "<eor>");
    const struct {
        const char* m_pszName;
        int m_nOption;
        const char16_t* m_pszSetting;
        const char* m_pszFilled;
        const char* m_pszReplaced;  // the Name policy is Yes
    } kCases[] = {
        {"default", -1, nullptr, "Robert L Smith", "Ann Lee"},
        {"full", 0, u"nickname", "Robert L Smith", "Ann Lee"},
        {"first", 1, nullptr, "Robert L", "Ann"},
        {"nickname", 2, nullptr, "Bob", "Ann"},
        {"the setting", -1, u"Nickname", "Bob", "Ann"},
        {"a setting that names no format", -1, u"nick", "Robert L Smith", "Ann Lee"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.m_pszName);
        if (c.m_pszSetting != nullptr)
            WriteSetting(m_profile, settings::kNameFormat, c.m_pszSetting);
        CRunOptions options;
        options.m_nNameFormat = c.m_nOption;
        ASSERT_EQ(Run(u8Input, "out.adi", options), ERunOutcome::kCompleted);
        std::map<std::string, CFields> mapRecords = ReadRecords(Output("out.adi"));
        EXPECT_EQ(mapRecords["W1NF"]["name"], c.m_pszFilled);
        EXPECT_EQ(mapRecords["W1NF"]["address"], "Robert L Smith\r\n1 Main St\r\nTown");
        EXPECT_EQ(mapRecords["W2NF"]["name"], c.m_pszReplaced);
        WriteSetting(m_profile, settings::kNameFormat, settings::kNameFormat.m_pszDefault);
    }
}

}  // namespace
}  // namespace corvane
