// Reading LoTW QSL reports and matching a log's QSOs against their confirmations.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "adif/text.h"
#include "run/lotw_report.h"
#include "support/fixture_corpus.h"
#include "support/temp_dir.h"

namespace corvane {
namespace {

// The fixture and both LotwReportFiles tests read this one report. Its records fix the counts of 5
// and 1 and the grids expected below, so a change to one of them has to be carried into those
// expectations.
std::string ReportPath() {
    return (std::filesystem::path(CORVANE_TEST_DATA_DIR) / "lotw" / "report.adi").string();
}

// A record of the fields given as name, value pairs (names lower case, as the reader keeps them).
CADIFRecord MakeRecord(const std::vector<std::pair<std::u16string, std::u16string>>& vecFields) {
    CADIFRecord record;
    for (const auto& [strName, strValue] : vecFields)
        record.SetField(strName, u"", strValue);
    return record;
}

// The grid of the confirmation matched, "-" for none, "(none)" for one without a grid.
std::string MatchedGrid(const CLotwReport& report, const CADIFRecord& record) {
    // Match answers with a pointer into the report, or null when no confirmation fits, so null has
    // to be tested before any part is read.
    const SConfirmation* pConfirmation = report.Match(record);
    if (pConfirmation == nullptr)
        return "-";
    // Bound by reference, so the grid is read in place in the confirmation the report returned.
    const std::u16string& strGrid = pConfirmation->m_astrValue[SConfirmation::kGrid];
    // A match without a grid gets its own text. If it came back as "-" or as an empty string, a
    // table row could not tell a matched confirmation with no grid from no match at all.
    return strGrid.empty() ? "(none)" : ToUtf8(strGrid);
}

// Gives each test a report that has already read the small sample file. GoogleTest builds a new
// fixture object for every TEST_F, so nothing one test does to the report reaches the next.
class CLotwReportTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::u16string strError;
        // Read returns 0 on success and fills strError when it refuses a file. A fatal failure in
        // SetUp keeps the test body from running, so no test goes on to match against a report
        // that was not read.
        ASSERT_EQ(m_report.Read({ReportPath()}, CCodePage::GetDefault(), strError), 0)
            << ToUtf8(strError);
    }

    CLotwReport m_report;
};

TEST_F(CLotwReportTest, KeepsConfirmationsWithTheirLocationAndCountsThoseSkipped) {
    // Five confirmations; one without a start time skipped; the QSL_RCVD N record and LoTW's
    // end-of-file marker are no confirmations.
    EXPECT_EQ(m_report.GetCount(), 5);
    // Only the record without a start time counts as skipped. The QSL_RCVD N record and the
    // end-of-file marker raise neither this number nor the one above.
    EXPECT_EQ(m_report.GetSkipped(), 1);

    const SConfirmation* pK1 = m_report.Match(MakeRecord({{u"call", u"K1XMPL"},
                                                          {u"band", u"20m"},
                                                          {u"mode", u"FT8"},
                                                          {u"qso_date", u"20240115"},
                                                          {u"time_on", u"1200"}}));
    // Fatal, because the loop below reads through the pointer.
    ASSERT_NE(pK1, nullptr);
    // One entry per part, in the index order of SConfirmation. The loop runs to kParts and indexes
    // this list, so a part added there needs its value here at the same position. The county
    // carries its state in front, and the last part is expected empty.
    const std::vector<std::string> vecExpected = {
        "291", "UNITED STATES OF AMERICA", "FN31PR", "CT", "CT,HARTFORD", "05", "08", ""};
    for (size_t i = 0; i < SConfirmation::kParts; ++i) {
        SCOPED_TRACE(ToUtf8(SConfirmation::GetField(i)));
        // The comments after "//" are no part of a value.
        EXPECT_EQ(ToUtf8(pK1->m_astrValue[i]), vecExpected[i]);
        // Holds for the empty last part as well: a missing value is not an inferred one.
        EXPECT_FALSE(pK1->IsInferred(i));
    }

    // An invalid grid is not taken; a zone inferred by LoTW is, and says so; the invalid zone
    // it replaced is not.
    const SConfirmation* pW9 = m_report.Match(MakeRecord({{u"call", u"W9XMPL"},
                                                          {u"band", u"40m"},
                                                          {u"mode", u"SSB"},
                                                          {u"qso_date", u"20240117"},
                                                          {u"time_on", u"183000"}}));
    ASSERT_NE(pW9, nullptr);
    // The record still matches although its grid was refused; a bad value costs only that part,
    // not the whole confirmation.
    EXPECT_FALSE(pW9->Has(SConfirmation::kGrid));
    // Compared as text, so the leading zero has to survive.
    EXPECT_EQ(ToUtf8(pW9->m_astrValue[SConfirmation::kCQZone]), "04");
    EXPECT_TRUE(pW9->IsInferred(SConfirmation::kCQZone));
    // Building a std::u16string makes this a comparison of characters, not of addresses.
    EXPECT_EQ(std::u16string(pW9->GetLabel(SConfirmation::kCQZone)), kLotwInferredLabel);
    // The state of the same confirmation keeps the plain label, so inference is tracked for each
    // part and not for the confirmation as a whole.
    EXPECT_EQ(std::u16string(pW9->GetLabel(SConfirmation::kState)), kLotwLabel);
}

// Runs a table of QSOs against one report, each row changing a detail of a QSO that matches. The
// window is 30 minutes to either side, ends included: 11:30:00 still reaches 12:00, while 11:29:59
// is 30 minutes and a second away and does not. Where both K1XMPL confirmations are in reach the
// closer start wins: 12:12 is 12 minutes from 12:00 and 13 from 12:25, and at 12:13 this is
// reversed.
TEST_F(CLotwReportTest, MatchesByCallBandModeAndNearestStartTime) {
    struct SCase {
        const char* m_pszName;
        std::vector<std::pair<std::u16string, std::u16string>> m_vecFields;
        const char* m_pszGrid;  // of the confirmation matched; "-" none
    };
    // K1XMPL has confirmations at 12:00 (FN31PR) and 12:25 (FN31QQ) on 20m FT8.
    auto k1 = [](std::u16string strTime, std::u16string strDate = u"20240115") {
        // The time goes into the record unchecked, so rows can pass four digits, six digits or a
        // malformed value such as "12:00" straight to Match.
        return std::vector<std::pair<std::u16string, std::u16string>>{{u"call", u"K1XMPL"},
                                                                      {u"band", u"20m"},
                                                                      {u"mode", u"FT8"},
                                                                      {u"qso_date", strDate},
                                                                      {u"time_on", strTime}};
    };
    // Takes the fields by value and changes its own copy. A field already present is overwritten
    // in place, so "band" 40m replaces 20m instead of standing beside it; a name not found is
    // appended, as "freq" is once the band has been removed.
    auto with = [](std::vector<std::pair<std::u16string, std::u16string>> vecFields,
                   const std::u16string& strName, const std::u16string& strValue) {
        for (auto& field : vecFields) {
            if (field.first == strName) {
                field.second = strValue;
                return vecFields;
            }
        }
        vecFields.emplace_back(strName, strValue);
        return vecFields;
    };
    // Removes every field of that name from its own copy, leaving the record without the field
    // rather than with an empty value.
    auto without = [](std::vector<std::pair<std::u16string, std::u16string>> vecFields,
                      const std::u16string& strName) {
        std::erase_if(vecFields, [&](const auto& field) { return field.first == strName; });
        return vecFields;
    };
    // Modes are compared by group, not by name: MFSK finds the FT8 confirmation and AM the SSB
    // one, while CW against FT8 and RTTY against SSB find nothing. The frequency stands in for a
    // missing band, so 14.074 falls in 20m and matches while 7.074 does not. Date and time count
    // together, so 00:15 reaches back to 23:45 of the day before.
    const std::vector<SCase> vecCases = {
        {"same start", k1(u"120000"), "FN31PR"},
        {"four-digit time", k1(u"1200"), "FN31PR"},
        {"30 minutes before the first", k1(u"113000"), "FN31PR"},
        {"30 minutes and a second before", k1(u"112959"), "-"},
        {"30 minutes after the second", k1(u"125500"), "FN31QQ"},
        {"30 minutes and a second after", k1(u"125501"), "-"},
        {"nearer the first", k1(u"121200"), "FN31PR"},
        {"nearer the second", k1(u"121300"), "FN31QQ"},
        {"another day", k1(u"120000", u"20240116"), "-"},
        {"call in lower case with blanks", with(k1(u"1200"), u"call", u" k1xmpl "), "FN31PR"},
        {"band in upper case", with(k1(u"1200"), u"band", u"20M"), "FN31PR"},
        {"another band", with(k1(u"1200"), u"band", u"40m"), "-"},
        {"band from the frequency", with(without(k1(u"1200"), u"band"), u"freq", u"14.074"),
         "FN31PR"},
        {"frequency in another band", with(without(k1(u"1200"), u"band"), u"freq", u"7.074"), "-"},
        {"neither band nor frequency", without(k1(u"1200"), u"band"), "-"},
        {"mode in lower case", with(k1(u"1200"), u"mode", u"ft8"), "FN31PR"},
        {"another data mode", with(k1(u"1200"), u"mode", u"MFSK"), "FN31PR"},
        {"CW against data", with(k1(u"1200"), u"mode", u"CW"), "-"},
        {"no mode", without(k1(u"1200"), u"mode"), "-"},
        {"no call", without(k1(u"1200"), u"call"), "-"},
        {"no date", without(k1(u"1200"), u"qso_date"), "-"},
        {"no time", without(k1(u"1200"), u"time_on"), "-"},
        {"malformed time", k1(u"12:00"), "-"},
        // The whole call counts, portable parts included.
        {"home call of a portable confirmation",
         {{u"call", u"K1XMPL"},
          {u"band", u"40m"},
          {u"mode", u"CW"},
          {u"qso_date", u"20240116"},
          {u"time_on", u"0800"}},
         "-"},
        {"portable call",
         {{u"call", u"k1xmpl/p"},
          {u"band", u"40m"},
          {u"mode", u"CW"},
          {u"qso_date", u"20240116"},
          {u"time_on", u"0810"}},
         "FN42"},
        // Confirmed without a band (from its frequency) and in the phone group.
        {"phone mode against SSB",
         {{u"call", u"W9XMPL"},
          {u"freq", u"7.1800"},
          {u"mode", u"AM"},
          {u"qso_date", u"20240117"},
          {u"time_on", u"1830"}},
         "(none)"},
        {"data mode against phone",
         {{u"call", u"W9XMPL"},
          {u"band", u"40m"},
          {u"mode", u"RTTY"},
          {u"qso_date", u"20240117"},
          {u"time_on", u"1830"}},
         "-"},
        // Across midnight.
        {"next day within the window",
         {{u"call", u"VP2VXMP"},
          {u"band", u"15m"},
          {u"mode", u"PSK31"},
          {u"qso_date", u"20240119"},
          {u"time_on", u"0015"}},
         "FK78"},
        {"not a confirmation",
         {{u"call", u"N0NOTQ"},
          {u"band", u"20m"},
          {u"mode", u"CW"},
          {u"qso_date", u"20240119"},
          {u"time_on", u"1000"}},
         "-"},
    };
    for (const SCase& c : vecCases) {
        SCOPED_TRACE(c.m_pszName);
        // A non-fatal check, so one failing row does not hide the rows after it; the trace above
        // names the row.
        EXPECT_EQ(MatchedGrid(m_report, MakeRecord(c.m_vecFields)), c.m_pszGrid);
    }
}

TEST(LotwReportFiles, SeveralFilesAddUp) {
    CTempDir dir;
    // The added record has upper-case field names, the band as 80M and a lower-case "y" in
    // QSL_RCVD, and it still has to count as a confirmation and match a QSO on 80m.
    const std::string u8Second = dir.Write(
        "second.adi",
        "ARRL Logbook of the World Status "
        "Report\n<eoh>\n<CALL:5>G0XYZ<BAND:3>80M<MODE:2>CW<QSO_DATE:8>20240201<TIME_ON:4>2000"
        "<QSL_RCVD:1>y<DXCC:3>223<GRIDSQUARE:4>IO91<eor>\n");
    CLotwReport report;
    std::u16string strError;
    ASSERT_EQ(report.Read({ReportPath(), u8Second}, CCodePage::GetDefault(), strError), 0);
    // The five confirmations of the sample report plus the one written above: a second file adds
    // to the first and does not replace it.
    EXPECT_EQ(report.GetCount(), 6);
    // The QSO starts at 20:05, five minutes after the confirmation's 20:00, well inside the
    // window.
    EXPECT_EQ(MatchedGrid(report, MakeRecord({{u"call", u"G0XYZ"},
                                              {u"band", u"80m"},
                                              {u"mode", u"CW"},
                                              {u"qso_date", u"20240201"},
                                              {u"time_on", u"2005"}})),
              "IO91");
}

// Puts each unusable file second, after a good report, so one bad file has to fail the whole call,
// and the message has to name that file and not the first.
TEST(LotwReportFiles, RefusesAFileThatCannotServeNamingIt) {
    CTempDir dir;
    struct SCase {
        const char* m_pszName;
        std::string m_u8Path;
        // Only a part of the message, looked up by substring, so a row can leave open what varies,
        // such as the byte position in the damaged file.
        const char* m_pszReason;
    };
    // The rows also fix which reason is given when several could apply. The plain text file has
    // the LoTW title but no ADIF field, so the title alone is not enough. The damaged file has no
    // title either, yet its unreadable tail is what gets reported, so a reading error comes before
    // the header check.
    const std::vector<SCase> vecCases = {
        {"missing", dir.Path("missing.adi"), "cannot be read: No such file or directory"},
        {"a folder", dir.GetPath(), "cannot be read"},
        {"plain text", dir.Write("notes.txt", "ARRL Logbook of the World Status Report\n"),
         "is not an ADIF file"},
        {"no confirmation",
         dir.Write("unconfirmed.adi",
                   "ARRL Logbook of the World Status Report\n<eoh><CALL:5>G0XYZ<BAND:3>80M"
                   "<MODE:2>CW<QSO_DATE:8>20240201<TIME_ON:4>2000<QSL_RCVD:1>N<eor>"),
         "holds no confirmation: none of its 1 record has QSL_RCVD Y."},
        // Another program's log has QSL_RCVD Y too, but it is no confirmation of the other
        // station's.
        {"another program's log",
         dir.Write("logger.adi",
                   "Exported by a logger\n<PROGRAMID:6>Logger<eoh><CALL:5>G0XYZ<BAND:3>80M"
                   "<MODE:2>CW<QSO_DATE:8>20240201<TIME_ON:4>2000<QSL_RCVD:1>Y<eor>"),
         "is not a LoTW QSL report: its header does not start with \"ARRL Logbook of the World "
         "Status Report\"."},
        // A download of a query that found no QSL: its end-of-file marker is no QSO.
        {"a download without QSOs",
         dir.Write("empty-query.adi",
                   "ARRL Logbook of the World Status Report\n<APP_LoTW_NUMREC:1>0\n<eoh>\n"
                   "<APP_LoTW_EOF>\n"),
         "holds no confirmation: it has no QSO record."},
        {"text that is no field",
         dir.Write("damaged.adi",
                   "<eoh><CALL:5>G0XYZ<BAND:3>80M<MODE:2>CW<QSO_DATE:8>20240201"
                   "<TIME_ON:4>2000<QSL_RCVD:1>Y<eor>\n<qso_da"),
         "cannot be read past byte"},
    };
    for (const SCase& c : vecCases) {
        SCOPED_TRACE(c.m_pszName);
        // A new report and error text for each row, so no message or confirmation is left over
        // from the row before.
        CLotwReport report;
        std::u16string strError;
        EXPECT_EQ(report.Read({ReportPath(), c.m_u8Path}, CCodePage::GetDefault(), strError), -1);
        const std::string u8Error = ToUtf8(strError);
        EXPECT_NE(u8Error.find("The LoTW report " + c.m_u8Path), std::string::npos) << u8Error;
        EXPECT_NE(u8Error.find(c.m_pszReason), std::string::npos) << u8Error;
    }
}

// The real downloads: every QSL_RCVD Y record is a confirmation, the comments stay out of the
// values, CR LF and the end-of-file marker are read through.
TEST(LotwReportCorpus, ReadsRealDownloads) {
    const std::filesystem::path dir = GetCorpusDirOrSkip("adif");
    // A skip raised inside a called function returns only from that function, so the test has to
    // leave by itself when it gets no folder.
    if (dir.empty())
        return;
    CLotwReport report;
    std::u16string strError;
    ASSERT_EQ(report.Read({(dir / "lotw_report_K9CTS.adi").string(),
                           (dir / "lotw_report_KI2D_crlf.adi").string()},
                          CCodePage::GetDefault(), strError),
              0)
        << ToUtf8(strError);
    // The total over both files, read in a single call.
    EXPECT_EQ(report.GetCount(), 451);
    EXPECT_EQ(report.GetSkipped(), 0);
    // The QSO gives no band, so the match depends on deriving it from 14.061.
    const SConfirmation* pN5 = report.Match(MakeRecord({{u"call", u"N5ILQ"},
                                                        {u"freq", u"14.061"},
                                                        {u"mode", u"CW"},
                                                        {u"qso_date", u"20220602"},
                                                        {u"time_on", u"1821"}}));
    ASSERT_NE(pN5, nullptr);
    EXPECT_EQ(ToUtf8(pN5->m_astrValue[SConfirmation::kGrid]), "EM15");
    EXPECT_EQ(ToUtf8(pN5->m_astrValue[SConfirmation::kState]), "OK");
    EXPECT_EQ(ToUtf8(pN5->m_astrValue[SConfirmation::kCounty]), "OK,OKLAHOMA");
    const SConfirmation* pF5 = report.Match(MakeRecord({{u"call", u"F5LOW"},
                                                        {u"band", u"40m"},
                                                        {u"mode", u"FT8"},
                                                        {u"qso_date", u"20210617"},
                                                        {u"time_on", u"0457"}}));
    ASSERT_NE(pF5, nullptr);
    EXPECT_EQ(ToUtf8(pF5->m_astrValue[SConfirmation::kDXCC]), "227");
    // This confirmation has a DXCC entity but no grid, and it must still match with the grid left
    // unset.
    EXPECT_FALSE(pF5->Has(SConfirmation::kGrid));
}

}  // namespace
}  // namespace corvane
