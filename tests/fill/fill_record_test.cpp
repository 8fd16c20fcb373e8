/*
 * Runs FillRecord and FillIfAbsent against lookup data and compares the complete record
 * afterwards, so a field that should not have been written fails a test just as a wrong value
 * does. The first group reads XML answers from the test data folder; the step table and the last
 * test build small lookups by hand. A run takes a logged record, options and a scripted UI, then
 * checks the record, the questions asked and often the lookup. FillRecord writes into both the
 * record and the lookup, so each run needs its own copies of both.
 */
#include "fill/fill_record.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "adif/text.h"
#include "fill_test_support.h"

namespace corvane {
namespace {

using Call = CScriptedReplacementUi::SCall;

// Stands in for the callbook answer parser: pairs each simple leaf element, an opening tag
// without attributes directly followed by text and its closing tag, and stores the trimmed
// text under the element name. Later duplicates win. Containers and elements with attributes
// give no entry. Nothing is decoded. The answers are the suite's own (tests/data/callbook).
CLookupData ReadAnswerFixture(const std::string& u8Name) {
    const std::string u8Path = std::string(CORVANE_TEST_DATA_DIR) + "/callbook/" + u8Name;
    std::ifstream in(u8Path, std::ios::binary);
    // EXPECT rather than ASSERT, because a fatal gtest assertion needs a void function. With no
    // file the text is empty, the lookup gets no entries and the comparisons in the calling test
    // fail too.
    EXPECT_TRUE(in.good()) << "cannot open " << u8Path;
    // The extra parentheses around the first iterator keep this from being read as a function
    // declaration.
    const std::string u8Text((std::istreambuf_iterator<char>(in)),
                             std::istreambuf_iterator<char>());
    // The \1 refers back to the captured name, so the closing tag must match the opening one, and
    // [^<]* stops at the next tag, which rules out containers. An element without text matches as
    // well and gives an empty entry, which FillRecord treats differently from a missing one.
    static const std::regex kLeaf(R"(<([A-Za-z_][A-Za-z0-9_]*)>([^<]*)</\1>)");
    CLookupData lookup;
    // The iterator refers to u8Text and kLeaf without copying them, so both must outlive the loop.
    for (auto it = std::sregex_iterator(u8Text.begin(), u8Text.end(), kLeaf);
         it != std::sregex_iterator(); ++it) {
        lookup.SetField(FromUtf8((*it)[1].str()), u"", Trim(FromUtf8((*it)[2].str())));
    }
    return lookup;
}

// Gives all policies the same value and sets the separator that goes between address lines. Tests
// that mix policies change single members afterwards; a change made before SetEveryPolicy would be
// lost.
CFillOptions MakeOptions(const char16_t* pszPolicy, const char16_t* pszSeparator) {
    CFillOptions options;
    options.SetEveryPolicy(ParsePolicy(pszPolicy));
    options.m_strSeparator = pszSeparator;
    return options;
}

// The question summary is made from these three fields: W6XMPL, 20240507 and 1902 show up as
// "2024/05/07 @1902: W6XMPL".
CADIFRecord MakeRecord(const char16_t* pszCall, const char16_t* pszDate, const char16_t* pszTime) {
    CADIFRecord record;
    record.SetField(u"call", u"", pszCall);
    record.SetField(u"qso_date", u"", pszDate);
    record.SetField(u"time_on", u"", pszTime);
    return record;
}

// Returns a marker for a missing entry, so that a comparison can tell it from an entry with empty
// text.
std::string LookupValue(const CLookupData& lookup, const char16_t* pszTag) {
    const CADIFField* pField = lookup.FindField(pszTag);
    return pField ? ToUtf8(pField->m_strValue) : std::string("<absent>");
}

// ---------------------------------------------------------------------------------------------
// Whole answers in the services' published forms.

struct SSeparatorCase {
    const char* m_pszName;
    const char16_t* m_pszSeparator;
    const char* m_pszAddress;
};

// Starts from a record without any of the site fields, so the values expected beyond the four
// logged ones come from the answer. Policy No does not hinder this, since it still lets missing
// fields be filled.
TEST(FillRecord, QrzFullAnswerFillsAnEmptyRecordWithEachSeparator) {
    const SSeparatorCase kCases[] = {
        {"CRLF", u"\r\n",
         "ROSA M EXAMPLE\r\n400 W SAMPLE MESA DR\r\nFLAGSTAFF, AZ 86001\r\nUnited States"},
        {"CR", u"\r", "ROSA M EXAMPLE\r400 W SAMPLE MESA DR\rFLAGSTAFF, AZ 86001\rUnited States"},
        {"LF", u"\n", "ROSA M EXAMPLE\n400 W SAMPLE MESA DR\nFLAGSTAFF, AZ 86001\nUnited States"},
    };
    for (const SSeparatorCase& c : kCases) {
        SCOPED_TRACE(c.m_pszName);
        // Read inside the loop because FillRecord changes the lookup; with a shared one the second
        // separator would start from the entries left by the first.
        CLookupData lookup = ReadAnswerFixture("qrz_lookup_full_us.xml");
        CADIFRecord record = MakeRecord(u"N7XMPL", u"20240610", u"1830");
        record.SetField(u"band", u"", u"20m");
        CScriptedReplacementUi ui;

        EXPECT_EQ(FillRecord(lookup, record, MakeOptions(u"No", c.m_pszSeparator), ui), 0);

        // Filled fields carry an empty type, except address, which gets M, the ADIF indicator for
        // multi-line text. The position is in ADIF form: N035 11.910 means 35 degrees and 11.910
        // minutes, or 35.1985 decimal degrees. The route joins the manager text and the names of
        // the accepted routes with commas. Band has no part in the filling and stays as logged.
        const CFieldMap expected = {
            {"call", {"", "N7XMPL"}},
            {"qso_date", {"", "20240610"}},
            {"time_on", {"", "1830"}},
            {"band", {"", "20m"}},
            {"name", {"", "ROSA M EXAMPLE"}},
            {"address", {"M", c.m_pszAddress}},
            {"qsl_via", {"", "DIRECT ONLY,eQSL,Direct"}},
            {"gridsquare", {"", "DM45de"}},
            {"dxcc", {"", "291"}},
            {"state", {"", "AZ"}},
            {"cqz", {"", "3"}},
            {"country", {"", "United States"}},
            {"email", {"", "rosa@example.invalid"}},
            {"web", {"", "http://www.example.invalid/n7xmpl"}},
            {"ituz", {"", "2"}},
            {"lat", {"", "N035 11.910"}},
            {"lon", {"", "W111 39.076"}},
            {"cnty", {"", "AZ,Coconino"}},
            {"qth", {"", "FLAGSTAFF, AZ"}},
        };
        EXPECT_EQ(FieldsOf(record), expected);
        EXPECT_TRUE(ui.m_calls.empty());
        // The three entries written into the lookup data, and the land ("USA") replaced by the
        // country.
        EXPECT_EQ(LookupValue(lookup, u"county"), "AZ,Coconino");
        EXPECT_EQ(LookupValue(lookup, u"fullname"), "ROSA M EXAMPLE");
        // Joins city and state with a comma and a space. This is done only when the answer has no
        // qth of its own; even an empty one prevents it.
        EXPECT_EQ(LookupValue(lookup, u"qth"), "FLAGSTAFF, AZ");
        EXPECT_EQ(LookupValue(lookup, u"land"), "United States");
    }
}

TEST(FillRecord, QrzAnswerAgainstALoggedRecordUnderMixedPolicies) {
    CLookupData lookup = ReadAnswerFixture("qrz_lookup_full_us_xmlns.xml");
    CADIFRecord record = MakeRecord(u"W6XMPL", u"20240507", u"1902");
    // The logged type S acts as a marker. FillRecord writes its values here with an empty type, so
    // in the expected map S shows a field that was left alone and an empty type one that was
    // written anew.
    record.SetField(u"gridsquare", u"S", u"CM96");
    record.SetField(u"name", u"S", u"Lena");
    record.SetField(u"cnty", u"S", u"CA,MONTEREY");
    record.SetField(u"lat", u"S", u"N036 00.000");
    record.SetField(u"state", u"S", u"ca");
    record.SetField(u"cqz", u"S", u"4");
    record.SetField(u"address", u"M", u"");
    // Starts from No for all, then loosens five policies. Yes replaces a differing value without
    // asking, Ask puts the question to the UI, and No keeps the logged value.
    CFillOptions options = MakeOptions(u"No", u"\n");
    options.m_eLatLong = EPolicy::kYes;
    options.m_eName = EPolicy::kAsk;
    options.m_eCQ = EPolicy::kAsk;
    options.m_eCounty = EPolicy::kYes;
    options.m_eQTH = EPolicy::kAsk;
    CScriptedReplacementUi ui;
    // Answers are used up in the order of the questions, which follows FillRecord's steps and not
    // the order in which the fields were logged: cqz is asked first and gets replaced, name comes
    // second and stays. The qth needs no third answer, because nothing is logged there.
    ui.m_replaceAnswers = {IReplacementUi::kReplace, IReplacementUi::kLeaveAsIs};

    EXPECT_EQ(FillRecord(lookup, record, options, ui), 0);

    const CFieldMap expected = {
        {"call", {"", "W6XMPL"}},
        {"qso_date", {"", "20240507"}},
        {"time_on", {"", "1902"}},
        {"gridsquare", {"", "CM96bo"}},  // lengthened whatever the Grid policy
        {"name", {"S", "Lena"}},         // left as is in the question
        {"cnty", {"S", "CA,MONTEREY"}},  // equal but for case: kept under Yes
        {"lat", {"", "N036 36.014"}},
        {"state", {"S", "ca"}},
        {"cqz", {"", "3"}},      // replaced in the question
        {"address", {"M", ""}},  // a logged address is kept, even empty
        {"qsl_via", {"", "DIRECT WITH SASE OR LOTW,LoTW,Direct"}},  // eqsl "0" is no route
        {"dxcc", {"", "291"}},
        {"country", {"", "United States"}},
        {"email", {"", "lena@example.invalid"}},
        {"ituz", {"", "6"}},
        {"lon", {"", "W121 53.681"}},
        {"qth", {"", "Monterey, CA"}},  // empty under Ask: filled without a question
    };
    EXPECT_EQ(FieldsOf(record), expected);
    const std::u16string strSummary = u"2024/05/07 @1902: W6XMPL";
    const std::vector<Call> expectedCalls = {
        CScriptedReplacementUi::Replacement(strSummary, u"cqz", u"4", u"3"),
        CScriptedReplacementUi::Replacement(strSummary, u"name", u"Lena", u"Lena K Sample"),
    };
    EXPECT_EQ(ui.m_calls, expectedCalls);
}

// The answer has no state, so the qth is the city text alone and no state,county entry is made:
// neither the record's cnty nor the lookup's county exists afterwards.
TEST(FillRecord, QrzAnswerWithoutStateKeepsTheSiteCounty) {
    CLookupData lookup = ReadAnswerFixture("qrz_lookup_full_dx.xml");
    CADIFRecord record = MakeRecord(u"VK2XMPL", u"20240810", u"0312");
    record.SetField(u"gridsquare", u"", u"qf68");
    CFillOptions options = MakeOptions(u"Yes", u"\n");
    // Ask makes the two ways of changing the locator visible: lengthening a four-character one
    // asks nothing, replacement by policy does. Under Yes both would end in the same value without
    // a question.
    options.m_eGrid = EPolicy::kAsk;
    CScriptedReplacementUi ui;
    ui.m_replaceAnswers = {IReplacementUi::kReplace};

    EXPECT_EQ(FillRecord(lookup, record, options, ui), 0);

    const CFieldMap expected = {
        {"call", {"", "VK2XMPL"}},
        {"qso_date", {"", "20240810"}},
        {"time_on", {"", "0312"}},
        {"name", {"", "Alice Tester"}},
        {"address",
         {"M", "Alice Tester\nUnit 3, 17 Example Parade\nPORT SAMPLE NSW 2444\nAustralia"}},
        {"qsl_via", {"", "LoTW or eQSL, no cards,LoTW,eQSL"}},
        {"gridsquare", {"", "QF68kn"}},
        {"dxcc", {"", "150"}},
        {"cqz", {"", "30"}},
        {"country", {"", "Australia"}},
        {"email", {"", "alice@example.invalid"}},
        {"ituz", {"", "59"}},
        {"iota", {"", "OC-001"}},
        {"lat", {"", "S031 25.998"}},
        {"lon", {"", "E152 54.000"}},
        {"qth", {"", "PORT SAMPLE NSW"}},
    };
    EXPECT_EQ(FieldsOf(record), expected);
    // A lower-case four-character locator is not lengthened; the Grid policy asks instead.
    const std::vector<Call> expectedCalls = {CScriptedReplacementUi::Replacement(
        u"2024/08/10 @0312: VK2XMPL", u"gridsquare", u"qf68", u"QF68kn")};
    EXPECT_EQ(ui.m_calls, expectedCalls);
    EXPECT_EQ(LookupValue(lookup, u"county"), "<absent>");
}

// HamQTH uses element names of its own, such as adr_city and adr_street1. FillRecord brings them
// to the same record fields and also fills the fullname and land entries checked at the end.
TEST(FillRecord, HamQthAnswerIsReadThroughTheCommonNames) {
    CLookupData lookup = ReadAnswerFixture("hamqth_search_full.xml");
    CADIFRecord record = MakeRecord(u"OK1XMPL", u"20240301", u"1200");
    record.SetField(u"gridsquare", u"", u"JO70");
    CFillOptions options = MakeOptions(u"Ask", u"\r\n");
    // No keeps JO70 once the case of the letters has ruled out lengthening. Left at Ask, the
    // differing value would raise a question, as qf68 does in the test above.
    options.m_eGrid = EPolicy::kNo;
    CScriptedReplacementUi ui;

    EXPECT_EQ(FillRecord(lookup, record, options, ui), 0);

    const CFieldMap expected = {
        {"call", {"", "OK1XMPL"}},
        {"qso_date", {"", "20240301"}},
        {"time_on", {"", "1200"}},
        {"name", {"", "Jana Vzorova"}},
        {"address", {"M", "Jana Vzorova\r\nNadrazni 12\r\nVzorov 25001\r\nCzech Republic"}},
        {"qsl_via", {"", "LoTW,Direct,Bureau"}},  // eqsl "N" is no route
        {"gridsquare", {"", "JO70"}},  // the site's "jo70dc" differs in case: not lengthened
        {"dxcc", {"", "503"}},
        {"cqz", {"", "15"}},
        {"country", {"", "Czech Republic"}},
        {"email", {"", "jana@example.invalid"}},
        {"web", {"", "https://example.invalid/ok1xmpl"}},
        {"ituz", {"", "28"}},
        {"lat", {"", "N050 06.000"}},
        {"lon", {"", "E014 15.000"}},
        {"qth", {"", "Vzorov u Prahy"}},  // the site's own qth, not the city
    };
    EXPECT_EQ(FieldsOf(record), expected);
    EXPECT_TRUE(ui.m_calls.empty());  // every Ask field was empty
    EXPECT_EQ(LookupValue(lookup, u"fullname"), "Jana Vzorova");
    EXPECT_EQ(LookupValue(lookup, u"land"), "Czech Republic");
}

// Parts missing from this answer leave no stray separators: the name has no leading space, the
// city no comma and the address no trailing separator. Country and state give no field at all,
// whereas qsl_via is created with empty text.
TEST(FillRecord, ClubAnswerWithoutFirstNameOrState) {
    CLookupData lookup = ReadAnswerFixture("qrz_lookup_partial_club.xml");
    CADIFRecord record = MakeRecord(u"W1XCLB", u"20240424", u"0224");
    CScriptedReplacementUi ui;

    EXPECT_EQ(FillRecord(lookup, record, MakeOptions(u"No", u"\r"), ui), 0);

    const CFieldMap expected = {
        {"call", {"", "W1XCLB"}},
        {"qso_date", {"", "20240424"}},
        {"time_on", {"", "0224"}},
        {"name", {"", "EXAMPLE RADIO CLUB"}},
        {"address", {"M", "EXAMPLE RADIO CLUB\r10 CLUBHOUSE RD\rSAMPLEVILLE"}},
        {"qsl_via", {"", ""}},
        {"dxcc", {"", "291"}},
        {"qth", {"", "SAMPLEVILLE"}},
    };
    EXPECT_EQ(FieldsOf(record), expected);
    EXPECT_EQ(LookupValue(lookup, u"county"), "<absent>");
}

TEST(FillRecord, ConfirmedAbortOnLatLeavesTheLaterFieldsUntouched) {
    CLookupData lookup = ReadAnswerFixture("qrz_lookup_full_us.xml");
    CADIFRecord record = MakeRecord(u"N7XMPL", u"20240610", u"1830");
    // Lat and lon both differ from the site's values, so under Ask either would raise a question.
    // Only the one for lat is reached.
    record.SetField(u"lat", u"", u"N035 00.000");
    record.SetField(u"lon", u"", u"W111 00.000");
    CScriptedReplacementUi ui;
    // Two answers are needed: the first asks to stop, the second confirms it and ends the run with
    // CRunAbort.
    ui.m_replaceAnswers = {IReplacementUi::kAbort};
    ui.m_abortAnswers = {IReplacementUi::kConfirmAbort};

    // Nothing is rolled back: what was written before the exception stays, so a caller that
    // catches CRunAbort holds a partly filled record.
    EXPECT_THROW(FillRecord(lookup, record, MakeOptions(u"Ask", u"\r\n"), ui), CRunAbort);

    // Steps before the question have run; "lat" and everything after it are as they were.
    const CFieldMap expected = {
        {"call", {"", "N7XMPL"}},
        {"qso_date", {"", "20240610"}},
        {"time_on", {"", "1830"}},
        {"lat", {"", "N035 00.000"}},
        {"lon", {"", "W111 00.000"}},
        {"name", {"", "ROSA M EXAMPLE"}},
        {"address",
         {"M", "ROSA M EXAMPLE\r\n400 W SAMPLE MESA DR\r\nFLAGSTAFF, AZ 86001\r\nUnited States"}},
        {"qsl_via", {"", "DIRECT ONLY,eQSL,Direct"}},
        {"gridsquare", {"", "DM45de"}},
        {"dxcc", {"", "291"}},
        {"state", {"", "AZ"}},
        {"cqz", {"", "3"}},
        {"country", {"", "United States"}},
        {"email", {"", "rosa@example.invalid"}},
        {"web", {"", "http://www.example.invalid/n7xmpl"}},
        {"ituz", {"", "2"}},
    };
    EXPECT_EQ(FieldsOf(record), expected);
    const std::vector<Call> expectedCalls = {
        CScriptedReplacementUi::Replacement(u"2024/06/10 @1830: N7XMPL", u"lat", u"N035 00.000",
                                            u"N035 11.910"),
        CScriptedReplacementUi::Abort()};
    EXPECT_EQ(ui.m_calls, expectedCalls);
    // These three entries mark how far the run got. The county entry is made before the lat step,
    // though the record's cnty is filled after it and is missing above. Fullname also comes after
    // lat, so the name already in the record was not taken from it.
    EXPECT_EQ(LookupValue(lookup, u"county"), "AZ,Coconino");
    EXPECT_EQ(LookupValue(lookup, u"fullname"), "<absent>");
    EXPECT_EQ(LookupValue(lookup, u"qth"), "<absent>");
}

// ---------------------------------------------------------------------------------------------
// Single steps, over small hand-made answers. Policies are all "No", the separator is LF; the
// record starts with call, qso_date and time_on, which the expectations leave out.

struct SStepCase {
    const char* m_pszName;
    // Tag and value of each answer entry. A tag listed with empty text is present, which is not
    // the same as leaving it out: an empty qth keeps city and state from making one, a missing qth
    // does not.
    std::vector<std::pair<const char*, const char*>> m_lookup;
    std::vector<std::tuple<const char*, const char*, const char*>> m_logged;
    CFieldMap m_expected;
};

// Name, address and qsl_via are expected in each row, because FillRecord creates them even with
// empty text when they are missing. The address puts city, comma, state, space and zip on one
// line: with no city, NY and 10001 give ", NY 10001", and the qth drops the zip to give ", NY".
// The county becomes state,county for dxcc 291, 110 and 6, compared as text, so 0291 keeps the
// plain Kings. Land stands in for country in the country field but adds no line to the address.
const SStepCase kStepCases[] = {
    {"country falls back to land",
     {{"land", "Germany"}},
     {},
     {{"name", {"", ""}},
      {"address", {"M", ""}},
      {"qsl_via", {"", ""}},
      {"country", {"", "Germany"}}}},
    {"a logged country is kept even empty; a country-only address starts with the separator",
     {{"country", "Japan"}},
     {{"country", "", ""}},
     {{"name", {"", ""}},
      {"address", {"M", "\nJapan"}},
      {"qsl_via", {"", ""}},
      {"country", {"", ""}}}},
    {"an empty site qth blocks city and state",
     {{"qth", ""}, {"addr2", "Anytown"}, {"state", "NY"}},
     {},
     {{"name", {"", ""}},
      {"address", {"M", "Anytown, NY"}},
      {"qsl_via", {"", ""}},
      {"state", {"", "NY"}}}},
    {"city and state make the qth",
     {{"addr2", "Anytown"}, {"state", "NY"}},
     {},
     {{"name", {"", ""}},
      {"address", {"M", "Anytown, NY"}},
      {"qsl_via", {"", ""}},
      {"state", {"", "NY"}},
      {"qth", {"", "Anytown, NY"}}}},
    {"state alone gives a leading comma",
     {{"state", "NY"}, {"zip", "10001"}},
     {},
     {{"name", {"", ""}},
      {"address", {"M", ", NY 10001"}},
      {"qsl_via", {"", ""}},
      {"state", {"", "NY"}},
      {"qth", {"", ", NY"}}}},
    {"Hawaii county in state,county form",
     {{"dxcc", "110"}, {"state", "HI"}, {"county", "Honolulu"}},
     {},
     {{"name", {"", ""}},
      {"address", {"M", ", HI"}},
      {"qsl_via", {"", ""}},
      {"dxcc", {"", "110"}},
      {"state", {"", "HI"}},
      {"cnty", {"", "HI,Honolulu"}},
      {"qth", {"", ", HI"}}}},
    {"Alaska without a county gives the state",
     {{"dxcc", "6"}, {"state", "AK"}},
     {},
     {{"name", {"", ""}},
      {"address", {"M", ", AK"}},
      {"qsl_via", {"", ""}},
      {"dxcc", {"", "6"}},
      {"state", {"", "AK"}},
      {"cnty", {"", "AK"}},
      {"qth", {"", ", AK"}}}},
    {"another entity keeps the site county",
     {{"dxcc", "230"}, {"state", "NY"}, {"county", "Kings"}},
     {},
     {{"name", {"", ""}},
      {"address", {"M", ", NY"}},
      {"qsl_via", {"", ""}},
      {"dxcc", {"", "230"}},
      {"state", {"", "NY"}},
      {"cnty", {"", "Kings"}},
      {"qth", {"", ", NY"}}}},
    {"the entity number must match exactly",
     {{"dxcc", "0291"}, {"state", "NY"}, {"county", "Kings"}},
     {},
     {{"name", {"", ""}},
      {"address", {"M", ", NY"}},
      {"qsl_via", {"", ""}},
      {"dxcc", {"", "0291"}},
      {"state", {"", "NY"}},
      {"cnty", {"", "Kings"}},
      {"qth", {"", ", NY"}}}},
    {"United States without a state keeps the site county",
     {{"dxcc", "291"}, {"county", "Kings"}},
     {},
     {{"name", {"", ""}},
      {"address", {"M", ""}},
      {"qsl_via", {"", ""}},
      {"dxcc", {"", "291"}},
      {"cnty", {"", "Kings"}}}},
    {"route flags count only as 1, Y or y",
     {{"lotw", "yes"}, {"eqsl", "N"}, {"mqsl", "0"}, {"qslburo", "y"}},
     {},
     {{"name", {"", ""}}, {"address", {"M", ""}}, {"qsl_via", {"", "Bureau"}}}},
    {"an empty manager adds no comma",
     {{"qslmgr", ""}, {"lotw", "1"}, {"eqsl", "Y"}},
     {},
     {{"name", {"", ""}}, {"address", {"M", ""}}, {"qsl_via", {"", "LoTW,eQSL"}}}},
    {"HamQTH manager and direct flag",
     {{"qsl_via", "W1XYZ"}, {"qsldirect", "Y"}},
     {},
     {{"name", {"", ""}}, {"address", {"M", ""}}, {"qsl_via", {"", "W1XYZ,Direct"}}}},
    {"logged empty address and route stay; an empty name is filled by its policy",
     {{"fname", "Fred"}, {"lotw", "1"}, {"addr2", "Town"}},
     {{"address", "M", ""}, {"qsl_via", "", ""}, {"name", "", ""}},
     {{"name", {"", "Fred"}},
      {"address", {"M", ""}},
      {"qsl_via", {"", ""}},
      {"qth", {"", "Town"}}}},
    {"first name alone has no trailing space",
     {{"fname", "Fred"}},
     {},
     {{"name", {"", "Fred"}}, {"address", {"M", "Fred"}}, {"qsl_via", {"", ""}}}},
    {"HamQTH street lines in order",
     {{"adr_street1", "A"},
      {"adr_street2", "B"},
      {"adr_street3", "C"},
      {"adr_city", "Town"},
      {"adr_country", "Spain"}},
     {},
     {{"name", {"", ""}},
      {"address", {"M", "A\nB\nC\nTown\nSpain"}},
      {"qsl_via", {"", ""}},
      {"country", {"", "Spain"}},
      {"qth", {"", "Town"}}}},
    {"absent locator is filled",
     {{"grid", "FN31pr"}},
     {},
     {{"name", {"", ""}},
      {"address", {"M", ""}},
      {"qsl_via", {"", ""}},
      {"gridsquare", {"", "FN31pr"}}}},
    {"four-character locator is lengthened",
     {{"grid", "FN31pr"}},
     {{"gridsquare", "S", "FN31"}},
     {{"name", {"", ""}},
      {"address", {"M", ""}},
      {"qsl_via", {"", ""}},
      {"gridsquare", {"", "FN31pr"}}}},
    {"same four characters stay",
     {{"grid", "FN31"}},
     {{"gridsquare", "S", "FN31"}},
     {{"name", {"", ""}},
      {"address", {"M", ""}},
      {"qsl_via", {"", ""}},
      {"gridsquare", {"S", "FN31"}}}},
    {"another square is not lengthened",
     {{"grid", "FN30pr"}},
     {{"gridsquare", "S", "FN31"}},
     {{"name", {"", ""}},
      {"address", {"M", ""}},
      {"qsl_via", {"", ""}},
      {"gridsquare", {"S", "FN31"}}}},
    {"three characters are not lengthened",
     {{"grid", "FN31pr"}},
     {{"gridsquare", "S", "FN3"}},
     {{"name", {"", ""}},
      {"address", {"M", ""}},
      {"qsl_via", {"", ""}},
      {"gridsquare", {"S", "FN3"}}}},
    {"six characters are not replaced under No",
     {{"grid", "FN31pr"}},
     {{"gridsquare", "S", "FN31aa"}},
     {{"name", {"", ""}},
      {"address", {"M", ""}},
      {"qsl_via", {"", ""}},
      {"gridsquare", {"S", "FN31aa"}}}},
};

TEST(FillRecord, StepTable) {
    for (const SStepCase& c : kStepCases) {
        SCOPED_TRACE(c.m_pszName);
        CLookupData lookup;
        for (const auto& [pszTag, pszValue] : c.m_lookup)
            lookup.SetField(FromUtf8(pszTag), u"", FromUtf8(pszValue));
        CADIFRecord record = MakeRecord(u"K1ABC", u"20240101", u"0000");
        for (const auto& [pszName, pszType, pszValue] : c.m_logged)
            record.SetField(FromUtf8(pszName), FromUtf8(pszType), FromUtf8(pszValue));
        // Both answer queues stay empty, so a question would fail the test by itself, besides
        // showing up in m_calls.
        CScriptedReplacementUi ui;

        EXPECT_EQ(FillRecord(lookup, record, MakeOptions(u"No", u"\n"), ui), 0);

        // Copied because the table is const; the three fields set by MakeRecord are then added to
        // the copy.
        CFieldMap expected = c.m_expected;
        expected["call"] = {"", "K1ABC"};
        expected["qso_date"] = {"", "20240101"};
        expected["time_on"] = {"", "0000"};
        EXPECT_EQ(FieldsOf(record), expected);
        EXPECT_TRUE(ui.m_calls.empty());
    }
}

// The first argument names the record field and the second the lookup tag, which may differ, as
// with web and url.
TEST(FillIfAbsent, FillsOnlyAMissingFieldWithTheTrimmedValue) {
    CLookupData lookup;
    lookup.SetField(u"url", u"", u"  http://example.org \t");
    lookup.SetField(u"iota", u"", u"");

    CADIFRecord record;
    // The S type would be lost if the field were written again, so it shows that the empty value
    // was really kept.
    record.SetField(u"email", u"S", u"");
    FillIfAbsent(u"web", u"url", record, lookup);       // absent: filled, trimmed
    FillIfAbsent(u"iota", u"iota", record, lookup);     // absent: filled even when empty
    FillIfAbsent(u"email", u"url", record, lookup);     // present, even empty: kept
    FillIfAbsent(u"ituz", u"ituzone", record, lookup);  // tag absent: nothing

    const CFieldMap expected = {
        {"web", {"", "http://example.org"}},
        {"iota", {"", ""}},
        {"email", {"S", ""}},
    };
    EXPECT_EQ(FieldsOf(record), expected);
}

}  // namespace
}  // namespace corvane
