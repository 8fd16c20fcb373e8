// Whole runs through the fake callbook whose answer holds values longer than any real callbook
// value: such a value is not written, not asked about, and listed without its text in the
// report and the plan (kept: too long), counted in the final line; a value at the limit is
// written.
#include <gtest/gtest.h>

#include <string>

#include "adif/text.h"
#include "fill/field_change.h"
#include "review/apply_plan.h"
#include "review/plan_csv.h"
#include "review/review_run.h"
#include "run/logged_in_run.h"

namespace corvane {
namespace {

class LongSiteValueTest : public TLoggedInRun<> {
protected:
    void SetUp() override {
        TLoggedInRun<>::SetUp();
        m_fake.AddStation("K1LONG", {{"call", "K1LONG"},
                                     {"fname", "Ann"},
                                     {"name", "Long"},
                                     {"addr1", std::string(250000, 'a')},
                                     {"addr2", std::string(5000, 'b')},
                                     {"grid", "FN42"}});
        // At the limit: the QTH and the address made of it alone are written.
        m_fake.AddStation("K2EDGE", {{"call", "K2EDGE"}, {"addr2", std::string(4096, 'c')}});
        // Under Ask the logged QTH would be asked about: a value too long never is.
        m_u8Input = m_dir.Write("in.adi",
                                "<call:6>K1LONG<qth:4>Town<qso_date:8>20240316<eor>\r\n"
                                "<call:6>K2EDGE<qso_date:8>20240317<eor>\r\n");
    }

    std::string m_u8Input;
};

TEST_F(LongSiteValueTest, IsListedWithoutItsTextAndNeverWritten) {
    CRunOptions options;
    options.m_fill.m_eQTH = EPolicy::kAsk;
    CChangePlan report(false);
    ASSERT_EQ(
        RunAutofillWithReport(options, m_u8Input, m_dir.Path("out.adi"), m_ui, m_profile, report),
        ERunOutcome::kCompleted);
    const std::string u8Out = ReadBytes(m_dir.Path("out.adi"));
    EXPECT_EQ(u8Out.find("aaaa"), std::string::npos);
    EXPECT_NE(u8Out.find("<qth:4>Town"), std::string::npos);
    EXPECT_NE(u8Out.find("<gridsquare:4>FN42"), std::string::npos);
    EXPECT_NE(u8Out.find("<name:8>Ann Long"), std::string::npos);
    EXPECT_NE(u8Out.find("<qth:4096>" + std::string(4096, 'c')), std::string::npos);
    EXPECT_NE(u8Out.find("<address:4096:M>"), std::string::npos);
    const std::string u8Report = FormatReportCsv(report, false);
    EXPECT_EQ(u8Report.find("aaaa"), std::string::npos);
    EXPECT_EQ(u8Report.find(std::string(4097, 'b')), std::string::npos);
    EXPECT_NE(u8Report.find("1,K1LONG,20240316,,address,,,kept: too long,QRZ.com\r\n"),
              std::string::npos)
        << u8Report;
    EXPECT_NE(u8Report.find("1,K1LONG,20240316,,qth,Town,,kept: too long,QRZ.com\r\n"),
              std::string::npos);
    EXPECT_NE(ToUtf8(m_ui.m_vecMessages.back())
                  .find("2 values kept: 2 too long to write (callbook values over 4,096 "
                        "characters)."),
              std::string::npos)
        << ToUtf8(m_ui.m_vecMessages.back());
}

// Accepted in a review, a value too long still writes nothing.
TEST_F(LongSiteValueTest, AcceptedInAReviewItWritesNothing) {
    CChangePlan plan;
    ASSERT_EQ(ReviewLog(CRunOptions{}, m_u8Input, m_ui, m_profile, plan), ERunOutcome::kCompleted);
    bool bFound = false;
    for (SProposedChange& change : plan.GetChanges()) {
        bFound = bFound || change.m_eKind == EChangeKind::kKeptTooLong;
        change.m_eDecision = EDecision::kAccept;
    }
    EXPECT_TRUE(bFound);
    ASSERT_EQ(ApplyPlan(plan, m_u8Input, m_dir.Path("applied.adi"), m_ui), 0);
    const std::string u8Applied = ReadBytes(m_dir.Path("applied.adi"));
    EXPECT_EQ(u8Applied.find("aaaa"), std::string::npos);
    EXPECT_NE(u8Applied.find("<qth:4>Town"), std::string::npos);
}

}  // namespace
}  // namespace corvane
