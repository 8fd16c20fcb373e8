#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <chrono>
#include <functional>
#include <future>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "adif/text.h"
#include "review/plan_csv.h"
#include "review/plan_reader.h"
#include "support/temp_dir.h"

namespace corvane {
namespace {

const PlanKey kKey = {1, 2, 3, 4, 5, 6, 7, 8};
const std::string kOnlyDecisions =
    "; only the decision column may be edited. Review again to get a new plan.";

void AddChange(CChangePlan& plan, const std::u16string& strField, bool bHadBefore,
               const std::u16string& strBefore, const std::u16string& strType,
               const std::u16string& strAfter, EChangeKind eKind) {
    const std::u16string strNoType;
    plan.OnFieldChanged({strField, bHadBefore, strNoType, strBefore, strType, strAfter, eKind});
}

CADIFRecord Record(const std::u16string& strCall, const std::u16string& strDate,
                   const std::u16string& strTime) {
    CADIFRecord record;
    record.SetField(u"call", u"", strCall);
    record.SetField(u"qso_date", u"", strDate);
    record.SetField(u"time_on", u"", strTime);
    return record;
}

// A decided plan of three records: line 15 changes the grid of record 1 (time 0905), line 16
// its address (bare LF, CR LF and bare CR inside: lines 16 to 19), lines 20 and 21 the name and
// qth of record 2 to text a spreadsheet would run as formulas, line 22 the county of record 3.
CChangePlan MakePlan() {
    CChangePlan plan;
    SPlanRun& run = plan.GetRun();
    run.m_u8InputSha256 = std::string(64, 'a');
    run.m_u8CodePage = "windows-1252";
    run.m_fill.SetEveryPolicy(EPolicy::kAsk);
    plan.SetSource(u"QRZ.com");
    plan.BeginRecord(1, Record(u"K1ABC", u"20240101", u"0905"));
    AddChange(plan, u"gridsquare", true, u"FN31", u"", u"FN31pr", EChangeKind::kAnsweredReplace);
    AddChange(plan, u"address", false, u"", u"M", u"Line1\nLine2\r\nCary\rTown",
              EChangeKind::kFilled);
    plan.BeginRecord(2, Record(u"W1AW", u"20240102", u"1300"));
    AddChange(plan, u"name", true, u"'Bob", u"", u"=HYPERLINK(\"http://x.invalid/?\"&A1,\"Click\")",
              EChangeKind::kYes);
    AddChange(plan, u"qth", false, u"", u"", u"-Town", EChangeKind::kFilled);
    plan.BeginRecord(7, Record(u"N0CALL", u"20240103", u"1400"));
    AddChange(plan, u"cnty", false, u"", u"", u"@SUM(1+1)", EChangeKind::kFilled);
    for (SProposedChange& change : plan.GetChanges())
        change.m_eDecision = EDecision::kAccept;
    return plan;
}

std::string ReplaceFirst(std::string u8Text, const std::string& u8From, const std::string& u8To) {
    const size_t nAt = u8Text.find(u8From);
    EXPECT_NE(nAt, std::string::npos) << u8From;
    return nAt == std::string::npos ? u8Text : u8Text.replace(nAt, u8From.size(), u8To);
}

// The text up to the plan's nth CR LF (from 1), after the one before it: the row of line n
// while no cell before it holds a CR LF.
std::string LineOf(const std::string& u8Text, int nLine) {
    size_t nAt = 0;
    for (int i = 1; i < nLine; ++i)
        nAt = u8Text.find("\r\n", nAt) + 2;
    return u8Text.substr(nAt, u8Text.find("\r\n", nAt) + 2 - nAt);
}

// The summary names the fields as the windows do and counts a location once per record.
TEST(PlanSummary, NamesFieldsByTheirLabelsAndCountsALocationOnce) {
    CChangePlan plan = MakePlan();
    plan.BeginRecord(8, Record(u"VE3ABC", u"20240104", u"1500"));
    AddChange(plan, u"lat", false, u"", u"", u"N043 39.000", EChangeKind::kFilled);
    AddChange(plan, u"lon", false, u"", u"", u"W079 22.800", EChangeKind::kFilled);
    AddChange(plan, u"cqz", false, u"", u"", u"4", EChangeKind::kFilled);
    for (SProposedChange& change : plan.GetChanges())
        change.m_eDecision = EDecision::kAccept;
    EXPECT_EQ(ToUtf8(plan.GetSummary()),
              "4 records changed: Lat/Long 1, Grid Square 1, Address 1, Name 1, QTH 1, County 1, "
              "CQ Zone 1");
}

TEST(PlanReader, ValuesComeBackByteForByte) {
    const CChangePlan plan = MakePlan();
    const std::string u8Csv = FormatPlanCsv(plan, kKey);
    // Text a spreadsheet would run is marked, and the check value copies it unmarked.
    EXPECT_NE(u8Csv.find(",'-Town,"), std::string::npos) << u8Csv;
    EXPECT_NE(u8Csv.find(",''Bob,,\"'=HYPERLINK(\"\"http"), std::string::npos) << u8Csv;
    // A spreadsheet that writes every line break inside a cell as CR LF changes no value.
    const std::string u8Rewritten = ReplaceFirst(
        ReplaceFirst(u8Csv, "Line1\nLine2", "Line1\r\nLine2"), "Cary\rTown", "Cary\r\nTown");
    for (const std::string& u8Text : {u8Csv, u8Rewritten}) {
        CChangePlan read;
        std::string u8Error;
        ASSERT_EQ(ParsePlanCsv(u8Text, kKey, read, u8Error), 0) << u8Error;
        ASSERT_EQ(read.GetChanges().size(), plan.GetChanges().size());
        for (size_t i = 0; i < plan.GetChanges().size(); ++i) {
            const SProposedChange& expected = plan.GetChanges()[i];
            const SProposedChange& change = read.GetChanges()[i];
            SCOPED_TRACE(i);
            EXPECT_EQ(read.GetBefore(change), plan.GetBefore(expected));
            EXPECT_EQ(read.GetAfter(change), plan.GetAfter(expected));
            EXPECT_EQ(read.GetField(change), plan.GetField(expected));
            EXPECT_EQ(read.GetTypeAfter(change), plan.GetTypeAfter(expected));
            EXPECT_EQ(read.GetRecord(change).m_nRecord, plan.GetRecord(expected).m_nRecord);
            EXPECT_EQ(change.m_bHadBefore, expected.m_bHadBefore);
            EXPECT_EQ(change.m_eKind, expected.m_eKind);
        }
        EXPECT_EQ(read.GetLine(1), 16);
        EXPECT_EQ(read.GetLine(2), 20);
        EXPECT_EQ(FormatPlanCsv(read, kKey), u8Csv);
    }
}

TEST(PlanReader, EveryEditButTheDecisionIsRefusedNamingLineAndColumn) {
    const std::string u8Csv = FormatPlanCsv(MakePlan(), kKey);
    const std::string u8FirstChange = LineOf(u8Csv, 15);
    // One hex digit of the hash in the first change's check value changed.
    std::string u8EditedCheck = u8FirstChange;
    char& chDigit = u8EditedCheck[u8FirstChange.find(",QRZ.com,,") + 10 + 20];
    chDigit = chDigit == '0' ? '1' : '0';
    struct SCase {
        const char* m_pszName;
        std::string m_u8Plan;
        std::string m_u8Error;
    };
    const SCase kCases[] = {
        {"an after value edited", ReplaceFirst(u8Csv, ",FN31pr,", ",FN31PR,"),
         "line 15: the after value was changed (FN31pr \xE2\x86\x92 'FN31PR')" + kOnlyDecisions},
        {"a time re-typed as a number", ReplaceFirst(u8Csv, ",0905,", ",905,"),
         "line 15: the time_on value was changed (0905 \xE2\x86\x92 '905')" + kOnlyDecisions},
        {"a kind misspelt", ReplaceFirst(u8Csv, ",filled,", ",filed,"),
         "line 16: the kind value was changed (filled \xE2\x86\x92 'filed')" + kOnlyDecisions},
        {"an absent cell misspelt", ReplaceFirst(u8Csv, ",absent,\"Line1", ",absnet,\"Line1"),
         "line 16: the absent value was changed (absent \xE2\x86\x92 'absnet')" + kOnlyDecisions},
        {"a type that writes tags",
         ReplaceFirst(u8Csv, ",QRZ.com,M,", ",QRZ.com,S>1<call:5>EVIL1,"),
         "line 16: the type value was changed (M \xE2\x86\x92 'S>1<call:5>EVIL1')" +
             kOnlyDecisions},
        {"a field renamed EOR", ReplaceFirst(u8Csv, ",gridsquare,", ",EOR,"),
         "line 15: the field value was changed (gridsquare \xE2\x86\x92 'EOR')" + kOnlyDecisions},
        {"an empty cell filled",
         ReplaceFirst(u8Csv, ",W1AW,20240102,1300,qth,,", ",W1AW,20240102,1300,qth,x,"),
         "line 21: the before value was changed (empty \xE2\x86\x92 'x')" + kOnlyDecisions},
        {"a policy of the run edited", ReplaceFirst(u8Csv, "grid,,,Ask,", "grid,,,Yes,"),
         "line 5: the after value was changed (Ask \xE2\x86\x92 'Yes')" + kOnlyDecisions},
        {"a row added and the count raised",
         ReplaceFirst(u8Csv, "changes,,,5,", "changes,,,6,") + "6" + u8FirstChange.substr(1),
         "line 14: the after value was changed (5 \xE2\x86\x92 '6')" + kOnlyDecisions},
        {"a row copied over another (the county's, line 22)",
         ReplaceFirst(u8Csv, LineOf(u8Csv, 20), u8FirstChange), "line 22: change 1 is given twice"},
        {"a row copied", u8Csv + u8FirstChange,
         "line 23: the plan holds more change rows than its 5 changes; rows were added"},
        {"a row renumbered", ReplaceFirst(u8Csv, "\r\n1,1,", "\r\n6,1,"),
         "line 15: the change value was changed (1 \xE2\x86\x92 '6')" + kOnlyDecisions},
        {"a row without a check value",
         u8Csv + "6,1,K1ABC,20240101,0905,name,,absent,X,filled,"
                 "accept,QRZ.com,,\r\n",
         "line 23: the row has no check value: rows cannot be added" + kOnlyDecisions},
        {"a check value edited", ReplaceFirst(u8Csv, u8FirstChange, u8EditedCheck),
         "line 15: the check value was changed" + kOnlyDecisions},
        {"a row removed", ReplaceFirst(u8Csv, u8FirstChange, ""),
         "the plan lists 4 of its 5 changes; rows were removed or renumbered"},
        {"a decision left undecided", ReplaceFirst(u8Csv, ",ask,accept,", ",ask,ask,"),
         "line 15: the decision \"ask\" is neither accept nor reject"},
        {"a decision misspelt", ReplaceFirst(u8Csv, ",ask,accept,", ",ask,acept,"),
         "line 15: the decision \"acept\" is neither accept nor reject"},
        {"a row ended by LF alone",
         ReplaceFirst(u8Csv, u8FirstChange,
                      u8FirstChange.substr(0, u8FirstChange.size() - 2) + "\n"),
         "line 15: the row ends with LF where the plan's rows end with CR LF"},
        {"a plan without check values", ReplaceFirst(u8Csv, ",type,check\r\n", ",type\r\n"),
         "line 1: the header row has no check column: the plan was written by an earlier version, "
         "or the column was removed. Review again to get a new plan."},
        {"an unfinished quote", u8Csv + "\"" + std::string(5 << 20, 'x'),
         "line 23: the row is longer than 4,194,304 bytes"},
    };
    for (const SCase& testCase : kCases) {
        SCOPED_TRACE(testCase.m_pszName);
        CChangePlan read;
        std::string u8Error;
        EXPECT_EQ(ParsePlanCsv(testCase.m_u8Plan, kKey, read, u8Error), -1);
        EXPECT_EQ(u8Error, testCase.m_u8Error);
    }

    CChangePlan read;
    std::string u8Error;
    PlanKey otherKey = kKey;
    otherKey[31] = 1;
    EXPECT_EQ(ParsePlanCsv(u8Csv, otherKey, read, u8Error), -1);
    EXPECT_EQ(u8Error,
              "line 2: the plan was checked with another key: it was reviewed by another user or "
              "with another settings folder, and a plan is applied by the user who reviewed it. "
              "Review again to get a new plan.");
}

// A review continued later reads a change still to decide as such and writes it back the same;
// any other word is refused as when the plan is applied.
TEST(PlanReader, AContinuedReviewKeepsItsChangesToDecide) {
    CChangePlan plan = MakePlan();
    plan.GetChanges()[0].m_eDecision = EDecision::kUndecided;
    plan.GetChanges()[3].m_eDecision = EDecision::kReject;
    const std::string u8Csv = FormatPlanCsv(plan, kKey);
    CChangePlan read;
    std::string u8Error;
    ASSERT_EQ(ParsePlanCsv(u8Csv, kKey, read, u8Error, EPlanReading::kContinueReview), 0)
        << u8Error;
    ASSERT_EQ(read.GetChanges().size(), plan.GetChanges().size());
    for (size_t i = 0; i < plan.GetChanges().size(); ++i)
        EXPECT_EQ(read.GetChanges()[i].m_eDecision, plan.GetChanges()[i].m_eDecision) << i;
    EXPECT_EQ(FormatPlanCsv(read, kKey), u8Csv);

    EXPECT_EQ(ParsePlanCsv(ReplaceFirst(u8Csv, ",ask,ask,", ",ask,maybe,"), kKey, read, u8Error,
                           EPlanReading::kContinueReview),
              -1);
    EXPECT_EQ(u8Error, "line 15: the decision \"maybe\" is neither accept nor reject");
}

// Plans whose check values are right but whose content a review never writes: the reader
// refuses them as well.
TEST(PlanReader, ContentAReviewNeverWritesIsRefusedUnderTheRightKey) {
    struct SCase {
        const char* m_pszName;
        std::function<void(CChangePlan&)> m_fnChange;
        std::string m_u8Error;
    };
    auto addRecordChange = [](const std::u16string& strField, const std::u16string& strType,
                              const std::string& u8After) {
        return [strField, strType, u8After](CChangePlan& plan) {
            const uint32_t nRecord = plan.AddRecord({9, "K9X", "20240109", "0900"});
            SProposedChange& change = plan.AddChange(nRecord, strField, strType, u"QRZ.com");
            plan.SetTexts(change, "", u8After);
            change.m_eDecision = EDecision::kAccept;
        };
    };
    std::vector<SCase> vecCases;
    for (const char16_t* pszField : {u"EOR", u"eoh", u"call", u"QSO_DATE", u"Time_On", u"comment"})
        vecCases.push_back(
            {"a field filling never writes", addRecordChange(pszField, u"", "x"),
             "line 18: the field \"" + ToUtf8(pszField) + "\" is not one that filling writes"});
    vecCases.push_back({"a type that writes tags",
                        addRecordChange(u"name", u"S>1<call:5>EVIL1", "x"),
                        "line 18: the type \"S>1<call:5>EVIL1\" is no ADIF data type indicator"});
    vecCases.push_back({"a value over 64 KiB",
                        addRecordChange(u"name", u"", std::string((64 << 10) + 1, 'x')),
                        "line 18: the after cell is longer than 64 KiB"});
    vecCases.push_back(
        {"a hash that is not hex",
         [](CChangePlan& plan) { plan.GetRun().m_u8InputSha256 = std::string(63, 'a') + "g"; },
         "the plan's input_sha256 \"sha256:" + std::string(63, 'a') +
             "g\" is not sha256: and 64 hex digits"});
    vecCases.push_back({"a field changed twice in a record",
                        [](CChangePlan& plan) {
                            SProposedChange& change = plan.AddChange(2, u"name", u"", u"QRZ.com");
                            plan.SetTexts(change, "", "x");
                            change.m_eDecision = EDecision::kAccept;
                        },
                        "line 18: record 7 has a second change of name"});
    for (const SCase& testCase : vecCases) {
        SCOPED_TRACE(testCase.m_pszName);
        CChangePlan plan;
        plan.GetRun().m_u8InputSha256 = std::string(64, '0');
        plan.GetRun().m_u8CodePage = "UTF-8";
        plan.SetSource(u"QRZ.com");
        const std::u16string strField = u"name", strEmpty, strAfter = u"A";
        for (int64_t nRecord : {1, 2, 7}) {
            plan.BeginRecord(nRecord, Record(u"K1ABC", u"20240101", u"1200"));
            plan.OnFieldChanged(
                {strField, false, strEmpty, strEmpty, strEmpty, strAfter, EChangeKind::kFilled});
        }
        for (SProposedChange& change : plan.GetChanges())
            change.m_eDecision = EDecision::kAccept;
        testCase.m_fnChange(plan);
        CChangePlan read;
        std::string u8Error;
        EXPECT_EQ(ParsePlanCsv(FormatPlanCsv(plan, kKey), kKey, read, u8Error), -1);
        EXPECT_EQ(u8Error, testCase.m_u8Error);
    }
}

TEST(PlanReader, OnlyARegularFileIsReadAsAPlan) {
    CTempDir dir;
    const std::string u8Plan = dir.Path("plan.csv");
    ASSERT_EQ(WritePlanCsv(MakePlan(), kKey, u8Plan), 0);
    CChangePlan read;
    std::string u8Error;
    ASSERT_EQ(ReadPlanFile(u8Plan, kKey, read, u8Error), 0) << u8Error;
    EXPECT_EQ(FormatPlanCsv(read, kKey), ReadBytes(u8Plan));

#ifdef _WIN32
    // No pipes in the file system there; NUL is its device that never ends.
    for (const std::string& u8Path : {std::string("NUL"), dir.GetPath()}) {
#else
    const std::string u8Fifo = dir.Path("fifo.csv");
    ASSERT_EQ(::mkfifo(u8Fifo.c_str(), 0600), 0);
    for (const std::string& u8Path : {u8Fifo, std::string("/dev/zero"), dir.GetPath()}) {
#endif
        SCOPED_TRACE(u8Path);
        auto result = std::async(std::launch::async, [&u8Path] {
            CChangePlan plan;
            std::string u8Reason;
            return ReadPlanFile(u8Path, kKey, plan, u8Reason) == -1 ? u8Reason : std::string();
        });
        if (result.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
            ADD_FAILURE() << "the plan reader waited";
#ifndef _WIN32
            // A reader waiting in the pipe's open: a writer lets it go, and the test fails.
            const int nFd = ::open(u8Fifo.c_str(), O_WRONLY | O_NONBLOCK);
            if (nFd >= 0)
                ::close(nFd);
#endif
        }
        EXPECT_EQ(result.get(),
                  "is not a plan file: a folder, a device or a pipe is never read as a plan");
    }
}

}  // namespace
}  // namespace corvane
