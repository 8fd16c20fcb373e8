// Whole runs whose guards keep logged values: what they write, what they report as kept, what
// they ask and what the final message says.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "adif/text.h"
#include "callbook/credentials.h"
#include "callbook/settings.h"
#include "run/logged_in_run.h"
#include "run/output_records.h"
#include "run/record_changes.h"

namespace corvane {
namespace {

// 2024-06-15 12:00 UTC: the same day in every time zone within twelve hours of UTC.
constexpr int64_t kRunTime = 1718452800;

// A change or a kept value as the run reported it.
struct SSeen {
    int64_t m_nRecord;
    std::string m_u8Field;
    std::string m_u8Before;
    std::string m_u8After;
    std::string m_u8Kind;
};

class CChangeRecorder : public IRecordChangeObserver {
public:
    void BeginRecord(int64_t nRecord, const CADIFRecord&) override { m_nRecord = nRecord; }
    void SetSource(const std::u16string&) override {}
    void OnFieldChanged(const SFieldChange& change) override {
        m_vecSeen.push_back(SSeen{m_nRecord, ToUtf8(change.m_strField), ToUtf8(change.m_strBefore),
                                  ToUtf8(change.m_strAfter), GetChangeKindName(change.m_eKind)});
    }

    std::vector<SSeen> m_vecSeen;

private:
    int64_t m_nRecord = 0;
};

// Field -> "kind: value after" of what the run reported for one record (from 1).
using CReported = std::map<std::string, std::string>;

struct SResult {
    std::vector<CFields> m_vecRecords;
    std::vector<SSeen> m_vecSeen;

    CReported Reported(int64_t nRecord) const {
        CReported reported;
        for (const SSeen& seen : m_vecSeen) {
            if (seen.m_nRecord == nRecord)
                reported[seen.m_u8Field] = seen.m_u8Kind + " " + seen.m_u8After;
        }
        return reported;
    }
    // Only the values kept.
    CReported Kept(int64_t nRecord) const {
        CReported kept;
        for (const auto& [u8Field, u8Seen] : Reported(nRecord)) {
            if (u8Seen.rfind("kept: ", 0) == 0)
                kept[u8Field] = u8Seen;
        }
        return kept;
    }
};

// A QRZ.com primary (m_fake) and a HamQTH service (m_hamqth), which is the fallback where a
// test stores it.
class GuardRunTest : public TLoggedInRun<> {
protected:
    void SetUp() override {
        TLoggedInRun<>::SetUp();
        ASSERT_EQ(m_hamqth.Start(), 0);
        m_hamqth.AddAccount("N0USER-H", "hsecret");
        WriteSetting(m_profile, settings::kServiceHamQTH, FromUtf8(m_hamqth.GetBaseAddress()));
    }

    void SetFallback() {
        StoreCredentials(m_profile, {u"HamQTH", u"N0USER-H", u"hsecret"}, ECallbookRole::kFallback);
    }

    CRunOptions Options(EPolicy ePolicy) const {
        CRunOptions options;
        options.m_fill.SetEveryPolicy(ePolicy);
        options.m_fnNow = [] { return kRunTime; };
        return options;
    }

    SResult Run(const std::string& u8Records, CRunOptions options) {
        CChangeRecorder recorder;
        options.m_pChanges = &recorder;
        const std::string u8Output = m_dir.Path("out" + std::to_string(++m_nRun) + ".adi");
        m_ui.m_vecMessages.clear();
        m_ui.m_vecReplacementFields.clear();
        EXPECT_EQ(RunAutofill(options, m_dir.Write("in.adi", u8Records), u8Output, m_ui, m_profile),
                  ERunOutcome::kCompleted);
        return SResult{ReadRecordList(ReadBytes(u8Output)), recorder.m_vecSeen};
    }

    // The run's final message line.
    std::u16string FinalMessage() const {
        return m_ui.m_vecMessages.empty() ? u"" : m_ui.m_vecMessages.back();
    }

    CFakeCallbook m_hamqth;
    int m_nRun = 0;
};

const CStation kK1CF = {{"call", "K1CF"},
                        {"fname", "Carl"},
                        {"name", "Field"},
                        {"addr2", "Hartford"},
                        {"state", "CT"},
                        {"county", "Hartford"},
                        {"dxcc", "291"},
                        {"cqzone", "5"},
                        {"ituzone", "8"},
                        {"grid", "FN31pr"},
                        {"lat", "41.5"},
                        {"lon", "-72.5"},
                        {"country", "United States"}};

// The award fields of the K1CF records below as logged, and as the site gives them.
const CFields kLoggedAward = {
    {"state", "MA"},    {"gridsquare", "FN42aa"}, {"dxcc", "110"},       {"cqz", "4"},
    {"cnty", "MA,Foo"}, {"lat", "N042 00.000"},   {"lon", "W071 00.000"}};
const CFields kSiteAward = {{"state", "CT"},       {"gridsquare", "FN31pr"}, {"dxcc", "291"},
                            {"cqz", "5"},          {"cnty", "CT,Hartford"},  {"lat", "N041 30.000"},
                            {"lon", "W072 30.000"}};
const char kK1CFLogged[] =
    "<call:4>K1CF<qso_date:8>20240101<state:2>MA<gridsquare:6>FN42aa<dxcc:3>110<cqz:1>4"
    "<cnty:6>MA,Foo<lat:11>N042 00.000<lon:11>W071 00.000<name:3>Bob";

// Whether the record holds each field with the value given ("(absent)": no such field).
void ExpectFields(const CFields& record, const CFields& expected) {
    for (const auto& [u8Field, u8Value] : expected)
        EXPECT_EQ(record.count(u8Field) ? record.at(u8Field) : "(absent)", u8Value) << u8Field;
}

// A QSO is confirmed by any QSL received field holding Y or V, in any letter case and with
// blanks around, or by awards granted; under Yes its award fields then stay and are reported
// as kept, while the rest of the record follows the policies.
TEST_F(GuardRunTest, ConfirmedQsosKeepTheirAwardFields) {
    m_fake.AddStation("K1CF", kK1CF);
    const struct {
        const char* m_pszMark;
        bool m_bConfirmed;
    } kCases[] = {
        {"<qsl_rcvd:1>Y", true},
        {"<qsl_rcvd:1>V", true},
        {"<lotw_qsl_rcvd:1>y", true},
        {"<eqsl_qsl_rcvd:3> V ", true},
        {"<dcl_qsl_rcvd:1>Y", true},
        {"<credit_granted:8>DXCC,WAS", true},
        {"<qsl_rcvd:1>N", false},
        {"<lotw_qsl_rcvd:1>R", false},
        {"<credit_granted:2>  ", false},
        {"<qsl_sent:1>Y", false},
        {"", false},
    };
    std::string u8Log;
    for (const auto& c : kCases)
        u8Log += kK1CFLogged + std::string(c.m_pszMark) + "<eor>\r\n";
    const SResult result = Run(u8Log, Options(EPolicy::kYes));
    ASSERT_EQ(result.m_vecRecords.size(), std::size(kCases));
    CReported keptConfirmed;
    for (const auto& [u8Field, u8Value] : kSiteAward)
        keptConfirmed[u8Field] = "kept: confirmed " + u8Value;
    for (size_t i = 0; i < std::size(kCases); ++i) {
        const auto& c = kCases[i];
        SCOPED_TRACE(c.m_pszMark);
        const CFields& record = result.m_vecRecords[i];
        ExpectFields(record, c.m_bConfirmed ? kLoggedAward : kSiteAward);
        EXPECT_EQ(result.Kept(static_cast<int64_t>(i + 1)),
                  c.m_bConfirmed ? keptConfirmed : CReported{});
        // Not an award field: replaced in every record. An absent award field is filled.
        EXPECT_EQ(record.at("name"), "Carl Field");
        EXPECT_EQ(record.at("country"), "United States");
        EXPECT_EQ(record.at("ituz"), "8");
    }
    EXPECT_EQ(FinalMessage(),
              u"1 looked up, 0 not found. 42 values kept: 42 in confirmed QSOs. QRZ.com lookups "
              u"today: 1");

    // Off by the option or by the setting: confirmed QSOs are replaced as any other.
    CRunOptions off = Options(EPolicy::kYes);
    off.m_nProtectConfirmed = 0;
    const std::string u8Confirmed = kK1CFLogged + std::string("<qsl_rcvd:1>Y<eor>");
    ExpectFields(Run(u8Confirmed, off).m_vecRecords.at(0), kSiteAward);
    WriteSetting(m_profile, settings::kProtectConfirmed, 0);
    ExpectFields(Run(u8Confirmed, Options(EPolicy::kYes)).m_vecRecords.at(0), kSiteAward);
}

// In a confirmed QSO, Ask asks nothing about an award field; an empty, zero or absent award
// field is still filled and a 4-character locator still lengthened.
TEST_F(GuardRunTest, ConfirmedQsosStillFillAndRefineWithoutAQuestion) {
    m_fake.AddStation("K1CF", kK1CF);
    m_ui.m_queReplacement.assign(10, IReplacementUi::kReplace);
    const SResult result =
        Run("<call:4>K1CF<lotw_qsl_rcvd:1>Y<state:0><gridsquare:4>FN31<lat:11>S000 00.000"
            "<dxcc:3>110<name:3>Bob<eor>",
            Options(EPolicy::kAsk));
    EXPECT_EQ(m_ui.m_vecReplacementFields, std::vector<std::u16string>{u"name"});
    ExpectFields(result.m_vecRecords.at(0), {{"state", "CT"},
                                             {"gridsquare", "FN31pr"},
                                             {"lat", "N041 30.000"},
                                             {"dxcc", "110"},
                                             {"name", "Carl Field"}});
    const CReported reported = result.Reported(1);
    EXPECT_EQ(reported.at("gridsquare"), "refined FN31pr");
    EXPECT_EQ(reported.at("state"), "filled CT");
    EXPECT_EQ(reported.at("lat"), "filled N041 30.000");
    EXPECT_EQ(reported.at("dxcc"), "kept: confirmed 291");
    EXPECT_EQ(reported.at("name"), "ask Carl Field");
}

// A QRZ.com answer whose geoloc says its location is the centre of the DXCC entity or of the
// state lends no grid, latitude or longitude, to an empty field or a logged one; every other
// geoloc, and an answer without one, is used as before.
TEST_F(GuardRunTest, CentreOfAreaLocationsAreNotUsed) {
    const struct {
        const char* m_pszGeoloc;  // null: no geoloc element
        bool m_bCentre;
    } kCases[] = {
        {"user", false},  {"geocode", false}, {"grid", false}, {"zip", false}, {"none", false},
        {nullptr, false}, {"dxcc", true},     {"state", true}, {"DXCC", true}, {" State ", true},
    };
    std::string u8Log;
    for (size_t i = 0; i < std::size(kCases); ++i) {
        const std::string u8Call = "K2G" + std::to_string(i);
        CStation station = {{"call", u8Call}, {"grid", "EM10ab"}, {"lat", "30.5"},
                            {"lon", "-97.5"}, {"fname", "Geo"},   {"state", "TX"}};
        if (kCases[i].m_pszGeoloc != nullptr)
            station["geoloc"] = kCases[i].m_pszGeoloc;
        m_fake.AddStation(u8Call, station);
        // Once without a location, once with another one.
        u8Log += "<call:4>" + u8Call + "<eor>\r\n";
        u8Log += "<call:4>" + u8Call + "<gridsquare:6>DM79aa<eor>\r\n";
    }
    const SResult result = Run(u8Log, Options(EPolicy::kYes));
    ASSERT_EQ(result.m_vecRecords.size(), 2 * std::size(kCases));
    for (size_t i = 0; i < std::size(kCases); ++i) {
        SCOPED_TRACE(kCases[i].m_pszGeoloc ? kCases[i].m_pszGeoloc : "(none)");
        const CFields& empty = result.m_vecRecords[2 * i];
        const CFields& logged = result.m_vecRecords[2 * i + 1];
        // The other elements are used as before.
        EXPECT_EQ(empty.at("state"), "TX");
        EXPECT_EQ(empty.at("name"), "Geo");
        if (kCases[i].m_bCentre) {
            EXPECT_EQ(empty.count("gridsquare") + empty.count("lat") + empty.count("lon"), 0u);
            EXPECT_EQ(logged.at("gridsquare"), "DM79aa");
            EXPECT_EQ(result.Kept(static_cast<int64_t>(2 * i + 1)),
                      (CReported{{"gridsquare", "kept: centre of area EM10ab"},
                                 {"lat", "kept: centre of area N030 30.000"},
                                 {"lon", "kept: centre of area W097 30.000"}}));
            EXPECT_EQ(result.Kept(static_cast<int64_t>(2 * i + 2)).at("gridsquare"),
                      "kept: centre of area EM10ab");
        } else {
            EXPECT_EQ(empty.at("gridsquare"), "EM10ab");
            EXPECT_EQ(empty.at("lat"), "N030 30.000");
            EXPECT_EQ(logged.at("gridsquare"), "EM10ab");
            EXPECT_TRUE(result.Kept(static_cast<int64_t>(2 * i + 1)).empty());
        }
    }
    EXPECT_EQ(FinalMessage(),
              u"10 looked up, 0 not found. 24 values kept: 24 centre-of-area locations. QRZ.com "
              u"lookups today: 10");

    // CentroidLocations on: used as any other.
    CRunOptions used = Options(EPolicy::kYes);
    used.m_nCentroidLocations = 1;
    EXPECT_EQ(Run("<call:4>K2G6<eor>", used).m_vecRecords.at(0).at("gridsquare"), "EM10ab");
}

// A centre-of-area location leaves the record to the fallback's location; a HamQTH answer, which
// has no geoloc, is used whatever element it carries.
TEST_F(GuardRunTest, ACentreOfAreaLocationLeavesTheRecordToTheFallback) {
    SetFallback();
    m_fake.AddStation("K2CF", {{"call", "K2CF"}, {"grid", "EM10"}, {"geoloc", "dxcc"}});
    m_hamqth.AddStation("K2CF", {{"callsign", "k2cf"}, {"grid", "EM10xy"}});
    m_hamqth.AddStation("K2HQ", {{"callsign", "k2hq"}, {"grid", "EM12ab"}, {"geoloc", "dxcc"}});
    const SResult result = Run("<call:4>K2CF<eor><call:4>K2HQ<eor>", Options(EPolicy::kNo));
    EXPECT_EQ(result.m_vecRecords.at(0).at("gridsquare"), "EM10xy");
    EXPECT_EQ(result.Kept(1), (CReported{{"gridsquare", "kept: centre of area EM10"}}));
    EXPECT_EQ(result.m_vecRecords.at(1).at("gridsquare"), "EM12ab");
}

// A logged locator is never shortened; the lengthening of a 4-character one is its own kind,
// whatever the policy; other locators follow the policy.
TEST_F(GuardRunTest, ALocatorOnlyGainsPrecision) {
    const struct {
        const char* m_pszCall;
        const char* m_pszLogged;
        const char* m_pszSite;
        const char* m_pszYes;   // written under Yes and under Ask answered Replace
        const char* m_pszKind;  // reported under Yes; null: nothing
        bool m_bAsked;          // under Ask
    } kCases[] = {
        {"K3A", "JO31ab", "JO31", "JO31ab", "kept: shorter grid JO31", false},
        {"K3B", "jo31AB", "JO31", "jo31AB", "kept: shorter grid JO31", false},
        {"K3C", "JO31", "JO31ab", "JO31ab", "refined JO31ab", false},
        {"K3D", "JO31ab", "jo31AB", "JO31ab", nullptr, false},
        {"K3E", "JO31ab", "JO32", "JO32", "yes JO32", true},
        {"K3F", "JO31ab", "JO31cd", "JO31cd", "yes JO31cd", true},
    };
    std::string u8Log;
    std::vector<std::u16string> vecAsked;
    for (const auto& c : kCases) {
        m_fake.AddStation(c.m_pszCall, {{"call", c.m_pszCall}, {"grid", c.m_pszSite}});
        u8Log += std::string("<call:3>") + c.m_pszCall +
                 "<gridsquare:" + std::to_string(std::string(c.m_pszLogged).size()) + ">" +
                 c.m_pszLogged + "<eor>\r\n";
        if (c.m_bAsked)
            vecAsked.push_back(u"gridsquare");
    }
    const SResult yes = Run(u8Log, Options(EPolicy::kYes));
    m_ui.m_queReplacement.assign(10, IReplacementUi::kReplace);
    const SResult ask = Run(u8Log, Options(EPolicy::kAsk));
    EXPECT_EQ(m_ui.m_vecReplacementFields, vecAsked);
    const SResult no = Run(u8Log, Options(EPolicy::kNo));
    for (size_t i = 0; i < std::size(kCases); ++i) {
        const auto& c = kCases[i];
        SCOPED_TRACE(c.m_pszCall);
        const int64_t nRecord = static_cast<int64_t>(i + 1);
        EXPECT_EQ(yes.m_vecRecords.at(i).at("gridsquare"), c.m_pszYes);
        EXPECT_EQ(ask.m_vecRecords.at(i).at("gridsquare"), c.m_pszYes);
        const CReported kind = c.m_pszKind ? CReported{{"gridsquare", c.m_pszKind}} : CReported{};
        EXPECT_EQ(yes.Reported(nRecord), kind);
        // Under No only the lengthening, still as refined.
        const bool bRefined = std::string(c.m_pszLogged).size() == 4;
        EXPECT_EQ(no.m_vecRecords.at(i).at("gridsquare"), bRefined ? c.m_pszYes : c.m_pszLogged);
        EXPECT_EQ(no.Reported(nRecord), bRefined ? kind : CReported{});
    }
}

// An answer whose record names another call sign than the one asked fills only the operator's
// fields; the same call in another letter case or with blanks, or an answer that names none,
// fills as before.
TEST_F(GuardRunTest, AnAnswerForAnotherCallFillsOnlyTheOperatorsFields) {
    const CStation kFull = {{"fname", "Ann"},
                            {"name", "New"},
                            {"email", "ann@x.invalid"},
                            {"url", "https://x.invalid"},
                            {"qslmgr", "W1QSL"},
                            {"grid", "FN42aa"},
                            {"state", "NH"},
                            {"dxcc", "291"},
                            {"addr2", "Keene"},
                            {"cqzone", "5"}};
    auto withCall = [&kFull](const char* pszCall) {
        CStation station = kFull;
        if (pszCall != nullptr)
            station["call"] = pszCall;
        return station;
    };
    m_fake.AddStation("W1OLD", withCall("K1NEW"));       // an old call: its holder's new one
    m_fake.AddStation("VP2V/W1ABC", withCall("W1ABC"));  // a portable call: the base call
    m_fake.AddStation("W1SAME", withCall(" w1same "));
    m_fake.AddStation("W1NONE", withCall(nullptr));
    const std::string u8Log =
        "<call:5>W1OLD<name:3>Old<gridsquare:6>FN31aa<eor>"
        "<call:10>VP2V/W1ABC<eor>"
        "<call:6>W1SAME<eor>"
        "<call:6>W1NONE<eor>";
    const SResult result = Run(u8Log, Options(EPolicy::kYes));
    const CFields kPerson = {{"name", "Ann New"},
                             {"email", "ann@x.invalid"},
                             {"web", "https://x.invalid"},
                             {"qsl_via", "W1QSL"}};
    CFields old = kPerson;
    old["call"] = "W1OLD";
    old["gridsquare"] = "FN31aa";
    EXPECT_EQ(result.m_vecRecords.at(0), old);
    EXPECT_EQ(result.Kept(1), (CReported{{"gridsquare", "kept: other call FN42aa"},
                                         {"state", "kept: other call NH"},
                                         {"dxcc", "kept: other call 291"},
                                         {"cqz", "kept: other call 5"},
                                         {"cnty", "kept: other call NH"},
                                         {"qth", "kept: other call Keene, NH"},
                                         {"address", "kept: other call Ann New\r\nKeene, NH"}}));
    CFields portable = kPerson;
    portable["call"] = "VP2V/W1ABC";
    EXPECT_EQ(result.m_vecRecords.at(1), portable);
    for (size_t i : {2u, 3u}) {
        EXPECT_EQ(result.m_vecRecords.at(i).at("gridsquare"), "FN42aa");
        EXPECT_EQ(result.m_vecRecords.at(i).at("state"), "NH");
        EXPECT_TRUE(result.Kept(static_cast<int64_t>(i + 1)).empty());
    }
    EXPECT_EQ(FinalMessage(),
              u"4 looked up, 0 not found. 14 values kept: 14 from answers for another call. "
              u"QRZ.com lookups today: 4");
}

// A HamQTH answer names its record's call in "callsign": a fallback's answer for another call
// lends only the operator's fields too.
TEST_F(GuardRunTest, AFallbacksAnswerForAnotherCallLendsOnlyTheOperatorsFields) {
    SetFallback();
    m_hamqth.AddStation("DL1OLD", {{"callsign", "dl1new"},
                                   {"adr_name", "Hans Neu"},
                                   {"email", "hans@x.invalid"},
                                   {"grid", "JO31ab"},
                                   {"adif", "230"}});
    m_hamqth.AddStation("DL1SAM", {{"callsign", "dl1sam"}, {"grid", "JO31cd"}});
    const SResult result = Run("<call:6>DL1OLD<eor><call:6>DL1SAM<eor>", Options(EPolicy::kYes));
    EXPECT_EQ(result.m_vecRecords.at(0),
              (CFields{{"call", "DL1OLD"}, {"name", "Hans Neu"}, {"email", "hans@x.invalid"}}));
    EXPECT_EQ(result.Kept(1).at("gridsquare"), "kept: other call JO31ab");
    EXPECT_EQ(result.Kept(1).at("dxcc"), "kept: other call 230");
    EXPECT_EQ(result.m_vecRecords.at(1).at("gridsquare"), "JO31cd");
}

// A fallback whose answer names another DXCC entity than the primary's lends only the person
// elements; the same entity, or an answer that names none, lends everything the primary lacks.
TEST_F(GuardRunTest, AFallbackNamingAnotherCountryLendsOnlyPersonFields) {
    SetFallback();
    const struct {
        const char* m_pszCase;
        const char* m_pszPrimaryEntity;   // null: none
        const char* m_pszFallbackEntity;  // null: none
        bool m_bDiffers;
    } kCases[] = {
        {"US and Germany", "291", "230", true},
        {"the same entity", "291", "291", false},
        {"the same entity, a leading zero", "291", "0291", false},
        {"the fallback names none", "291", nullptr, false},
        {"the primary names none", nullptr, "230", false},
    };
    std::string u8Log;
    for (size_t i = 0; i < std::size(kCases); ++i) {
        const std::string u8Call = "K5U" + std::to_string(i);
        CStation primary = {{"call", u8Call}, {"fname", "Carl"}, {"state", "CT"}};
        if (kCases[i].m_pszPrimaryEntity)
            primary["dxcc"] = kCases[i].m_pszPrimaryEntity;
        CStation fallback = {{"callsign", ToUtf8(ToLowerAZ(FromUtf8(u8Call)))},
                             {"adr_name", "Hans Meier"},
                             {"email", "hans@x.invalid"},
                             {"grid", "JO31ab"},
                             {"cq", "14"}};
        if (kCases[i].m_pszFallbackEntity)
            fallback["adif"] = kCases[i].m_pszFallbackEntity;
        m_fake.AddStation(u8Call, primary);
        m_hamqth.AddStation(u8Call, fallback);
        u8Log += "<call:4>" + u8Call + "<eor>";
    }
    const SResult result = Run(u8Log, Options(EPolicy::kYes));
    for (size_t i = 0; i < std::size(kCases); ++i) {
        const auto& c = kCases[i];
        SCOPED_TRACE(c.m_pszCase);
        const CFields& record = result.m_vecRecords.at(i);
        // The primary's own, and the fallback's e-mail, in every case.
        EXPECT_EQ(record.at("state"), "CT");
        EXPECT_EQ(record.at("name"), "Carl");
        EXPECT_EQ(record.at("email"), "hans@x.invalid");
        if (c.m_bDiffers) {
            EXPECT_EQ(record.count("gridsquare") + record.count("cqz"), 0u);
            EXPECT_EQ(result.Kept(static_cast<int64_t>(i + 1)),
                      (CReported{{"gridsquare", "kept: country differs JO31ab"},
                                 {"cqz", "kept: country differs 14"}}));
        } else {
            EXPECT_EQ(record.at("gridsquare"), "JO31ab");
            EXPECT_EQ(record.at("cqz"), "14");
            EXPECT_TRUE(result.Kept(static_cast<int64_t>(i + 1)).empty());
        }
    }
}

// With a limit, a QSO dated more than that many years before the day of the run is only filled:
// nothing replaced or asked. The day exactly that many years before is within the limit.
TEST_F(GuardRunTest, OldQsosAreOnlyFilled) {
    m_fake.AddStation("K6OLD", {{"call", "K6OLD"}, {"state", "CT"}, {"grid", "FN31pr"}});
    const struct {
        const char* m_pszDate;  // null: none
        bool m_bOld;
    } kCases[] = {
        {"20190614", true},  {"20190615", false}, {"20190616", false},
        {"20240101", false}, {nullptr, false},    {"2019061", false},
    };
    std::string u8Log;
    for (const auto& c : kCases) {
        u8Log += "<call:5>K6OLD<state:2>MA";
        if (c.m_pszDate)
            u8Log +=
                "<qso_date:" + std::to_string(std::string(c.m_pszDate).size()) + ">" + c.m_pszDate;
        u8Log += "<eor>\r\n";
    }
    CRunOptions yes = Options(EPolicy::kYes);
    yes.m_nReplaceWithinYears = 5;
    const SResult result = Run(u8Log, yes);
    for (size_t i = 0; i < std::size(kCases); ++i) {
        const auto& c = kCases[i];
        SCOPED_TRACE(c.m_pszDate ? c.m_pszDate : "(none)");
        const CFields& record = result.m_vecRecords.at(i);
        EXPECT_EQ(record.at("gridsquare"), "FN31pr");  // absent: filled
        EXPECT_EQ(record.at("state"), c.m_bOld ? "MA" : "CT");
        EXPECT_EQ(result.Reported(static_cast<int64_t>(i + 1)).at("state"),
                  c.m_bOld ? "kept: old QSO CT" : "yes CT");
    }
    EXPECT_EQ(FinalMessage(),
              u"1 looked up, 0 not found. 1 value kept: 1 in a QSO older than 5 years. QRZ.com "
              u"lookups today: 1");

    // Ask asks only about the QSOs within the limit.
    CRunOptions ask = Options(EPolicy::kAsk);
    WriteSetting(m_profile, settings::kReplaceWithinYears, 5);
    Run(u8Log, ask);
    EXPECT_EQ(m_ui.m_vecReplacementFields.size(), std::size(kCases) - 1);
}

// Without a limit, the final message says once how many values were replaced in QSOs more than
// ten years old, and names the setting.
TEST_F(GuardRunTest, ValuesReplacedInQsosOlderThanTenYearsAreCounted) {
    m_fake.AddStation("K6OLD", {{"call", "K6OLD"}, {"state", "CT"}, {"name", "Bo"}});
    const std::string u8Log =
        "<call:5>K6OLD<state:2>MA<name:2>Al<qso_date:8>20140614<eor>"  // older: 2 replaced
        "<call:5>K6OLD<state:2>MA<qso_date:8>20140615<eor>"            // ten years exactly
        "<call:5>K6OLD<qso_date:8>20000101<eor>";                      // only filled
    Run(u8Log, Options(EPolicy::kYes));
    EXPECT_EQ(FinalMessage(),
              u"1 looked up, 0 not found. 2 values were replaced in QSOs more than 10 years old; "
              u"the setting "
              u"ReplaceWithinYears (corvane-cli --replace-within-years N) keeps older QSOs as "
              u"logged. QRZ.com lookups today: 1");
    EXPECT_EQ(std::count(m_ui.m_vecMessages.begin(), m_ui.m_vecMessages.end(), FinalMessage()), 1);
    Run("<call:5>K6OLD<state:2>MA<qso_date:8>20200101<eor>", Options(EPolicy::kYes));
    EXPECT_EQ(FinalMessage(), u"1 looked up, 0 not found. QRZ.com lookups today: 1");
}

// MarkModified: a record with a changed field has each upload status that holds Y set to M;
// N, M, an absent field and the other services' QSL fields stay. A record without a change
// keeps its Y.
TEST_F(GuardRunTest, ChangedRecordsAreMarkedForUploadAgain) {
    m_fake.AddStation("K7UP", {{"call", "K7UP"}, {"cqzone", "5"}});
    const std::string u8Upload =
        "<qrzcom_qso_upload_status:1>Y<clublog_qso_upload_status:1>N"
        "<hrdlog_qso_upload_status:1>M<hamlogeu_qso_upload_status:3> y "
        "<hamqth_qso_upload_status:1:E>Y<lotw_qsl_sent:1>Y<eqsl_qsl_sent:1>Y";
    const std::string u8Log = "<call:4>K7UP" + u8Upload + "<eor>" +          // changed
                              "<call:4>K7UP<cqz:1>5" + u8Upload + "<eor>" +  // unchanged
                              "<call:4>K7UP<eor>";                           // no status
    CRunOptions mark = Options(EPolicy::kYes);
    mark.m_nMarkModified = 1;
    const SResult marked = Run(u8Log, mark);
    ExpectFields(marked.m_vecRecords.at(0), {{"qrzcom_qso_upload_status", "M"},
                                             {"clublog_qso_upload_status", "N"},
                                             {"hrdlog_qso_upload_status", "M"},
                                             {"hamlogeu_qso_upload_status", "M"},
                                             {"hamqth_qso_upload_status", "M"},
                                             {"lotw_qsl_sent", "Y"},
                                             {"eqsl_qsl_sent", "Y"}});
    EXPECT_EQ(marked.Reported(1), (CReported{{"cqz", "filled 5"},
                                             {"qrzcom_qso_upload_status", "marked M"},
                                             {"hamlogeu_qso_upload_status", "marked M"},
                                             {"hamqth_qso_upload_status", "marked M"}}));
    EXPECT_EQ(marked.m_vecRecords.at(1).at("qrzcom_qso_upload_status"), "Y");
    EXPECT_TRUE(marked.Reported(2).empty());
    EXPECT_EQ(marked.m_vecRecords.at(2), (CFields{{"call", "K7UP"}, {"cqz", "5"}}));
    // The type indicator stays with the value it marks.
    EXPECT_NE(ReadBytes(m_dir.Path("out1.adi")).find("<hamqth_qso_upload_status:1:e>M"),
              std::string::npos);

    // Off (the default): nothing is marked.
    const SResult plain = Run(u8Log, Options(EPolicy::kYes));
    EXPECT_EQ(plain.m_vecRecords.at(0).at("qrzcom_qso_upload_status"), "Y");
}

// A log shaped like a LoTW download, every QSO confirmed there, run under Yes everywhere
// against a callbook that disagrees on every award field: no award field of a confirmed
// record changes, while the unconfirmed one is updated.
TEST_F(GuardRunTest, ALotwDownloadKeepsItsAwardFieldsUnderYes) {
    const std::string u8Input =
        (std::filesystem::path(CORVANE_TEST_DATA_DIR) / "adif" / "lotw_download.adi").string();
    const std::vector<CFields> vecInput = ReadRecordList(ReadBytes(u8Input));
    ASSERT_GE(vecInput.size(), 4u);
    for (const CFields& record : vecInput) {
        const std::string& u8Call = record.at("call");
        m_fake.AddStation(u8Call, {{"call", u8Call},
                                   {"fname", "Today"},
                                   {"grid", "AA00aa"},
                                   {"lat", "-1.5"},
                                   {"lon", "1.5"},
                                   {"dxcc", "1"},
                                   {"state", "ZZ"},
                                   {"county", "Elsewhere"},
                                   {"cqzone", "40"},
                                   {"ituzone", "90"},
                                   {"iota", "AN-999"},
                                   {"country", "Elsewhere"}});
    }
    CRunOptions options = Options(EPolicy::kYes);
    options.m_eEncoding = EEncodingChoice::kAuto;
    CChangeRecorder recorder;
    options.m_pChanges = &recorder;
    ASSERT_EQ(RunAutofill(options, u8Input, m_dir.Path("out.adi"), m_ui, m_profile),
              ERunOutcome::kCompleted);
    const std::vector<CFields> vecOutput = ReadRecordList(ReadBytes(m_dir.Path("out.adi")));
    ASSERT_EQ(vecOutput.size(), vecInput.size());
    int nConfirmed = 0;
    for (size_t i = 0; i < vecInput.size(); ++i) {
        SCOPED_TRACE(vecInput[i].at("call"));
        const bool bConfirmed = vecInput[i].count("qsl_rcvd") && vecInput[i].at("qsl_rcvd") == "Y";
        nConfirmed += bConfirmed ? 1 : 0;
        for (const char* pszField : {"dxcc", "country", "cqz", "ituz", "gridsquare", "state",
                                     "cnty", "iota", "lat", "lon"}) {
            if (!vecInput[i].count(pszField))
                continue;
            if (bConfirmed) {
                EXPECT_EQ(vecOutput[i].at(pszField), vecInput[i].at(pszField)) << pszField;
            }
        }
        // The rest of the record follows the policies.
        EXPECT_EQ(vecOutput[i].at("name"), "Today");
        if (!bConfirmed) {
            EXPECT_EQ(vecOutput[i].at("gridsquare"), "AA00aa");
        }
    }
    EXPECT_GE(nConfirmed, 3);
    EXPECT_LT(nConfirmed, static_cast<int>(vecInput.size()));
}

}  // namespace
}  // namespace corvane
