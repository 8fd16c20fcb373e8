/*
 * Compares a reviewed log with a normal run over the same log. ReviewLog collects the changes a
 * run would make into a CChangePlan without asking questions, decisions are set on those changes,
 * and ApplyPlan writes the output, which is held against what RunAutofill writes for the same
 * answers. The plan also goes out to CSV and back through an edited spreadsheet. Further tests
 * cover refusal of a changed input, the report of a normal run, values kept by a guard, and the
 * merging of repeated changes to one field.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "adif/adif_file.h"
#include "adif/text.h"
#include "review/apply_plan.h"
#include "review/csv.h"
#include "review/file_hash.h"
#include "review/plan_csv.h"
#include "review/plan_reader.h"
#include "review/review_run.h"
#include "run/logged_in_run.h"
#include "run/run_files.h"

namespace corvane {
namespace {

// One small log, the callbook's answers and the policies of a run over it.
struct SCase {
    // Also the source of the generated test name, so it must stay unique after its punctuation is
    // replaced by underscores.
    const char* m_pszName;
    std::string m_u8Log;
    // Not known to the fake callbook until AddStations is called, which lets a test run the same
    // log before and after.
    std::vector<std::pair<std::string, CStation>> m_vecStations;
    CFillOptions m_fill;
    // Applies to the cases that name no encoding; only the UTF-8 case overrides it.
    EEncodingChoice m_eEncoding = EEncodingChoice::kCodePage;
};

// The case's name in test output, not its bytes.
void PrintTo(const SCase& testCase, std::ostream* pStream) {
    *pStream << testCase.m_pszName;
}

// The eight policies share one type, so swapped arguments compile without complaint; keep to the
// order grid, state, county, DXCC, CQ zone, QTH, name, latitude and longitude. The separator
// stands between address lines and is CRLF unless a case passes its own.
CFillOptions Policies(EPolicy eGrid, EPolicy eState, EPolicy eCounty, EPolicy eDXCC, EPolicy eCQ,
                      EPolicy eQTH, EPolicy eName, EPolicy eLatLong,
                      std::u16string strSeparator = u"\r\n") {
    CFillOptions fill;
    fill.m_eGrid = eGrid;
    fill.m_eState = eState;
    fill.m_eCounty = eCounty;
    fill.m_eDXCC = eDXCC;
    fill.m_eCQ = eCQ;
    fill.m_eQTH = eQTH;
    fill.m_eName = eName;
    fill.m_eLatLong = eLatLong;
    fill.m_strSeparator = std::move(strSeparator);
    return fill;
}

// The key of the plans these tests write and read.
const PlanKey kKey = {1, 2, 3, 4, 5, 6, 7, 8};

// Short names that keep the eight-argument calls to Policies readable on one line.
constexpr EPolicy No = EPolicy::kNo;
constexpr EPolicy Yes = EPolicy::kYes;
constexpr EPolicy Ask = EPolicy::kAsk;

// Has a value for nearly everything the policies cover, so that a log with other values yields
// replacements and an empty one yields fills.
const CStation kK1ABC = {
    {"call", "K1ABC"},      {"fname", "Robert"}, {"name", "Smith"}, {"addr1", "1 Main St"},
    {"addr2", "Hartford"},  {"state", "CT"},     {"zip", "06101"},  {"country", "USA"},
    {"grid", "FN31pr"},     {"lat", "41.76"},    {"lon", "-72.68"}, {"dxcc", "291"},
    {"county", "Hartford"}, {"cqzone", "5"},     {"ituzone", "8"},  {"email", "k1abc@example.org"},
    {"lotw", "1"}};
// Quotes, commas and non-ASCII letters here have to survive CSV quoting. The name is split into
// two literals because a hex escape takes in every hex digit that follows: written in one piece,
// the final "a" would become part of the escape.
const CStation kEA1XYZ = {{"call", "EA1XYZ"},
                          {"fname", "Jos\xC3\xA9 \"Pepe\","},
                          {"name",
                           "Garc\xC3\xAD"
                           "a"},
                          {"addr1", "Calle Mayor, 3"},
                          {"addr2", "Le\xC3\xB3n"},
                          {"country", "Spain"},
                          {"grid", "IN72"},
                          {"dxcc", "281"},
                          {"cqzone", "14"},
                          {"qth", "Le\xC3\xB3n, \"centro\""}};

// The number in each ADIF tag is the length of its value, so a changed value needs a changed
// number; in the UTF-8 case it counts bytes, 5 for a name of four letters. Between them the logs
// hold an empty record, a record without a call, an unknown station, a call in lower case and a
// last record without a line end. Each case must lead to at least one change, as
// AcceptRejectAndMixed asserts.
const std::vector<SCase> kCases = {
    {"empty records, every policy Ask",
     "<call:5>K1ABC<qso_date:8>20240101<time_on:4>1200<eor>\r\n"
     "<call:6>EA1XYZ<qso_date:8>20240102<time_on:4>0800<eor>\r\n",
     {{"K1ABC", kK1ABC}, {"EA1XYZ", kEA1XYZ}},
     Policies(Ask, Ask, Ask, Ask, Ask, Ask, Ask, Ask)},
    {"logged values, mixed policies",
     "header\r\n<eoh>\r\n"
     "<call:5>K1ABC<qso_date:8>20240101<time_on:4>1200<gridsquare:4:S>FN31<name:3>Bob"
     "<state:2>MA<cnty:3>X,Y<dxcc:3>110<lat:11>N000 00.000<qth:4>Town<cqz:1>4<eor>\r\n"
     "<eor>\r\n"
     "<call:6>N0NONE<qso_date:8>20240103<name:4>Nemo<eor>\r\n"
     "<qso_date:8>20240104<comment:7>no call<eor>\r\n"
     "<call:6>EA1XYZ<qso_date:8>20240105<time_on:4>0900<gridsquare:6>IN72aa<name:4>Pepe"
     "<qth:4>Lugo<dxcc:3>281<address:2:M>Ad<eor>\r\n"
     "<call:5>k1abc<qso_date:8>20240106<time_on:4>1300<gridsquare:6>FN31PR<eor>",
     {{"K1ABC", kK1ABC}, {"EA1XYZ", kEA1XYZ}},
     Policies(Ask, No, Yes, Ask, No, Ask, Yes, Ask)},
    {"Yes everywhere, LF address lines",
     "<call:6>EA1XYZ<qso_date:8>20240102<time_on:4>0800<name:1>J<qth:1>Q<eor>\r\n"
     "<call:5>K1ABC<qso_date:8>20240101<time_on:4>1200<lon:11>W072 40.800<eor>\r\n",
     {{"K1ABC", kK1ABC}, {"EA1XYZ", kEA1XYZ}},
     Policies(Yes, Yes, Yes, Yes, Yes, Yes, Yes, Yes, u"\n")},
    {"UTF-8 with a BOM under auto",
     "\xEF\xBB\xBFUTF-8 log\r\n<eoh>\r\n"
     "<call:6>EA1XYZ<qso_date:8>20240102<time_on:4>0800<name:5>J\xC3\xBCrg<qth:1>Q<eor>\r\n"
     "<call:5>K1ABC<qso_date:8>20240101<time_on:4>1200<eor>\r\n",
     {{"K1ABC", kK1ABC}, {"EA1XYZ", kEA1XYZ}},
     Policies(Ask, Yes, Ask, Yes, Ask, Ask, Ask, Yes),
     EEncodingChoice::kAuto},
};

// One record as read: the field name to type and value.
using CFields = std::map<std::u16string, std::pair<std::u16string, std::u16string>>;

// The records of an ADIF file in order, empty ones included.
std::vector<CFields> ReadRecords(const std::string& u8Path) {
    // The position in the returned vector plus one is the record number a plan uses, which is why
    // empty records are not dropped here.
    CADIFile file;
    EXPECT_TRUE(file.Open(u8Path, CADIFile::EMode::kRead));
    std::u16string strHeader;
    // The header has to be consumed first, so that reading the records starts behind it.
    file.ReadHeader(strHeader);
    std::vector<CFields> vecRecords;
    bool bEnd = false;
    while (!bEnd) {
        CADIFRecord record;
        // A non-zero result ends the loop, but the record of that last call is still added. A
        // final record is therefore not lost, and the list may end with an empty one.
        bEnd = ReadRecord(file, record) != 0;
        CFields fields;
        record.Walk([&fields](const CADIFField& field) {
            // The map is keyed by name, so the order of fields is not compared, and a repeated
            // name would keep its last value.
            fields[field.m_strName] = {field.m_strType, field.m_strValue};
        });
        vecRecords.push_back(fields);
    }
    return vecRecords;
}

// Drops records without fields and keeps the order of the rest, so that two outputs can be
// compared record by record whatever empty ones they hold.
std::vector<CFields> NonEmpty(std::vector<CFields> vecRecords) {
    vecRecords.erase(std::remove_if(vecRecords.begin(), vecRecords.end(),
                                    [](const CFields& fields) { return fields.empty(); }),
                     vecRecords.end());
    return vecRecords;
}

// Runs each case of kCases on a fresh fixture; the fake callbook, the scripted user, the profile
// and the temporary directory come from the base class.
class ReviewTest : public TLoggedInRun<::testing::TestWithParam<SCase>> {
protected:
    CRunOptions Options() const {
        CRunOptions options;
        options.m_fill = GetParam().m_fill;
        options.m_eEncoding = GetParam().m_eEncoding;
        return options;
    }
    // Kept out of the set-up because AcceptRejectAndMixed first needs a run in which no station is
    // found.
    void AddStations() {
        for (const auto& [u8Call, station] : GetParam().m_vecStations)
            m_fake.AddStation(u8Call, station);
    }
    // A normal run with every question answered Replace: the output's bytes.
    std::string RunAnsweringReplace(const std::string& u8Input, const std::string& u8Name) {
        // Far more answers than these small logs can ask for, so the queue does not run dry.
        m_ui.m_queReplacement.assign(100, IReplacementUi::kReplace);
        EXPECT_EQ(RunAutofill(Options(), u8Input, m_dir.Path(u8Name), m_ui, m_profile),
                  ERunOutcome::kCompleted);
        // Leftover answers must not reach a later step of the test.
        m_ui.m_queReplacement.clear();
        return ReadBytes(m_dir.Path(u8Name));
    }
    std::string Apply(const CChangePlan& plan, const std::string& u8Input,
                      const std::string& u8Name) {
        EXPECT_EQ(ApplyPlan(plan, u8Input, m_dir.Path(u8Name), m_ui), 0);
        return ReadBytes(m_dir.Path(u8Name));
    }
    // Every change decided; the values a guard kept stay rejected, as a run keeps them.
    static void DecideAll(CChangePlan& plan, EDecision eDecision) {
        for (SProposedChange& change : plan.GetChanges()) {
            // Kept values are passed over even when everything is accepted, since a normal run
            // does not write them and the outputs are compared byte for byte.
            if (!IsKeptKind(change.m_eKind))
                change.m_eDecision = eDecision;
        }
    }
};

// Accepting everything must give the bytes of a run answered Replace, and rejecting everything the
// bytes of a run that found no station.
TEST_P(ReviewTest, AcceptRejectAndMixed) {
    const std::string u8Input = m_dir.Write("in.adi", GetParam().m_u8Log);
    // Before the callbook knows any station: a run that changes nothing.
    EXPECT_EQ(RunAutofill(Options(), u8Input, m_dir.Path("unchanged.adi"), m_ui, m_profile),
              ERunOutcome::kCompleted);
    // The baseline is a run's output rather than the input, so whatever a run does to the layout
    // of a log is on both sides of the comparison.
    const std::string u8Unchanged = ReadBytes(m_dir.Path("unchanged.adi"));
    // Must come after the unchanged run above and before the runs that are to find stations.
    AddStations();
    const std::string u8Replaced = RunAnsweringReplace(u8Input, "replaced.adi");

    // Forgets the questions of the replacing run, so the check below sees only what the review
    // asked.
    m_ui.m_vecReplacementFields.clear();
    CChangePlan plan;
    ASSERT_EQ(ReviewLog(Options(), u8Input, m_ui, m_profile, plan), ERunOutcome::kCompleted);
    EXPECT_TRUE(m_ui.m_vecReplacementFields.empty()) << "a review asks no question";
    ASSERT_FALSE(plan.GetChanges().empty());
    for (const SProposedChange& change : plan.GetChanges()) {
        // The decisions a plan starts with: a guarded value is rejected, a change that a run would
        // ask about is left open, and the rest is accepted.
        EXPECT_EQ(change.m_eDecision, IsKeptKind(change.m_eKind) ? EDecision::kReject
                                      : change.m_eKind == EChangeKind::kAnsweredReplace
                                          ? EDecision::kUndecided
                                          : EDecision::kAccept);
        // Holds for every change here because these options do not turn on marking for upload; a
        // marked change has an empty source, as the report in ReviewGuardTest shows.
        EXPECT_EQ(plan.GetSource(change), u"QRZ.com");
    }

    CChangePlan accepted = plan;
    DecideAll(accepted, EDecision::kAccept);
    EXPECT_EQ(Apply(accepted, u8Input, "accepted.adi"), u8Replaced);
    CChangePlan rejected = plan;
    DecideAll(rejected, EDecision::kReject);
    EXPECT_EQ(Apply(rejected, u8Input, "rejected.adi"), u8Unchanged);

    // Every other change accepted: exactly those fields take the run's values, every other
    // field stays as the log had it.
    CChangePlan mixed = plan;
    // Whether a change was accepted, by record number and field name, the same pair the comparison
    // below can build from a file.
    std::map<std::pair<int64_t, std::u16string>, bool> mapAccepted;
    for (size_t i = 0; i < mixed.GetChanges().size(); ++i) {
        SProposedChange& change = mixed.GetChanges()[i];
        if (IsKeptKind(change.m_eKind))
            continue;
        // Undecided rather than rejected, so this also shows that an open change is not written.
        // The index counts kept changes too, so the accepted ones need not strictly alternate.
        change.m_eDecision = i % 2 == 0 ? EDecision::kAccept : EDecision::kUndecided;
        mapAccepted[{mixed.GetRecord(change).m_nRecord, mixed.GetField(change)}] = i % 2 == 0;
    }
    Apply(mixed, u8Input, "mixed.adi");
    const std::vector<CFields> vecInput = ReadRecords(u8Input);
    const std::vector<CFields> vecReplaced = NonEmpty(ReadRecords(m_dir.Path("replaced.adi")));
    const std::vector<CFields> vecMixed = NonEmpty(ReadRecords(m_dir.Path("mixed.adi")));
    // The loop below uses one index for both outputs, so their sizes have to agree first.
    ASSERT_EQ(vecMixed.size(), vecReplaced.size());
    // Counts non-empty records only, while i counts them all. In the mixed policies log the second
    // record is empty, so input record 3 (i = 2) is compared with output record 1, counted from
    // zero.
    size_t nOut = 0;
    for (size_t i = 0; i < vecInput.size(); ++i) {
        if (vecInput[i].empty())
            continue;
        // Starts from the logged record and takes over type and value from the replacing run only
        // where the change was accepted. A field the plan changed without leave, or failed to
        // change, makes the maps differ.
        CFields expected = vecInput[i];
        for (const auto& [strName, field] : vecReplaced[nOut]) {
            auto it = mapAccepted.find({static_cast<int64_t>(i + 1), strName});
            if (it != mapAccepted.end() && it->second)
                expected[strName] = field;
        }
        EXPECT_EQ(vecMixed[nOut], expected) << "record " << i + 1;
        ++nOut;
    }
}

// The decisions are made twice, once in the plan directly and once as text in the CSV, and both
// ways must lead to the same output.
TEST_P(ReviewTest, SpreadsheetRoundTrip) {
    AddStations();
    const std::string u8Input = m_dir.Write("in.adi", GetParam().m_u8Log);
    CChangePlan plan;
    ASSERT_EQ(ReviewLog(Options(), u8Input, m_ui, m_profile, plan), ERunOutcome::kCompleted);
    // The decisions a user makes: to-decide changes accepted and rejected in turn.
    int nTurn = 0;
    // The first, third, fifth and so on of the open changes are accepted and the others rejected;
    // the loop over the CSV rows repeats this pattern.
    for (SProposedChange& change : plan.GetChanges()) {
        if (change.m_eDecision == EDecision::kUndecided)
            change.m_eDecision = nTurn++ % 2 == 0 ? EDecision::kAccept : EDecision::kReject;
    }
    // The open changes go back to undecided, so the CSV shows them as "ask" and the decisions can
    // reach the output only through the edited text.
    CChangePlan unedited = plan;
    for (SProposedChange& change : unedited.GetChanges()) {
        if (change.m_eKind == EChangeKind::kAnsweredReplace)
            change.m_eDecision = EDecision::kUndecided;
    }
    const std::string u8Expected = Apply(plan, u8Input, "expected.adi");

    // The spreadsheet: a byte order mark, every cell quoted, LF row ends, line breaks inside
    // cells as LF, empty trailing cells dropped, the rows in reverse order and the "ask"
    // decisions typed over in the user's letter case.
    const std::string u8Csv = FormatPlanCsv(unedited, kKey);
    CCsvReader reader(u8Csv);
    std::vector<std::vector<std::string>> vecRows;
    std::vector<std::string> vecCells;
    while (reader.ReadRow(vecCells) == 0)
        vecRows.push_back(vecCells);
    // The column is found by its heading in the first row, so this test does not depend on where
    // it stands.
    const size_t nDecision =
        std::find(vecRows[0].begin(), vecRows[0].end(), "decision") - vecRows[0].begin();
    // Counting starts over so that each row gets the decision its change got above. This relies on
    // the CSV listing the changes in the plan's order, and it has to happen before the rows are
    // reversed.
    nTurn = 0;
    for (size_t i = 1; i < vecRows.size(); ++i) {
        if (vecRows[i][nDecision] == "ask")
            vecRows[i][nDecision] = nTurn++ % 2 == 0 ? "Accept" : "REJECT";
    }
    // The heading row stays first; only the rows below it change places.
    std::reverse(vecRows.begin() + 1, vecRows.end());
    std::string u8Edited = "\xEF\xBB\xBF";
    for (auto& vecRow : vecRows) {
        while (!vecRow.empty() && vecRow.back().empty())
            vecRow.pop_back();
        for (size_t i = 0; i < vecRow.size(); ++i) {
            std::string u8Cell;
            for (size_t j = 0; j < vecRow[i].size(); ++j) {
                // Drops a carriage return only in front of a line feed; one standing alone stays
                // in the cell.
                if (vecRow[i][j] == '\r' && j + 1 < vecRow[i].size() && vecRow[i][j + 1] == '\n')
                    continue;
                // A quote inside a quoted cell is written twice: "Pepe" within a name becomes
                // ""Pepe"".
                u8Cell += vecRow[i][j] == '"' ? std::string("\"\"") : std::string(1, vecRow[i][j]);
            }
            u8Edited += (i > 0 ? ",\"" : "\"") + u8Cell + "\"";
        }
        u8Edited += "\n";
    }
    CChangePlan edited;
    std::string u8Error;
    ASSERT_EQ(ParsePlanCsv(u8Edited, kKey, edited, u8Error), 0) << u8Error;
    // The bytes must match the direct route, so line breaks, dropped cells and letter case changed
    // by the spreadsheet may leave no trace in the log.
    EXPECT_EQ(Apply(edited, u8Input, "edited.adi"), u8Expected);
}

INSTANTIATE_TEST_SUITE_P(Logs, ReviewTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<SCase>& param) {
                             // GoogleTest accepts only letters, digits and underscores here:
                             // "UTF-8 with a BOM under auto" becomes
                             // "UTF_8_with_a_BOM_under_auto".
                             std::string u8Name = param.param.m_pszName;
                             for (char& ch : u8Name) {
                                 // The cast matters because isalnum is undefined for negative
                                 // values, which a plain char may hold.
                                 if (!std::isalnum(static_cast<unsigned char>(ch)))
                                     ch = '_';
                             }
                             return u8Name;
                         });

using ReviewRefusalTest = TLoggedInRun<>;

// Two checks are tested in turn: the hash of the whole input, then the match of each record with
// the plan.
TEST_F(ReviewRefusalTest, ChangedInputsAndRecordsAreRefusedWithoutWriting) {
    m_fake.AddStation("K1ABC", kK1ABC);
    const std::string u8Log =
        "<call:5>K1ABC<qso_date:8>20240101<time_on:4>1200<name:3>Bob<eor>\r\n"
        "<call:5>K1ABC<qso_date:8>20240102<time_on:4>1300<eor>\r\n";
    const std::string u8Input = m_dir.Write("in.adi", u8Log);
    CRunOptions options;
    options.m_fill = Policies(Ask, Ask, Ask, Ask, Ask, Ask, Ask, Ask);
    CChangePlan plan;
    ASSERT_EQ(ReviewLog(options, u8Input, m_ui, m_profile, plan), ERunOutcome::kCompleted);
    // With everything accepted there is something to write, so an untouched output can only come
    // from the refusal.
    for (SProposedChange& change : plan.GetChanges())
        change.m_eDecision = EDecision::kAccept;
    const std::string u8Existing = m_dir.Write("out.adi", "keep me");
    // The user would agree to overwrite, so it is not a declined question that keeps the existing
    // file.
    m_ui.m_queOverwrite.assign(10, true);

    // The same log with the first record's time changed.
    std::string u8Other = u8Log;
    // Replaces the first "1200", which is in the first record, by a text of equal length, so the
    // tag's length stays right and the log still reads normally.
    u8Other.replace(u8Other.find("1200"), 4, "1201");
    const std::string u8OtherInput = m_dir.Write("other.adi", u8Other);
    EXPECT_EQ(ApplyPlan(plan, u8OtherInput, u8Existing, m_ui), -1);
    EXPECT_EQ(m_ui.m_vecMessages.back(),
              u"The input file is not the one the changes were proposed for (it was changed or is "
              u"another file); nothing was written.");

    // Past the hash (a plan read from its file, told the changed log's hash): the record that
    // no longer matches is named with the plan's line.
    CChangePlan read;
    std::string u8Error;
    ASSERT_EQ(ParsePlanCsv(FormatPlanCsv(plan, kKey), kKey, read, u8Error), 0) << u8Error;
    // Stores the changed log's hash in the plan that was read back, so that the hash check passes
    // and the comparison of records is reached.
    ASSERT_EQ(HashFile(u8OtherInput, read.GetRun().m_u8InputSha256), 0);
    EXPECT_EQ(ApplyPlan(read, u8OtherInput, u8Existing, m_ui), -1);
    // A result of 0 means that the message begins with this text; how it goes on is left open.
    EXPECT_EQ(m_ui.m_vecMessages.back().find(u"Line 15 of the plan does not match record 1 of "
                                             u"the input (its call, date, time or "),
              0u)
        << ToUtf8(m_ui.m_vecMessages.back());
    // Checked after both refusals, so neither of them may have opened the output for writing.
    EXPECT_EQ(ReadBytes(u8Existing), "keep me");
}

TEST_F(ReviewRefusalTest, ReportListsEveryChangeOfANormalRun) {
    m_fake.AddStation("K1ABC", {{"call", "K1ABC"}, {"grid", "FN31pr"}, {"fname", "Al"}});
    const std::string u8Input =
        m_dir.Write("in.adi",
                    "<call:5>K1ABC<qso_date:8>20240101<time_on:4>1200<name:3>Bob<gridsquare:4>FN30"
                    "<eor>\r\n");
    CRunOptions options;
    // The grid is replaced without asking and the name only after a question, which uses the
    // single answer queued below. The address was empty in the log and is filled.
    options.m_fill = Policies(Yes, No, No, No, No, No, Ask, No);
    m_ui.m_queReplacement = {IReplacementUi::kReplace};
    CChangePlan report(false);
    ASSERT_EQ(
        RunAutofillWithReport(options, u8Input, m_dir.Path("out.adi"), m_ui, m_profile, report),
        ERunOutcome::kCompleted);
    // The "how" column tells the three ways apart: an empty field was "filled", a policy of Yes
    // gives "Yes", and a confirmed question gives "answered Replace".
    EXPECT_EQ(FormatReportCsv(report, false),
              "record,call,qso_date,time_on,field,before,after,how,source\r\n"
              "1,K1ABC,20240101,1200,address,,Al,filled,QRZ.com\r\n"
              "1,K1ABC,20240101,1200,gridsquare,FN30,FN31pr,Yes,QRZ.com\r\n"
              "1,K1ABC,20240101,1200,name,Bob,Al,answered Replace,QRZ.com\r\n");
    EXPECT_EQ(report.GetSummary(), u"1 record changed: Address 1, Grid Square 1, Name 1");
}

using ReviewGuardTest = TLoggedInRun<>;

// A value a guard kept is in the plan as rejected, with the value the site offered; the plan as
// proposed writes what a run writes, and accepting the kept value writes it, also after the
// plan went through a spreadsheet. A record's mark for upload goes with its changes written.
TEST_F(ReviewGuardTest, AKeptValueAcceptedInAReviewIsWritten) {
    m_fake.AddStation("K1GD", {{"call", "K1GD"}, {"state", "CT"}, {"cqzone", "5"}});
    // The records differ in what matters to the guard: the first has qsl_rcvd Y, so its state is
    // kept, while the second has no confirmation and takes the new one. The first also has its
    // zone already, and address and QTH are present in both, so no further fills appear.
    const std::string u8Input = m_dir.Write(
        "in.adi",
        "<call:4>K1GD<qso_date:8>20240101<time_on:4>1200<state:2>MA<cqz:1>5<qsl_rcvd:1>Y"
        "<address:1>A<qth:1>Q<qrzcom_qso_upload_status:1>Y<eor>\r\n"
        "<call:4>K1GD<qso_date:8>20240102<time_on:4>1300<state:2>MA<address:1>A<qth:1>Q"
        "<qrzcom_qso_upload_status:1>Y<eor>\r\n");
    CRunOptions options;
    options.m_fill = Policies(Yes, Yes, Yes, Yes, Yes, No, Yes, Yes);
    // Turns on the mark for upload, which changes the upload status from Y to M in records that
    // were changed.
    options.m_nMarkModified = 1;
    CChangePlan report(false);
    ASSERT_EQ(
        RunAutofillWithReport(options, u8Input, m_dir.Path("run.adi"), m_ui, m_profile, report),
        ERunOutcome::kCompleted);
    const std::string u8Run = ReadBytes(m_dir.Path("run.adi"));
    // Record 1 is listed for its kept state only. As nothing was written to it, it has no "marked"
    // row, unlike record 2.
    EXPECT_EQ(FormatReportCsv(report, false),
              "record,call,qso_date,time_on,field,before,after,how,source\r\n"
              "1,K1GD,20240101,1200,state,MA,CT,kept: confirmed,QRZ.com\r\n"
              "2,K1GD,20240102,1300,cqz,,5,filled,QRZ.com\r\n"
              "2,K1GD,20240102,1300,state,MA,CT,Yes,QRZ.com\r\n"
              "2,K1GD,20240102,1300,qrzcom_qso_upload_status,Y,M,marked,\r\n");

    auto apply = [&](const CChangePlan& plan, const std::string& u8Name) {
        EXPECT_EQ(ApplyPlan(plan, u8Input, m_dir.Path(u8Name), m_ui), 0);
        return ReadBytes(m_dir.Path(u8Name));
    };

    CChangePlan plan;
    ASSERT_EQ(ReviewLog(options, u8Input, m_ui, m_profile, plan), ERunOutcome::kCompleted);
    std::vector<std::string> vecRows;
    for (const SProposedChange& change : plan.GetChanges())
        vecRows.push_back(std::to_string(plan.GetRecord(change).m_nRecord) + " " +
                          ToUtf8(plan.GetField(change)) + " " + std::string(plan.GetAfter(change)) +
                          " " + GetChangeKindName(change.m_eKind) + " " +
                          (change.m_eDecision == EDecision::kAccept ? "accept" : "reject"));
    // Unlike the report, the plan has a mark for record 1 as well, already accepted. The kind
    // names here are the plan's, with "yes" in lower case where the report has "Yes".
    EXPECT_EQ(vecRows, (std::vector<std::string>{
                           "1 state CT kept: confirmed reject",
                           // Proposed, as the kept value may be accepted.
                           "1 qrzcom_qso_upload_status M marked accept",
                           "2 cqz 5 filled accept",
                           "2 state CT yes accept",
                           "2 qrzcom_qso_upload_status M marked accept",
                       }));
    // The accepted mark of record 1 must not be written on its own: with the kept state rejected,
    // the record has no other change to go with.
    EXPECT_EQ(apply(plan, "proposed.adi"), u8Run);
    // Counts what would be written, so record 1 adds nothing, neither its rejected state nor its
    // mark.
    EXPECT_EQ(plan.GetSummary(),
              u"1 record changed: State 1, QRZCOM_QSO_UPLOAD_STATUS 1, CQ Zone 1");

    CChangePlan accepted = plan;
    // Index 0 is the kept state of record 1, as the list above establishes.
    accepted.GetChanges()[0].m_eDecision = EDecision::kAccept;
    const std::string u8Accepted = apply(accepted, "accepted.adi");
    const std::vector<CFields> vecRun = ReadRecords(m_dir.Path("run.adi"));
    // Starting from the run's records, exactly two fields of record 1 may differ: the state and
    // the mark that now goes with it.
    std::vector<CFields> vecExpected = vecRun;
    vecExpected.at(0)[u"state"] = {u"", u"CT"};
    vecExpected.at(0)[u"qrzcom_qso_upload_status"] = {u"", u"M"};
    EXPECT_EQ(ReadRecords(m_dir.Path("accepted.adi")), vecExpected);

    // Through the CSV: the kinds stay, and the kept value accepted there is written.
    const PlanKey key = {9, 8, 7};
    std::string u8Csv = FormatPlanCsv(plan, key);
    // The commas on both sides tie the match to whole neighbouring cells, kind followed by
    // decision.
    const size_t nKept = u8Csv.find(",kept: confirmed,reject,");
    ASSERT_NE(nKept, std::string::npos);
    EXPECT_NE(u8Csv.find(",marked,accept,"), std::string::npos);
    // The searched text is 24 characters long, and so is its replacement, because "reject" and
    // "accept" both have six letters.
    u8Csv.replace(nKept, 24, ",kept: confirmed,accept,");
    CChangePlan edited;
    std::string u8Error;
    ASSERT_EQ(ParsePlanCsv(u8Csv, key, edited, u8Error), 0) << u8Error;
    // The kind must still say that the value was kept, although its decision is now accept; the
    // edit changes the decision alone.
    EXPECT_EQ(edited.GetChanges()[0].m_eKind, EChangeKind::kKeptConfirmed);
    EXPECT_EQ(edited.GetChanges()[1].m_eKind, EChangeKind::kMarked);
    EXPECT_EQ(apply(edited, "edited.adi"), u8Accepted);
}

}  // namespace
}  // namespace corvane

namespace corvane {
namespace {

// Feeds the plan directly, without a run, to show how it merges: the value before comes from the
// first change, the value after and the kind from the last.
TEST(ChangePlan, AFieldChangedTwiceInARecordIsOneNetChange) {
    CChangePlan plan;
    CADIFRecord record;
    record.SetField(u"call", u"", u"K1ABC");
    record.SetField(u"gridsquare", u"S", u"FN31");
    const std::u16string strField = u"gridsquare", strEmpty, strS = u"S", strFirst = u"FN31pr",
                         strSecond = u"FN31PR", strLogged = u"FN31";
    plan.BeginRecord(7, record);
    plan.OnFieldChanged({strField, true, strS, strLogged, strEmpty, strFirst, EChangeKind::kYes});
    // Continues where the first change ended, from FN31pr to FN31PR, so the net change is FN31 to
    // FN31PR.
    plan.OnFieldChanged(
        {strField, true, strEmpty, strFirst, strEmpty, strSecond, EChangeKind::kAnsweredReplace});
    plan.BeginRecord(8, record);
    // The same field again, but after BeginRecord for record 8, so it must not be merged with the
    // change in record 7.
    plan.OnFieldChanged({strField, true, strS, strLogged, strEmpty, strFirst, EChangeKind::kYes});
    // Three calls leave two changes, one for each record.
    ASSERT_EQ(plan.GetChanges().size(), 2u);
    const SProposedChange& merged = plan.GetChanges()[0];
    EXPECT_EQ(plan.GetRecord(merged).m_nRecord, 7);
    EXPECT_EQ(plan.GetBefore(merged), "FN31");
    EXPECT_EQ(plan.GetAfter(merged), "FN31PR");
    EXPECT_EQ(merged.m_eKind, EChangeKind::kAnsweredReplace);
    // The decision follows the later kind: the first change alone would have been accepted, but
    // one that needs an answer leaves the merged change open.
    EXPECT_EQ(merged.m_eDecision, EDecision::kUndecided);
    EXPECT_EQ(plan.GetRecord(plan.GetChanges()[1]).m_nRecord, 8);
}

}  // namespace
}  // namespace corvane
