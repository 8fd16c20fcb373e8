/*
 * Runs field values through CheckFieldValue and compares the outcome with a table of expected ADIF
 * forms or exact refusal texts. Each row of the table becomes its own test, and a row without a
 * form takes the branch for invalid values. Two plain tests follow: one for blank values, and one
 * for the entity tables, whose names, states and zones also appear in the expected reasons. The
 * expected texts are compared whole, so rewording a reason or renaming an entity means changing
 * the rows too.
 */
#include "award/value_rules.h"

#include <gtest/gtest.h>

#include <string>

#include "adif/text.h"
#include "award/adif_tables.h"

using namespace corvane;

namespace {

// Rows are filled by position, so the order of the members is part of the table. A null m_pszForm
// marks the value as invalid and thereby decides how the last member is read; valid rows without
// an extension leave that member out.
struct SCase {
    // Also becomes the test's name, with each character other than a letter or digit turned into
    // an underscore. Two names that differ only in such characters would collide, and gtest
    // refuses duplicate names.
    const char* m_pszName;
    const char16_t* m_pszField;
    // kNoEntity stands for a record without an entity: a state then cannot be checked, while a
    // zone is still checked against its range.
    int m_nEntity;
    const char16_t* m_pszState;  // the record's, for "cnty"
    // The value as a user or a file would give it. In a valid row it is also compared with
    // m_pszForm to find the expected verdict.
    const char16_t* m_pszValue;
    // The ADIF form expected, or nullptr when the value is invalid.
    const char16_t* m_pszForm;
    // The reason expected for an invalid value; the extension for a long locator.
    const char16_t* m_pszReasonOrExtension = u"";
};

// Entity codes the rows share. Codes needed by only one pair of rows or fewer, 13 and 50, are
// written in place.
constexpr int kCanada = 1;
constexpr int kAlaska = 6;
constexpr int kVenezuela = 148;
constexpr int kBermuda = 64;
constexpr int kPuertoRico = 202;
constexpr int kUsa = 291;

// Read a row as field, entity, state, value, form, then reason or extension. For example, cqz with
// 05 in the United States expects 5, and with 14 expects no form and a reason, because 14 is
// within 1 to 40 but not among that entity's zones. The range is tested before the entity's own
// zones, so ITU zone 91 gets the range reason although the row has an entity.
const SCase kCases[] = {
    // STATE: codes, names (case and accents aside), other entities' codes, entities without.
    {"state code", u"state", kUsa, u"", u"NY", u"NY"},
    {"state code lower case", u"state", kCanada, u"", u"on", u"ON"},
    {"state name", u"state", kCanada, u"", u"Ontario", u"ON"},
    {"state name, no case or accents", u"state", kCanada, u"", u"QUEBEC", u"QC"},
    {"state name with accent", u"state", kCanada, u"", u"Québec", u"QC"},
    {"another entity's state", u"state", kVenezuela, u"", u"NY", nullptr,
     u"NY is not a state of Venezuela"},
    {"a province in the United States", u"state", kUsa, u"", u"ON", nullptr,
     u"ON is not a state of United States of America"},
    {"entity without subdivisions", u"state", kBermuda, u"", u"PG", nullptr,
     u"PG is not a state of Bermuda, which has none"},
    {"no entity", u"state", kNoEntity, u"", u"NY", nullptr,
     u"NY cannot be checked: the record has no DXCC entity"},
    {"import-only subdivision", u"state", 50, u"", u"DF", nullptr,
     u"DF is an import-only state of Mexico"},
    // CNTY: ST,County of the record's state; Alaska enumerated; others not written.
    {"county of the record's state", u"cnty", kUsa, u"NY", u"NY,Kings", u"NY,Kings"},
    {"county blanks and case", u"cnty", kUsa, u"ny", u"ny , Kings", u"NY,Kings"},
    {"state alone", u"cnty", kUsa, u"NY", u"NY", nullptr, u"NY is a state without its county"},
    {"county without state", u"cnty", kUsa, u"NY", u"Kings", nullptr,
     u"Kings is a county without its state"},
    {"county of another state", u"cnty", kUsa, u"NJ", u"NY,Kings", nullptr,
     u"NY,Kings is not a county of NJ"},
    {"county, record without state", u"cnty", kUsa, u"", u"NY,Kings", nullptr,
     u"NY,Kings cannot be checked: the record has no state"},
    {"Alaska enumerated", u"cnty", kAlaska, u"AK", u"ak,anchorage", u"AK,Anchorage"},
    {"Alaska not enumerated", u"cnty", kAlaska, u"AK", u"AK,Kings", nullptr,
     u"AK,Kings is not a county of Alaska"},
    {"county outside the US entities", u"cnty", kCanada, u"ON", u"York", nullptr,
     u"York is not a county of Canada, which has none in ADIF"},
    // Zones: whole numbers in range and among the entity's.
    {"CQ zone leading zero", u"cqz", kUsa, u"", u"05", u"5"},
    {"CQ zone of another entity", u"cqz", kUsa, u"", u"14", nullptr,
     u"CQ zone 14 is not a zone of United States of America"},
    // Antarctica's stations lie in seven CQ zones, 38 among them (the source table had 28).
    {"CQ zone 38 of Antarctica", u"cqz", 13, u"", u"38", u"38"},
    {"CQ zone 28 is not Antarctica's", u"cqz", 13, u"", u"28", nullptr,
     u"CQ zone 28 is not a zone of Antarctica"},
    {"CQ zone out of range", u"cqz", kNoEntity, u"", u"41", nullptr,
     u"CQ zone 41 is outside 1 to 40"},
    {"CQ zone not a number", u"cqz", kUsa, u"", u"5a", nullptr,
     u"CQ zone 5a is not a whole number"},
    {"CQ zone, no entity: range alone", u"cqz", kNoEntity, u"", u"14", u"14"},
    {"ITU zone", u"ituz", kUsa, u"", u"08", u"8"},
    {"ITU zone of another entity", u"ituz", kCanada, u"", u"8", nullptr,
     u"ITU zone 8 is not a zone of Canada"},
    {"ITU zone out of range", u"ituz", kUsa, u"", u"91", nullptr,
     u"ITU zone 91 is outside 1 to 90"},
    // DXCC: listed, not deleted; 0 allowed.
    {"dxcc", u"dxcc", kNoEntity, u"", u"0291", u"291"},
    {"dxcc none", u"dxcc", kNoEntity, u"", u"0", u"0"},
    {"dxcc deleted", u"dxcc", kNoEntity, u"", u"2", nullptr,
     u"2 is a deleted DXCC entity (Abu Ail Is.)"},
    {"dxcc unknown", u"dxcc", kNoEntity, u"", u"999", nullptr, u"999 is not a DXCC entity code"},
    // IOTA.
    {"iota lower case short", u"iota", kNoEntity, u"", u"eu5", u"EU-005"},
    {"iota blank", u"iota", kNoEntity, u"", u"EU 5", u"EU-005"},
    {"iota form", u"iota", kNoEntity, u"", u"NA-128", u"NA-128"},
    {"iota continent", u"iota", kNoEntity, u"", u"XX-001", nullptr,
     u"XX-001 is not an IOTA reference (continent-number, as EU-005)"},
    {"iota long number", u"iota", kNoEntity, u"", u"EU-1234", nullptr,
     u"EU-1234 is not an IOTA reference (continent-number, as EU-005)"},
    // GRIDSQUARE.
    {"grid pair case", u"gridsquare", kNoEntity, u"", u"fn31PR", u"FN31pr"},
    {"grid 8", u"gridsquare", kNoEntity, u"", u"FN31pr45", u"FN31pr45"},
    {"grid 10 gives an extension", u"gridsquare", kNoEntity, u"", u"FN31pr45XB", u"FN31pr45",
     u"xb"},
    {"grid odd length", u"gridsquare", kNoEntity, u"", u"FN3", nullptr,
     u"FN3 is not a locator of 2, 4, 6 or 8 characters (or 10, 12)"},
    {"grid field letter past R", u"gridsquare", kNoEntity, u"", u"FS31", nullptr,
     u"FS31 is not a locator of 2, 4, 6 or 8 characters (or 10, 12)"},
    // LAT, LON.
    {"latitude decimal", u"lat", kNoEntity, u"", u"-33.5", u"-33.5"},
    {"latitude ADIF", u"lat", kNoEntity, u"", u"N040 42.768", u"N040 42.768"},
    {"latitude out of range", u"lat", kNoEntity, u"", u"91", nullptr,
     u"91 is not a latitude (-90 to 90)"},
    {"longitude", u"lon", kNoEntity, u"", u"-179.9", u"-179.9"},
    {"longitude text", u"lon", kNoEntity, u"", u"east", nullptr, u"east is not a longitude"},
    // EMAIL, WEB.
    {"email", u"email", kNoEntity, u"", u"op@example.org", u"op@example.org"},
    {"email two at signs", u"email", kNoEntity, u"", u"op@@example.org", nullptr,
     u"op@@example.org is not an e-mail address"},
    {"email undotted domain", u"email", kNoEntity, u"", u"op@localhost", nullptr,
     u"op@localhost is not an e-mail address"},
    {"email blank", u"email", kNoEntity, u"", u"op @example.org", nullptr,
     u"op @example.org is not an e-mail address"},
    {"web https", u"web", kNoEntity, u"", u"https://example.org/qsl", u"https://example.org/qsl"},
    {"web domain", u"web", kNoEntity, u"", u"www.example.org", u"www.example.org"},
    {"web other scheme", u"web", kNoEntity, u"", u"ftp://example.org", nullptr,
     u"ftp://example.org is not a web address"},
    {"web words", u"web", kNoEntity, u"", u"see QRZ", nullptr, u"see QRZ is not a web address"},
    // COUNTRY: the entity's ADIF name.
    {"country", u"country", kUsa, u"", u"united states of america", u"UNITED STATES OF AMERICA"},
    {"country postal", u"country", kPuertoRico, u"", u"United States", nullptr,
     u"United States is not the name of Puerto Rico (PUERTO RICO)"},
};

// Needs no set-up of its own; it only carries the row to the test body.
class ValueRules : public testing::TestWithParam<SCase> {};

TEST_P(ValueRules, GivesTheFormOrTheReason) {
    const SCase& c = GetParam();
    // The argument order differs from the table's: the value comes second here but after the state
    // in a row. Field, value and state are all text, so a swap would still compile.
    const SCheckedValue checked =
        CheckFieldValue(c.m_pszField, c.m_pszValue, c.m_nEntity, c.m_pszState);
    // Without a form the last column holds a reason, so this branch has to return before that
    // column is compared with the extension.
    if (c.m_pszForm == nullptr) {
        EXPECT_EQ(checked.m_eVerdict, EValueVerdict::kInvalid);
        EXPECT_EQ(ToUtf8(checked.m_strReason), ToUtf8(c.m_pszReasonOrExtension));
        // A refused value comes back exactly as given, 5a as 5a, and not half normalised.
        EXPECT_EQ(ToUtf8(checked.m_strValue), ToUtf8(c.m_pszValue));
        return;
    }
    // Stops at an unexpected refusal and prints its reason, since the comparisons below would then
    // only add noise.
    ASSERT_TRUE(checked.IsValid()) << ToUtf8(checked.m_strReason);
    EXPECT_EQ(ToUtf8(checked.m_strValue), ToUtf8(c.m_pszForm));
    // Empty in all rows but the locator of ten characters: FN31pr45XB is split into the form
    // FN31pr45 and the extension xb, in lower case.
    EXPECT_EQ(ToUtf8(checked.m_strExtension), ToUtf8(c.m_pszReasonOrExtension));
    // The verdict follows from the row itself: NY given and NY expected is kValid, 05 given and 5
    // expected is kNormalised. The std::u16string makes this a comparison of characters; two bare
    // pointers would compare addresses.
    EXPECT_EQ(checked.m_eVerdict, std::u16string(c.m_pszForm) == c.m_pszValue
                                      ? EValueVerdict::kValid
                                      : EValueVerdict::kNormalised);
    // A normalised value carries no reason either, so a filled reason goes with a refusal.
    EXPECT_TRUE(checked.m_strReason.empty());
}

// Builds readable test names from the rows, as gtest accepts only letters, digits and underscores:
// "grid 8" becomes grid_8.
INSTANTIATE_TEST_SUITE_P(Cases, ValueRules, testing::ValuesIn(kCases), [](const auto& row) {
    std::string strName;
    // The cast is needed because std::isalnum is undefined for negative values, which a plain char
    // may hold.
    for (const char* psz = row.param.m_pszName; *psz != '\0'; ++psz)
        strName += std::isalnum(static_cast<unsigned char>(*psz)) ? *psz : '_';
    return strName;
});

// Two blanks count as empty and are kValid, not kNormalised. This holds before any other rule: a
// cnty value in Venezuela, or one without a state, would be refused if it had text.
TEST(ValueRules, EmptyValuesAreValidEverywhere) {
    for (const char16_t* pszField : {u"dxcc", u"state", u"cnty", u"cqz", u"ituz", u"iota",
                                     u"gridsquare", u"lat", u"lon", u"email", u"web", u"country"}) {
        SCOPED_TRACE(ToUtf8(pszField));
        EXPECT_TRUE(IsCheckedField(pszField));
        EXPECT_EQ(CheckFieldValue(pszField, u"  ", kVenezuela, u"").m_eVerdict,
                  EValueVerdict::kValid);
    }
    // A field without a rule is reported as unchecked, which tells it apart from a checked field
    // whose value is fine.
    EXPECT_FALSE(IsCheckedField(u"name"));
}

TEST(AdifTables, EntitiesNamesAndZones) {
    // Deleted entities name a record's entity (an old QSO's) but are never written as dxcc.
    EXPECT_EQ(FindEntityCode(u" 2 "), 2);
    EXPECT_TRUE(IsDeletedEntity(2));
    // An unlisted number and a number with trailing text both give kNoEntity; 29a is not read as
    // 29.
    EXPECT_EQ(FindEntityCode(u"999"), kNoEntity);
    EXPECT_EQ(FindEntityCode(u"29a"), kNoEntity);
    // 0 is returned as a code, in line with the dxcc row that accepts it, yet it has no country
    // name.
    EXPECT_EQ(FindEntityCode(u"0"), 0);
    // An entity has two names: this one in ADIF capitals, which the country field expects, and the
    // title below, which the reasons quote.
    EXPECT_EQ(ToUtf8(GetEntityCountry(kUsa)), "UNITED STATES OF AMERICA");
    EXPECT_EQ(ToUtf8(GetEntityCountry(0)), "");
    EXPECT_EQ(ToUtf8(GetEntityTitle(kUsa)), "United States of America");
    // An entity the program's own name list lacks gets a readable form of the ADIF name.
    EXPECT_EQ(ToUtf8(GetEntityTitle(522)), "Republic of Kosovo");
    // Agrees with the Bermuda row of the table, whose reason ends in "which has none".
    EXPECT_FALSE(HasStates(kBermuda));
    EXPECT_TRUE(HasStates(kCanada));
    // Quoted names with commas are read whole.
    EXPECT_EQ(ToUtf8(GetEntityCountry(124)), "JUAN DE NOVA, EUROPA");
    const SEntity* pUsa = CAdifTables::Get().FindEntity(kUsa);
    // The lookup returns a pointer, so the test must stop on null before reading the zones.
    ASSERT_NE(pUsa, nullptr);
    // These zones explain two rows of the table: 05 is accepted as 5, and 14 is refused.
    EXPECT_EQ(pUsa->m_vecCQZones, (std::vector<int>{3, 4, 5}));
    // Guards the reading of the whole table; a row lost or split shows here as another count.
    // Adding an entity means raising this number.
    EXPECT_EQ(CAdifTables::Get().GetEntities().size(), 403u);
}

}  // namespace
