// Whole runs with a LoTW QSL report: the confirmations fill the QSOs they match ahead of the
// callbook, field by field, under the policies and guards, with their source told.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "adif/text.h"
#include "callbook/settings.h"
#include "run/logged_in_run.h"
#include "run/output_records.h"
#include "run/record_changes.h"
#include "run/run_options.h"

namespace corvane {
namespace {

std::string ReportPath() {
    return (std::filesystem::path(CORVANE_TEST_DATA_DIR) / "lotw" / "report.adi").string();
}

// Record (from 1) -> field -> "source kind value" of every change and kept value told.
class CSourceRecorder : public IRecordChangeObserver {
public:
    void BeginRecord(int64_t nRecord, const CADIFRecord&) override { m_nRecord = nRecord; }
    void SetSource(const std::u16string& strLabel) override { m_strSource = strLabel; }
    void OnFieldChanged(const SFieldChange& change) override {
        m_mapSeen[m_nRecord][ToUtf8(change.m_strField)] = ToUtf8(m_strSource) + " " +
                                                          GetChangeKindName(change.m_eKind) + " " +
                                                          ToUtf8(change.m_strAfter);
    }

    std::map<int64_t, std::map<std::string, std::string>> m_mapSeen;

private:
    int64_t m_nRecord = 0;
    std::u16string m_strSource;
};

// The callbook's K1XMPL lives elsewhere than the confirmations say; W9XMPL's confirmation has
// no grid; VP2VXMP's callbook record names the United States.
const CStation kK1XMPL = {{"call", "K1XMPL"}, {"fname", "Ann"},
                          {"name", "Lee"},    {"addr2", "Boston"},
                          {"state", "MA"},    {"county", "Middlesex"},
                          {"dxcc", "291"},    {"cqzone", "5"},
                          {"ituzone", "8"},   {"grid", "FN42aa"},
                          {"lat", "42.3"},    {"lon", "-71.1"},
                          {"country", "USA"}, {"email", "ann@example.org"}};
const CStation kW9XMPL = {{"call", "W9XMPL"}, {"fname", "Bo"}, {"name", "Ray"},
                          {"dxcc", "291"},    {"state", "IL"}, {"county", "Cook"},
                          {"grid", "EN52wa"}, {"lat", "41.9"}, {"lon", "-87.6"},
                          {"cqzone", "4"},    {"ituzone", "8"}};
const CStation kVP2VXMP = {
    {"call", "VP2VXMP"}, {"fname", "Cy"},  {"name", "Moss"}, {"dxcc", "291"},
    {"state", "FL"},     {"grid", "EL96"}, {"cqzone", "5"},  {"email", "cy@example.org"}};

const char kLog[] =
    "<eoh>\n"
    // 1: K1XMPL, its first confirmation.
    "<call:6>K1XMPL<band:3>20m<mode:3>FT8<qso_date:8>20240115<time_on:4>1201<eor>\n"
    // 2: W9XMPL, confirmed without grid and with an inferred CQ zone; no band, a frequency.
    "<call:6>W9XMPL<freq:5>7.185<mode:3>SSB<qso_date:8>20240117<time_on:4>1829<eor>\n"
    // 3: VP2VXMP, confirmed in another entity than the callbook names.
    "<call:7>VP2VXMP<band:3>15m<mode:4>RTTY<qso_date:8>20240118<time_on:4>2350<eor>\n"
    // 4: K1XMPL on another band: no confirmation, the callbook alone.
    "<call:6>K1XMPL<band:3>80m<mode:2>CW<qso_date:8>20240115<time_on:4>1200<eor>\n";

class LotwRunTest : public TLoggedInRun<> {
protected:
    void SetUp() override {
        TLoggedInRun<>::SetUp();
        m_fake.AddStation("K1XMPL", kK1XMPL);
        m_fake.AddStation("W9XMPL", kW9XMPL);
        m_fake.AddStation("VP2VXMP", kVP2VXMP);
        // The values as the report and the callbook give them, unless a test checks them.
        WriteSetting(m_profile, settings::kCheckValues, 0);
    }

    ERunOutcome Run(const std::string& u8Log, CRunOptions options) {
        options.m_vecLotwReports = {ReportPath()};
        options.m_pChanges = &m_recorder;
        m_ui.m_vecMessages.clear();
        ++m_nRun;
        const ERunOutcome eOutcome =
            RunAutofill(options, m_dir.Write("in.adi", u8Log), Output(), m_ui, m_profile);
        m_vecRecords = std::filesystem::exists(Output()) ? ReadRecordList(ReadBytes(Output()))
                                                         : std::vector<CFields>();
        return eOutcome;
    }

    std::string Output() const { return m_dir.Path("out" + std::to_string(m_nRun) + ".adi"); }
    std::u16string FinalMessage() const {
        return m_ui.m_vecMessages.empty() ? u"" : m_ui.m_vecMessages.back();
    }
    std::string Field(size_t nRecord, const std::string& u8Field) const {
        const CFields& fields = m_vecRecords.at(nRecord - 1);
        const auto it = fields.find(u8Field);
        return it == fields.end() ? "(absent)" : it->second;
    }
    std::string Seen(int64_t nRecord, const std::string& u8Field) {
        return m_recorder.m_mapSeen[nRecord][u8Field];
    }

    CSourceRecorder m_recorder;
    std::vector<CFields> m_vecRecords;
    int m_nRun = 0;
};

TEST_F(LotwRunTest, ConfirmationTakesThePlaceOfTheCallbookFieldByField) {
    ASSERT_EQ(Run(kLog, CRunOptions{}), ERunOutcome::kCompleted);
    ASSERT_EQ(m_vecRecords.size(), 4U);
    struct SCase {
        size_t m_nRecord;
        const char* m_pszField;
        const char* m_pszValue;  // written
        const char* m_pszSeen;   // as the change report tells it; "" not told
    };
    const std::vector<SCase> vecCases = {
        // The confirmation's location, the callbook's operator and postal address.
        {1, "gridsquare", "FN31PR", "LoTW filled FN31PR"},
        {1, "state", "CT", "LoTW filled CT"},
        {1, "cnty", "CT,HARTFORD", "LoTW filled CT,HARTFORD"},
        {1, "cqz", "05", "LoTW filled 05"},
        {1, "dxcc", "291", "LoTW filled 291"},
        {1, "country", "UNITED STATES OF AMERICA", "LoTW filled UNITED STATES OF AMERICA"},
        {1, "lat", "(absent)", ""},
        {1, "lon", "(absent)", ""},
        {1, "name", "Ann Lee", "QRZ.com filled Ann Lee"},
        {1, "email", "ann@example.org", "QRZ.com filled ann@example.org"},
        {1, "qth", "Boston, MA", "QRZ.com filled Boston, MA"},
        {1, "address", "Ann Lee\r\nBoston, MA\r\nUSA",
         "QRZ.com filled Ann Lee\r\nBoston, MA\r\nUSA"},
        // No grid confirmed: the callbook's grid and location; the inferred zone says so.
        {2, "gridsquare", "EN52wa", "QRZ.com filled EN52wa"},
        {2, "lat", "N041 54.000", "QRZ.com filled N041 54.000"},
        {2, "cqz", "04", "LoTW (inferred) filled 04"},
        {2, "state", "IL", "LoTW filled IL"},
        // The callbook names another entity: it lends only the operator's fields.
        {3, "gridsquare", "FK78", "LoTW filled FK78"},
        {3, "iota", "NA-023", "LoTW filled NA-023"},
        {3, "dxcc", "65", "LoTW filled 65"},
        {3, "state", "(absent)", "QRZ.com kept: other entity FL"},
        {3, "email", "cy@example.org", "QRZ.com filled cy@example.org"},
        {3, "address", "(absent)", "QRZ.com kept: other entity Cy Moss, FL"},
        // Unmatched: the callbook alone, as without a report.
        {4, "gridsquare", "FN42aa", "QRZ.com filled FN42aa"},
        {4, "cnty", "MA,Middlesex", "QRZ.com filled MA,Middlesex"},
    };
    for (const SCase& c : vecCases) {
        SCOPED_TRACE(std::to_string(c.m_nRecord) + " " + c.m_pszField);
        EXPECT_EQ(Field(c.m_nRecord, c.m_pszField), c.m_pszValue);
        EXPECT_EQ(Seen(static_cast<int64_t>(c.m_nRecord), c.m_pszField), c.m_pszSeen);
    }
    EXPECT_NE(FinalMessage().find(u"3 records matched a LoTW confirmation (1 confirmation of the "
                                  u"report skipped: no call, band, mode, date or time)."),
              std::u16string::npos)
        << ToUtf8(FinalMessage());
}

TEST_F(LotwRunTest, PoliciesAndGuardsActOnConfirmedValuesAsOnTheCallbooks) {
    // Logged values differ from the confirmation. Confirmed QSOs keep their award fields, but
    // not against the confirmation's own value; the shorter-grid and old-QSO guards still hold.
    const std::string u8Log =
        "<eoh>\n"
        "<call:6>K1XMPL<band:3>20m<mode:3>FT8<qso_date:8>20240115<time_on:4>1200"
        "<qsl_rcvd:1>Y<gridsquare:6>FN42aa<state:2>MA<lat:11>N042 00.000<eor>\n"
        "<call:8>K1XMPL/P<band:3>40m<mode:2>CW<qso_date:8>20240116<time_on:4>0800"
        "<gridsquare:6>FN42ab<eor>\n";
    CRunOptions options;
    options.m_fill.SetEveryPolicy(EPolicy::kYes);
    ASSERT_EQ(Run(u8Log, options), ERunOutcome::kCompleted);
    ASSERT_EQ(m_vecRecords.size(), 2U);
    EXPECT_EQ(Field(1, "gridsquare"), "FN31PR");
    EXPECT_EQ(Seen(1, "gridsquare"), "LoTW yes FN31PR");
    EXPECT_EQ(Field(1, "state"), "CT");
    // The callbook's location lends nothing beside a confirmed grid: the logged lat stays.
    EXPECT_EQ(Field(1, "lat"), "N042 00.000");
    // FN42 is shorter than the logged FN42ab it starts.
    EXPECT_EQ(Field(2, "gridsquare"), "FN42ab");
    EXPECT_EQ(Seen(2, "gridsquare"), "LoTW kept: shorter grid FN42");

    // Policy No fills only what is empty.
    options.m_fill.SetEveryPolicy(EPolicy::kNo);
    ASSERT_EQ(Run(u8Log, options), ERunOutcome::kCompleted);
    EXPECT_EQ(Field(1, "gridsquare"), "FN42aa");
    EXPECT_EQ(Field(1, "cnty"), "CT,HARTFORD");
}

TEST_F(LotwRunTest, ConfirmedValuesGoThroughTheValueChecks) {
    WriteSetting(m_profile, settings::kCheckValues, 1);
    CRunOptions options;
    options.m_fill.m_bCheckValues = true;
    // Logged in the confirmation's entity, but with a zone outside it and no grid.
    const std::string u8Log =
        "<eoh>\n"
        "<call:6>K1XMPL<band:3>20m<mode:3>FT8<qso_date:8>20240115<time_on:4>1200<eor>\n"
        "<call:7>VP2VXMP<band:3>15m<mode:4>RTTY<qso_date:8>20240118<time_on:4>2350<eor>\n"
        // Confirmed with a state and no county: no county is written.
        "<call:8>K1XMPL/P<band:3>40m<mode:2>CW<qso_date:8>20240116<time_on:4>0805<eor>\n";
    ASSERT_EQ(Run(u8Log, options), ERunOutcome::kCompleted);
    ASSERT_EQ(m_vecRecords.size(), 3U);
    // The ADIF forms: the locator's pairs in their case, zones without leading zeros.
    EXPECT_EQ(Field(1, "gridsquare"), "FN31pr");
    EXPECT_EQ(Field(1, "cqz"), "5");
    EXPECT_EQ(Field(1, "ituz"), "8");
    EXPECT_EQ(Field(1, "cnty"), "CT,HARTFORD");
    EXPECT_EQ(Field(1, "country"), "UNITED STATES OF AMERICA");
    EXPECT_EQ(Field(1, "qth"), "Boston, MA");
    // The callbook names the United States, the confirmation the British Virgin Islands: the
    // record is of the confirmation's entity, and the callbook's state is not written.
    EXPECT_EQ(Field(2, "dxcc"), "65");
    // The entity's name as the ADIF list writes it, not the report's spelling.
    EXPECT_EQ(Field(2, "country"), "BRITISH VIRGIN IS.");
    EXPECT_EQ(Field(2, "state"), "(absent)");
    EXPECT_EQ(Field(2, "email"), "cy@example.org");
    EXPECT_EQ(Field(3, "state"), "NH");
    EXPECT_EQ(Field(3, "cnty"), "(absent)");
    // What the confirmations gave is not called a callbook value.
    EXPECT_NE(FinalMessage().find(u" 1 LoTW value not written: not valid."), std::u16string::npos)
        << ToUtf8(FinalMessage());
}

// A confirmation without COUNTRY still settles the entity, and the country written is its
// name: from the confirmation, not from a service no one asked.
TEST_F(LotwRunTest, TheCountryOfTheConfirmationsEntityIsTheConfirmations) {
    WriteSetting(m_profile, settings::kCheckValues, 1);
    CRunOptions options;
    options.m_fill.m_bCheckValues = true;
    options.m_bOffline = true;
    options.m_vecLotwReports = {m_dir.Write(
        "no-country.adi",
        "ARRL Logbook of the World Status Report\n<eoh>\n<CALL:6>K1XMPL<BAND:3>20M<MODE:3>FT8"
        "<QSO_DATE:8>20240115<TIME_ON:4>1200<QSL_RCVD:1>Y<DXCC:3>291<GRIDSQUARE:4>FN31<eor>\n")};
    options.m_pChanges = &m_recorder;
    const std::string u8Log =
        "<eoh>\n<call:6>K1XMPL<band:3>20m<mode:3>FT8<qso_date:8>20240115<time_on:4>1210<eor>\n";
    ASSERT_EQ(RunAutofill(options, m_dir.Write("in.adi", u8Log), Output(), m_ui, m_profile),
              ERunOutcome::kCompleted)
        << ToUtf8(FinalMessage());
    EXPECT_EQ(m_recorder.m_mapSeen[1]["dxcc"], "LoTW filled 291");
    EXPECT_EQ(m_recorder.m_mapSeen[1]["country"], "LoTW filled UNITED STATES OF AMERICA");
}

TEST_F(LotwRunTest, RecordsTheConfirmationFillsWholeSendNoLookup) {
    // Every operator field held and every location part confirmed: no request for K1XMPL.
    const std::string u8Log =
        "<eoh>\n"
        "<call:6>K1XMPL<band:3>20m<mode:3>FT8<qso_date:8>20240115<time_on:4>1200"
        "<name:3>Ann<address:3>Box<qsl_via:4>LoTW<email:5>a@b.c<web:5>b.org<qth:6>Boston<eor>\n"
        "<call:6>W9XMPL<band:3>40m<mode:3>SSB<qso_date:8>20240117<time_on:4>1830<eor>\n";
    ASSERT_EQ(Run(u8Log, CRunOptions{}), ERunOutcome::kCompleted);
    EXPECT_EQ(Field(1, "gridsquare"), "FN31PR");
    std::vector<std::string> vecLookedUp;
    for (const SFakeRequest& request : m_fake.GetRequests()) {
        if (request.m_eKind == EFakeRequestKind::kLookup)
            vecLookedUp.push_back(request.m_u8RawQuery);
    }
    ASSERT_EQ(vecLookedUp.size(), 1U);
    EXPECT_NE(vecLookedUp[0].find("W9XMPL"), std::string::npos);
}

TEST_F(LotwRunTest, OfflineOrWithoutLoginTheConfirmationsFillAlone) {
    const std::string u8Log =
        "<eoh>\n"
        "<call:6>K1XMPL<band:3>20m<mode:3>FT8<qso_date:8>20240115<time_on:4>1200<eor>\n"
        "<call:7>VP2VXMP<band:3>15m<mode:4>RTTY<qso_date:8>20240118<time_on:4>2350<eor>\n";
    struct SCase {
        const char* m_pszName;
        bool m_bOffline;
    };
    for (const SCase& c : {SCase{"offline", true}, SCase{"no login stored", false}}) {
        SCOPED_TRACE(c.m_pszName);
        if (!c.m_bOffline)
            WriteSetting(m_profile, settings::kCall, u"");
        m_fake.ClearRequests();
        CRunOptions options;
        options.m_bOffline = c.m_bOffline;
        ASSERT_EQ(Run(u8Log, options), ERunOutcome::kCompleted) << ToUtf8(FinalMessage());
        EXPECT_EQ(m_fake.GetRequestCount(), 0U);
        EXPECT_EQ(Field(1, "gridsquare"), "FN31PR");
        EXPECT_EQ(Field(1, "name"), "(absent)");
        EXPECT_EQ(Field(1, "address"), "(absent)");
        EXPECT_EQ(Field(2, "iota"), "NA-023");
        EXPECT_NE(FinalMessage().find(u"2 records matched a LoTW confirmation"),
                  std::u16string::npos);
    }
    // Without login, a record no confirmation matches is copied as read, and nothing failed.
    const std::string u8Unmatched =
        "<eoh>\n<call:6>K1XMPL<band:3>80m<mode:2>CW<qso_date:8>20240115<time_on:4>1200<eor>\n";
    ASSERT_EQ(Run(u8Unmatched, CRunOptions{}), ERunOutcome::kCompleted);
    EXPECT_EQ(m_vecRecords.at(0).size(), 5U);
    EXPECT_NE(FinalMessage().find(u"No callbook login"), std::u16string::npos);
}

TEST_F(LotwRunTest, ABadReportStopsTheRunBeforeItStarts) {
    CRunOptions options;
    options.m_vecLotwReports = {ReportPath(), m_dir.Path("missing.adi")};
    options.m_pChanges = &m_recorder;
    EXPECT_EQ(RunAutofill(options, m_dir.Write("in.adi", kLog), Output(), m_ui, m_profile),
              ERunOutcome::kFailed);
    EXPECT_FALSE(std::filesystem::exists(Output()));
    EXPECT_EQ(m_fake.GetRequestCount(), 0U);
    const std::string u8Messages = [&] {
        std::string u8All;
        for (const std::u16string& strMessage : m_ui.m_vecMessages)
            u8All += ToUtf8(strMessage) + "\n";
        return u8All;
    }();
    EXPECT_NE(u8Messages.find("The LoTW report " + m_dir.Path("missing.adi") + " cannot be read"),
              std::string::npos)
        << u8Messages;
}

// A file name may hold a comma; the option and the setting still take lists. A path that
// names no file stays as given, for the run to name it.
TEST_F(LotwRunTest, AReportListKeepsAFileNameThatHoldsAComma) {
    const std::string u8Comma = m_dir.Write("lotw,2024.adi", "");
    const std::string u8Plain = m_dir.Write("lotw.adi", "");
    const std::string u8Missing = m_dir.Path("missing.adi");
    struct SCase {
        const char* m_pszName;
        std::vector<std::string> m_vecOption;  // empty: the setting below
        std::string m_u8Setting;
        std::vector<std::string> m_vecPaths;
    };
    const std::vector<SCase> vecCases = {
        {"one name with a comma", {u8Comma}, "", {u8Comma}},
        {"a list with such a name",
         {u8Plain + ", " + u8Comma + "," + u8Plain},
         "",
         {u8Plain, u8Comma, u8Plain}},
        {"the option repeated", {u8Comma, u8Plain}, "", {u8Comma, u8Plain}},
        {"a missing file among them", {u8Missing + "," + u8Comma}, "", {u8Missing, u8Comma}},
        {"the setting", {}, " " + u8Comma + " , , " + u8Plain + " ", {u8Comma, u8Plain}},
    };
    for (const SCase& test : vecCases) {
        SCOPED_TRACE(test.m_pszName);
        WriteSetting(m_profile, settings::kLotwReport, FromUtf8(test.m_u8Setting));
        CRunOptions options;
        options.m_vecLotwReports = test.m_vecOption;
        EXPECT_EQ(GetLotwReportPaths(options, m_profile), test.m_vecPaths);
    }
}

}  // namespace
}  // namespace corvane
