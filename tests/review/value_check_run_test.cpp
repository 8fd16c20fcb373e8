// Whole runs through the fake callbook with the value checks on: what they write, the report's
// and the plan's reasons, the final message, and the switch that writes as before.
#include <gtest/gtest.h>

#include <string>

#include "adif/text.h"
#include "corvane_version.h"
#include "review/apply_plan.h"
#include "review/plan_csv.h"
#include "review/plan_reader.h"
#include "review/review_run.h"
#include "run/logged_in_run.h"

namespace corvane {
namespace {

// Runs a three-record log against canned callbook answers and compares the bytes written, the
// report, the review plan and the final message with exact expected text. The fixture turns the
// value checks on in the profile and loads the answers, and each test writes the same input log
// before it runs. One test fills the log directly, one takes it through review, CSV, parsing and
// applying, and one turns the checks off. The CSV is formatted and parsed with this same key. The
// expected texts depend on the fixture's answers, so a change to a station there has to be carried
// into them.
const PlanKey kKey = {4, 2};

class ValueCheckRunTest : public TLoggedInRun<> {
protected:
    // The base SetUp has to run first, because the profile and the fake callbook used below come
    // from the base class.
    void SetUp() override {
        TLoggedInRun<>::SetUp();
        WriteSetting(m_profile, settings::kCheckValues, 1);
        // A Canadian station's answer, as the demo callbook gives it.
        m_fake.AddStation("VE3DEMO", {{"call", "VE3DEMO"},
                                      {"fname", "Alan"},
                                      {"name", "Instance"},
                                      {"addr2", "Toronto"},
                                      {"state", "ON"},
                                      {"country", "Canada"},
                                      {"dxcc", "1"},
                                      {"grid", "FN03gp"},
                                      {"cqzone", "4"},
                                      {"ituzone", "4"}});
        // New York is no state of Venezuela (148), so the state is held back, while the zone "09"
        // passes and comes out as 9. There is no town, which is why the expected qth is ", NY": it
        // is built from the state text as the callbook gave it.
        m_fake.AddStation("YV5AA", {{"call", "YV5AA"},
                                    {"dxcc", "148"},
                                    {"state", "NY"},
                                    {"country", "Venezuela"},
                                    {"cqzone", "09"}});
        // Mixes values that can be put right with values that cannot. "New York" becomes NY, "na
        // 26" becomes NA-026, and the ten-character grid is split into FN30as12 and the extension
        // ab. Zone 14 and the address with two at signs are refused.
        m_fake.AddStation("K2AA", {{"call", "K2AA"},
                                   {"dxcc", "291"},
                                   {"state", "New York"},
                                   {"cqzone", "14"},
                                   {"grid", "fn30AS12ab"},
                                   {"iota", "na 26"},
                                   {"email", "k2aa@@example.org"}});
    }

    // Only the first record brings its own dxcc, 291, which contradicts the 1 in the callbook's
    // answer. The other two have none, so theirs is filled from the answer.
    std::string Input() {
        return m_dir.Write("in.adi",
                           "<call:7>VE3DEMO<qso_date:8>20240316<time_on:4>2204<dxcc:3>291<eor>\r\n"
                           "<call:5>YV5AA<qso_date:8>20240317<time_on:4>1000<eor>\r\n"
                           "<call:4>K2AA<qso_date:8>20240318<time_on:4>1100<eor>\r\n");
    }
};

TEST_F(ValueCheckRunTest, ValuesThatDoNotFitTheRecordAreListedWithTheirReason) {
    const std::string u8Input = Input();
    CRunOptions options;
    CChangePlan report(false);
    ASSERT_EQ(
        RunAutofillWithReport(options, u8Input, m_dir.Path("out.adi"), m_ui, m_profile, report),
        ERunOutcome::kCompleted);
    // The input has no header, so the output starts with the update line and an eoh of its own.
    // Record 1 still gets its name, and its country follows the logged 291 rather than the
    // answer's Canada. Lengths count the line break inside a value: ", NY", CR LF and "Venezuela"
    // make 4 + 2 + 9 = 15.
    EXPECT_EQ(ReadBytes(m_dir.Path("out.adi")),
              std::string(kUpdateLineUtf8) +
                  "\r\n\r\n<eoh>\r\n"
                  "<dxcc:3>291<time_on:4>2204<call:7>VE3DEMO<qso_date:8>20240316"
                  "<country:24>UNITED STATES OF AMERICA<name:13>Alan Instance<eor>\r\n"
                  "<dxcc:3>148<time_on:4>1000<call:5>YV5AA<qso_date:8>20240317<qth:4>, NY"
                  "<country:9>VENEZUELA<address:15:M>, NY\r\nVenezuela<cqz:1>9<eor>\r\n"
                  "<iota:6>NA-026<dxcc:3>291<gridsquare:8>FN30as12<state:2>NY<time_on:4>1100"
                  "<call:4>K2AA<gridsquare_ext:2>ab<qso_date:8>20240318<qth:10>, New York"
                  "<country:24>UNITED STATES OF AMERICA<address:10:M>, New York<eor>\r\n");
    // Values held back are listed as well, with the value that would have been written and a
    // reason; filled rows leave the reason empty. Cells holding a comma or a line break are
    // quoted.
    EXPECT_EQ(FormatReportCsv(report, false),
              "record,call,qso_date,time_on,field,before,after,how,source,reason\r\n"
              "1,VE3DEMO,20240316,2204,name,,Alan Instance,filled,QRZ.com,\r\n"
              "1,VE3DEMO,20240316,2204,country,,UNITED STATES OF AMERICA,filled,QRZ.com,\r\n"
              "1,VE3DEMO,20240316,2204,address,,\"Alan Instance\r\nToronto, ON\r\nCanada\","
              "kept: other entity,QRZ.com,"
              "\"the answer is for Canada, the record for United States of America\"\r\n"
              "1,VE3DEMO,20240316,2204,gridsquare,,FN03gp,kept: other entity,QRZ.com,"
              "\"the answer is for Canada, the record for United States of America\"\r\n"
              "1,VE3DEMO,20240316,2204,state,,ON,kept: other entity,QRZ.com,"
              "\"the answer is for Canada, the record for United States of America\"\r\n"
              "1,VE3DEMO,20240316,2204,cqz,,4,kept: other entity,QRZ.com,"
              "\"the answer is for Canada, the record for United States of America\"\r\n"
              "1,VE3DEMO,20240316,2204,ituz,,4,kept: other entity,QRZ.com,"
              "\"the answer is for Canada, the record for United States of America\"\r\n"
              "1,VE3DEMO,20240316,2204,qth,,\"Toronto, ON\",kept: other entity,QRZ.com,"
              "\"the answer is for Canada, the record for United States of America\"\r\n"
              "2,YV5AA,20240317,1000,address,,\", NY\r\nVenezuela\",filled,QRZ.com,\r\n"
              "2,YV5AA,20240317,1000,dxcc,,148,filled,QRZ.com,\r\n"
              "2,YV5AA,20240317,1000,cqz,,9,filled,QRZ.com,\r\n"
              "2,YV5AA,20240317,1000,country,,VENEZUELA,filled,QRZ.com,\r\n"
              "2,YV5AA,20240317,1000,state,,NY,kept: not valid,QRZ.com,"
              "NY is not a state of Venezuela\r\n"
              "2,YV5AA,20240317,1000,qth,,\", NY\",filled,QRZ.com,\r\n"
              "3,K2AA,20240318,1100,address,,\", New York\",filled,QRZ.com,\r\n"
              "3,K2AA,20240318,1100,gridsquare,,FN30as12,filled,QRZ.com,\r\n"
              "3,K2AA,20240318,1100,dxcc,,291,filled,QRZ.com,\r\n"
              "3,K2AA,20240318,1100,state,,NY,filled,QRZ.com,\r\n"
              "3,K2AA,20240318,1100,country,,UNITED STATES OF AMERICA,filled,QRZ.com,\r\n"
              "3,K2AA,20240318,1100,email,,k2aa@@example.org,kept: not valid,QRZ.com,"
              "k2aa@@example.org is not an e-mail address\r\n"
              "3,K2AA,20240318,1100,iota,,NA-026,filled,QRZ.com,\r\n"
              "3,K2AA,20240318,1100,gridsquare_ext,,ab,filled,QRZ.com,\r\n"
              "3,K2AA,20240318,1100,cnty,,NY,kept: not valid,QRZ.com,"
              "NY is a state without its county\r\n"
              "3,K2AA,20240318,1100,cqz,,14,kept: not valid,QRZ.com,"
              "CQ zone 14 is not a zone of United States of America\r\n"
              "3,K2AA,20240318,1100,qth,,\", New York\",filled,QRZ.com,\r\n");
    // The counts match the report rows: six kept for VE3DEMO, and four not valid, one for YV5AA
    // (state) and three for K2AA (email, cnty, cqz).
    EXPECT_EQ(m_ui.m_vecMessages.back(),
              u"3 looked up, 0 not found. 6 values kept: 6 from answers for another DXCC entity. 4 "
              u"callbook values not "
              u"written: not valid. QRZ.com lookups today: 3");
}

// The plan carries the reasons; read back, they are there; a kept value accepted is written.
// A plan whose reason column was removed is refused, naming the format it then claims.
TEST_F(ValueCheckRunTest, PlansKeepReasonsAndNeedTheReasonColumn) {
    const std::string u8Input = Input();
    CRunOptions options;
    CChangePlan plan;
    ASSERT_EQ(ReviewLog(options, u8Input, m_ui, m_profile, plan), ERunOutcome::kCompleted);
    const std::string u8Csv = FormatPlanCsv(plan, kKey);
    // The reason stands directly before the check, which ends the line. The cutting further down
    // relies on that order.
    EXPECT_NE(u8Csv.find(",type,reason,check\r\n"), std::string::npos);
    EXPECT_NE(u8Csv.find("corvane change plan 3"), std::string::npos);

    CChangePlan read;
    std::string u8Error;
    ASSERT_EQ(ParsePlanCsv(u8Csv, kKey, read, u8Error), 0) << u8Error;
    ASSERT_EQ(read.GetChanges().size(), plan.GetChanges().size());
    bool bFound = false;
    for (SProposedChange& change : read.GetChanges()) {
        // The kind is needed to single out the row: K2AA also has a state with NY, but that one is
        // filled.
        if (read.GetField(change) == u"state" && read.GetAfter(change) == "NY" &&
            change.m_eKind == EChangeKind::kKeptNotValid) {
            EXPECT_EQ(read.GetReason(change), "NY is not a state of Venezuela");
            change.m_eDecision = EDecision::kAccept;
            bFound = true;
        }
    }
    // Without this, a loop that met no such row would skip the reason check unnoticed.
    ASSERT_TRUE(bFound);
    ASSERT_EQ(ApplyPlan(read, u8Input, m_dir.Path("applied.adi"), m_ui), 0);
    const std::string u8Applied = ReadBytes(m_dir.Path("applied.adi"));
    const size_t nYV5AA = u8Applied.find("<call:5>YV5AA");
    ASSERT_NE(nYV5AA, std::string::npos);
    // The call is not the first field written, so the search goes back to the start of its line.
    const size_t nLineStart = u8Applied.rfind('\n', nYV5AA) + 1;
    // Cutting at this record's eor matters, since K2AA's record holds the same state field and
    // would satisfy the check by itself.
    const std::string u8Record =
        u8Applied.substr(nLineStart, u8Applied.find("<eor>", nYV5AA) - nLineStart);
    EXPECT_NE(u8Record.find("<state:2>NY"), std::string::npos) << u8Record;

    // Without the column (removed by hand, or a spreadsheet) the plan no longer says format 3.
    std::string u8Stripped;
    size_t nStart = 0;
    // Counts on every line ending in CR LF, as the step past the break adds 2 to the position
    // found.
    while (nStart < u8Csv.size()) {
        const size_t nEnd = u8Csv.find("\r\n", nStart);
        std::string u8Line = u8Csv.substr(nStart, nEnd - nStart);
        nStart = nEnd + 2;
        // The reason is the cell before the check; only rows without quotes are cut here, so
        // take those rows alone.
        if (u8Line.find('"') != std::string::npos)
            continue;
        // Drops the second-last cell: "a,b,why,9" becomes "a,b,9". An empty reason works too,
        // because the search starts on the comma just before the last one.
        const size_t nLast = u8Line.rfind(',');
        const size_t nReason = u8Line.rfind(',', nLast - 1);
        u8Stripped += u8Line.substr(0, nReason) + u8Line.substr(nLast) + "\r\n";
    }
    CChangePlan refused;
    EXPECT_EQ(ParsePlanCsv(u8Stripped, kKey, refused, u8Error), -1);
    EXPECT_NE(u8Error.find("the check value was changed"), std::string::npos) << u8Error;
}

// The switch: the setting 0 or the option, and the run writes the callbook's values as given.
TEST_F(ValueCheckRunTest, WithoutTheChecksTheCallbooksValuesAreWrittenAsGiven) {
    const std::string u8Input = Input();
    CRunOptions options;
    // The profile still says 1 from SetUp, so this run shows that the option wins over the
    // setting.
    options.m_nCheckValues = 0;
    ASSERT_EQ(RunAutofill(options, u8Input, m_dir.Path("unchecked.adi"), m_ui, m_profile),
              ERunOutcome::kCompleted);
    // Now the other way round: the options stay at their defaults and the setting alone turns the
    // checks off.
    WriteSetting(m_profile, settings::kCheckValues, 0);
    ASSERT_EQ(RunAutofill(CRunOptions{}, u8Input, m_dir.Path("setting.adi"), m_ui, m_profile),
              ERunOutcome::kCompleted);
    const std::string u8Unchecked = ReadBytes(m_dir.Path("unchecked.adi"));
    EXPECT_EQ(ReadBytes(m_dir.Path("setting.adi")), u8Unchecked);
    // Each of these is refused or rewritten when the checks are on; here even the Canadian state
    // and country go into the record logged as 291.
    for (const char* pszValue : {"<state:2>ON", "<country:6>Canada", "<cqz:2>14", "<iota:5>na 26",
                                 "<gridsquare:10>fn30AS12ab"})
        EXPECT_NE(u8Unchecked.find(pszValue), std::string::npos) << pszValue;
}

}  // namespace
}  // namespace corvane
