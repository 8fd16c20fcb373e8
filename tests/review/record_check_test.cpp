/*
 * Checks the rules that judge a logged record's call, dates, times and award fields. The form
 * rules are plain functions that return an empty string for a valid value and a reason otherwise,
 * so ExpectRule can run them over a table of values. CheckRecord appends its findings for a whole
 * record to a vector. Describe folds a finding into a short text, and the entity table compares
 * the complete list of those texts, so a missing, extra or reordered finding fails.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "adif/text.h"
#include "review/record_check.h"

namespace corvane {
namespace {

struct SFormCase {
    // The value as it would stand in the field, surrounding spaces included.
    const char16_t* m_pszValue;
    bool m_bValid;
};

// Each rule over the values a log holds: the valid forms pass, every other gives a reason.
void ExpectRule(std::u16string (*fnRule)(std::u16string_view),
                const std::vector<SFormCase>& cases) {
    for (const SFormCase& form : cases) {
        // Names the value in a failure message; without it a failing row of the table could not be
        // told from the others.
        SCOPED_TRACE(ToUtf8(form.m_pszValue));
        // Only the emptiness of the reason is compared, so the wording of a rule's reason can
        // change without touching these tables.
        EXPECT_EQ(fnRule(form.m_pszValue).empty(), form.m_bValid);
    }
}

TEST(RecordCheckTest, CallForms) {
    // Spaces around a call are ignored, but a space inside it is not. A call needs both a letter
    // and a digit (KABC and 1234 fail), no part beside a slash may be empty, and a letter outside
    // A to Z such as Ä fails.
    ExpectRule(CheckCallForm, {{u"K1ABC", true},
                               {u"k1abc", true},
                               {u"VP2E/W1AW", true},
                               {u"W1AW/P", true},
                               {u"4U1UN", true},
                               {u" DL1ABC ", true},
                               {u"KABC", false},
                               {u"1234", false},
                               {u"W1AW/", false},
                               {u"/W1AW", false},
                               {u"VP2E//W1AW", false},
                               {u"W1-AW", false},
                               {u"W1 AW", false},
                               {u"DL1ÄBC", false}});
}

TEST(RecordCheckTest, DateForms) {
    // The lower bound lies between 19291231, which fails, and 19300101, which passes. The day is
    // checked against the month and year: 20240431 fails because April has 30 days.
    ExpectRule(CheckDateForm, {{u"20240101", true},
                               {u"20240229", true},  // a leap year
                               {u"20000229", true},  // divisible by 400
                               {u"19300101", true},
                               {u"20230229", false},
                               {u"19000229", false},  // divisible by 100 only
                               {u"20240431", false},
                               {u"20241301", false},
                               {u"20240100", false},
                               {u"19291231", false},
                               {u"2024-01-01", false},
                               {u"202401", false},
                               {u"2024010a", false}});
}

TEST(RecordCheckTest, TimeForms) {
    // Four digits are hours and minutes, six add seconds; 123 and 12345 fail on length alone. The
    // upper limits are exclusive: 2359 passes, while hour 24, minute 60 and second 60 fail.
    ExpectRule(CheckTimeForm, {{u"0000", true},
                               {u"2359", true},
                               {u"235959", true},
                               {u"2400", false},
                               {u"1260", false},
                               {u"123060", false},
                               {u"12:30", false},
                               {u"123", false},
                               {u"12345", false}});
}

TEST(RecordCheckTest, RecordFindingsNameFieldValueAndReason) {
    CADIFRecord record;
    record.SetField(u"call", u"", u"W1AW/");
    record.SetField(u"qso_date", u"", u"20230229");
    record.SetField(u"qso_date_off", u"", u"");  // empty: nothing to check
    // The surrounding spaces must not produce a finding, which is why only three of the five
    // fields below are expected to.
    record.SetField(u"time_on", u"", u" 1200 ");
    record.SetField(u"time_off", u"", u"2460");
    std::vector<SCheckFinding> vecFindings;
    CheckRecord(record, vecFindings);
    // Stops the test here on a wrong count, as the lines below index the vector.
    ASSERT_EQ(vecFindings.size(), 3u);
    EXPECT_EQ(vecFindings[0].m_strField, u"call");
    EXPECT_EQ(vecFindings[1].m_strField, u"qso_date");
    EXPECT_EQ(vecFindings[1].m_strValue, u"20230229");
    EXPECT_EQ(vecFindings[1].m_strReason, u"no such day in the calendar");
    EXPECT_EQ(vecFindings[2].m_strField, u"time_off");
    // A malformed call, date or time is only reported: nothing in the record tells what the right
    // value would be, so no replacement is proposed.
    for (const SCheckFinding& finding : vecFindings)
        EXPECT_FALSE(finding.m_bFix) << ToUtf8(finding.m_strField);

    // A record without those fields has nothing to find.
    CADIFRecord bare;
    bare.SetField(u"comment", u"", u"no call");
    vecFindings.clear();
    CheckRecord(bare, vecFindings);
    EXPECT_TRUE(vecFindings.empty());
}

// One record, given as its fields without the call, and what CheckRecord should say about it.
struct SEntityCase {
    const char* m_pszName;
    std::vector<std::pair<std::u16string, std::u16string>> m_vecFields;
    // The findings expected, as "field=fix" ("field=" for a removal, "field" without a fix).
    std::vector<std::string> m_vecExpected;
};

// Turns a finding into the notation of m_vecExpected. A finding that proposes an empty value
// becomes "state=", one that proposes nothing becomes "state", so the two cannot be confused.
std::string Describe(const SCheckFinding& finding) {
    std::string u8Text = ToUtf8(finding.m_strField);
    if (finding.m_bFix)
        u8Text += "=" + ToUtf8(finding.m_strFix);
    // The part of a locator that moves to the extension field follows a plus sign: FN03ab12CD
    // gives "gridsquare=FN03ab12+cd". Where the record already has that extension, nothing is
    // appended.
    if (!finding.m_strExtension.empty())
        u8Text += "+" + ToUtf8(finding.m_strExtension);
    return u8Text;
}

// The award fields against the record's logged entity: what is found, and the fix proposed.
TEST(RecordCheckTest, AwardFieldsAgainstTheEntity) {
    // Expected findings stand in the order CheckRecord reports them, not the order the fields are
    // set: the row with IOTA, e-mail, web and latitude sets lat last but expects it second.
    const std::vector<SEntityCase> vecCases = {
        {"a US record in order, letter case and leading zeros aside",
         {{u"dxcc", u"291"},
          {u"state", u"ma"},
          {u"cnty", u"ma,Middlesex"},
          {u"cqz", u"05"},
          {u"ituz", u"8"},
          {u"country", u"United States of America"},
          {u"gridsquare", u"fn42AB"},
          {u"iota", u"na-001"},
          {u"email", u"ann@example.org"},
          {u"web", u"www.example.org"}},
         {}},
        {"a state of another entity", {{u"dxcc", u"148"}, {u"state", u"NY"}}, {"state="}},
        {"a state where the entity has none", {{u"dxcc", u"64"}, {u"state", u"NY"}}, {"state="}},
        {"a state's name", {{u"dxcc", u"1"}, {u"state", u"Québec"}}, {"state=QC"}},
        {"a deleted state: told, not removed", {{u"dxcc", u"5"}, {u"state", u"051"}}, {"state"}},
        {"a state without an entity", {{u"state", u"NY"}, {u"cnty", u"NY"}}, {}},
        {"a county of another state",
         {{u"dxcc", u"291"}, {u"state", u"NJ"}, {u"cnty", u"NY,Kings"}},
         {"cnty="}},
        {"a state alone as county",
         {{u"dxcc", u"291"}, {u"state", u"NY"}, {u"cnty", u"NY"}},
         {"cnty="}},
        {"a county without its state",
         {{u"dxcc", u"291"}, {u"state", u"CT"}, {u"cnty", u"Hartford"}},
         {"cnty=CT,Hartford"}},
        {"a county of a record without state", {{u"dxcc", u"291"}, {u"cnty", u"NY,Kings"}}, {}},
        {"an Alaska county of a record without state",
         {{u"dxcc", u"6"}, {u"cnty", u"AK,Anchorage"}},
         {}},
        // Without a state the county's own must be of the entity: told, the entity may be wrong.
        {"an Alaska county in the United States",
         {{u"dxcc", u"291"}, {u"cnty", u"AK,Anchorage"}},
         {"cnty"}},
        {"a county of no state of the entity", {{u"dxcc", u"291"}, {u"cnty", u"ZZ,Foo"}}, {"cnty"}},
        {"a county Alaska does not have", {{u"dxcc", u"6"}, {u"cnty", u"AK,Nowhere"}}, {"cnty"}},
        {"a county alone in a record without state",
         {{u"dxcc", u"291"}, {u"cnty", u"Hartford"}},
         {"cnty"}},
        {"another entity's county is not checked", {{u"dxcc", u"1"}, {u"cnty", u"York"}}, {}},
        {"a zone outside the entity",
         {{u"dxcc", u"291"}, {u"cqz", u"14"}, {u"ituz", u"91"}},
         {"cqz=", "ituz="}},
        {"a country that is not the entity's name",
         {{u"dxcc", u"202"}, {u"country", u"United States"}},
         {"country=PUERTO RICO"}},
        {"a country without an entity", {{u"country", u"Atlantis"}}, {}},
        {"an unknown entity code", {{u"dxcc", u"999"}, {u"state", u"NY"}}, {"dxcc="}},
        {"a deleted entity is an old QSO's", {{u"dxcc", u"2"}}, {}},
        {"IOTA, e-mail, web, latitude",
         {{u"iota", u"eu5"},
          {u"email", u"bob at example"},
          {u"web", u"ftp://example.org"},
          {u"lat", u"N091 00.000"}},
         {"iota=EU-005", "lat=", "email=", "web="}},
        {"a 10-character locator", {{u"gridsquare", u"FN03ab12CD"}}, {"gridsquare=FN03ab12+cd"}},
        {"a 10-character locator beside an extension",
         {{u"gridsquare", u"FN03ab12cd"}, {u"gridsquare_ext", u"cd"}},
         {"gridsquare=FN03ab12"}},
        {"a locator of 5 characters", {{u"gridsquare", u"FN03a"}}, {"gridsquare="}},
    };
    for (const SEntityCase& test : vecCases) {
        SCOPED_TRACE(test.m_pszName);
        CADIFRecord record;
        // A well-formed call, so it adds no finding to those the row expects.
        record.SetField(u"call", u"", u"K1ABC");
        for (const auto& [strName, strValue] : test.m_vecFields)
            record.SetField(strName, u"", strValue);
        std::vector<SCheckFinding> vecFindings;
        // The vector is new for each case because CheckRecord adds to what is there, as the
        // clear() before the second call in the test above shows.
        CheckRecord(record, vecFindings);
        std::vector<std::string> vecFound;
        for (const SCheckFinding& finding : vecFindings) {
            vecFound.push_back(Describe(finding));
            // Even a finding without a proposed value must tell the user why it was raised.
            EXPECT_FALSE(finding.m_strReason.empty()) << vecFound.back();
        }
        EXPECT_EQ(vecFound, test.m_vecExpected);
    }
}

}  // namespace
}  // namespace corvane
