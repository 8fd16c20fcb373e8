/*
 * Exercises how a second callbook fills in what the first one lacks: the home call found in a
 * portable call, the decision to ask the fallback, the merge of both answers and the credentials
 * kept for the two roles. Answers are built in memory by MakeData and settings live in a memory
 * profile, so no server is needed. The merge test depends on its order: merge, then note the
 * primary's source, then make the names common once more on a copy.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "callbook/credentials.h"
#include "callbook/home_call.h"
#include "callbook/lookup_merge.h"
#include "callbook/normalize_tags.h"
#include "callbook/profile_store.h"
#include "callbook/settings.h"
#include "callbook_test_util.h"

namespace corvane {
namespace {

// Fields are set in the order given, with the empty type that parsed answers also have.
CLookupData MakeData(const std::vector<std::pair<std::u16string, std::u16string>>& vecElements) {
    CLookupData data;
    for (const auto& [strName, strValue] : vecElements)
        data.SetField(strName, u"", strValue);
    return data;
}

// The call is cut at each "/" and the longest part holding both letters and digits wins.
// "DL/W1ABC/P" gives DL, W1ABC and P, of which W1ABC qualifies; in "KH6/W1AW" both parts do, and
// four characters beat three.
TEST(HomeCallTest, TheLongestCompleteCallOfTheParts) {
    const struct {
        const char16_t* m_pszCall;
        const char16_t* m_pszHome;
    } kCases[] = {
        {u"DL/W1ABC/P", u"W1ABC"},
        {u"W1ABC/4", u"W1ABC"},
        {u"EA8/DL1XYZ", u"DL1XYZ"},
        {u"KH6/W1AW", u"W1AW"},
        {u"W1ABC/MM", u"W1ABC"},
        {u"/P", u""},
        {u"VP2V/W1ABC", u"W1ABC"},
        // Equally long parts: the first; no "/" at all: no home call; letters or digits alone
        // and other characters do not make a call sign.
        {u"K1AB/W1XY", u"K1AB"},
        {u"W1ABC", u""},
        {u"W1-AB/QRP", u""},
        {u"9A/P", u"9A"},
        {u"dl/w1abc/p", u"w1abc"},
        {u"//", u""},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(ToUtf8(c.m_pszCall));
        EXPECT_EQ(FindHomeCall(c.m_pszCall), c.m_pszHome);
    }
}

// A record counts as located by a grid or a coordinate, and a grid of blanks counts as none. The
// names are still the service's own here, so "longitude" must be recognised as well as "lat".
TEST(FallbackMergeTest, TheFallbackIsNeededForNotFoundOrNoLocation) {
    const struct {
        const char* m_pszName;
        CLookupData m_data;
        bool m_bNeeded;
    } kCases[] = {
        {"QRZ not found", MakeData({{u"Error", u"Not found: W1XYZ"}, {u"Key", u"k"}}), true},
        {"HamQTH not found", MakeData({{u"error", u"Callsign not found"}}), true},
        {"found, name only", MakeData({{u"call", u"W1XYZ"}, {u"fname", u"Al"}}), true},
        {"found, empty grid", MakeData({{u"call", u"W1XYZ"}, {u"grid", u" "}}), true},
        {"found with grid", MakeData({{u"call", u"W1XYZ"}, {u"grid", u"FN31"}}), false},
        {"found with lat", MakeData({{u"call", u"W1XYZ"}, {u"lat", u"41.7"}}), false},
        {"HamQTH longitude", MakeData({{u"callsign", u"w1xyz"}, {u"longitude", u"-72"}}), false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.m_pszName);
        EXPECT_EQ(NeedsFallback(c.m_data), c.m_bNeeded);
    }
}

// The primary's elements stay, the fallback adds what the primary lacks after the names are
// made common, and the sources say who gave what. The merged answer keeps the primary's values
// when FillRecord makes the names common once more.
TEST(FallbackMergeTest, ThePrimaryWinsAndEachElementKeepsItsSource) {
    // Not const, because the merge writes the fallback's elements into it.
    CLookupData primary = MakeData({{u"call", u"OK1XMPL"},
                                    {u"fname", u"Jana"},
                                    {u"name", u"Vzorova"},
                                    {u"land", u"Czechia"},
                                    {u"qslmgr", u"OK1QSL"}});
    // Both "adr_country" and "country" lead to "land", which the primary has already, so neither
    // may come through the merge.
    const CLookupData fallback = MakeData({{u"callsign", u"ok1xmpl"},
                                           {u"adr_name", u"Jana V."},
                                           {u"adr_country", u"Czech Republic"},
                                           {u"country", u"Czech Republic"},
                                           {u"grid", u"jo70dc"},
                                           {u"latitude", u"50.10"},
                                           {u"qsl_via", u"OK1BURO"},
                                           {u"email", u"jana@example.invalid"}});
    CElementSources mapSources;
    // The merge notes the elements it adds under HamQTH. NoteSources then sees those same elements
    // in the merged data and must leave their entries alone, naming QRZ.com just for the rest;
    // "grid" below shows it.
    MergeLookupData(primary, fallback, u"HamQTH", mapSources);
    NoteSources(primary, u"QRZ.com", mapSources);

    // Normalizing copies a source element over a filled target. Had "adr_name" stayed in the
    // merged data, this second pass would turn "Jana" into "Jana V.".
    CLookupData refilled = primary;
    NormalizeTagNames(refilled);
    for (const CLookupData* pData : {&primary, &refilled}) {
        const auto entries = GetEntries(*pData);
        EXPECT_EQ(entries.at(u"call"), u"OK1XMPL");
        EXPECT_EQ(entries.at(u"fname"), u"Jana");  // not HamQTH's adr_name
        EXPECT_EQ(entries.at(u"land"), u"Czechia");
        EXPECT_EQ(entries.at(u"qslmgr"), u"OK1QSL");
        EXPECT_EQ(entries.at(u"grid"), u"jo70dc");
        EXPECT_EQ(entries.at(u"lat"), u"50.10");
        EXPECT_EQ(entries.at(u"email"), u"jana@example.invalid");
    }
    // A fallback element that the renaming would copy over the primary's is left out.
    EXPECT_EQ(primary.FindField(u"adr_name"), nullptr);
    // Left in, this one would replace OK1QSL by OK1BURO. "country" would replace "land" directly,
    // and "adr_country" would get there by way of "country".
    EXPECT_EQ(primary.FindField(u"qsl_via"), nullptr);
    EXPECT_EQ(primary.FindField(u"country"), nullptr);
    EXPECT_EQ(primary.FindField(u"adr_country"), nullptr);
    EXPECT_EQ(primary.FindField(u"callsign"), nullptr);
    // An element only the fallback had comes under both names.
    EXPECT_NE(primary.FindField(u"latitude"), nullptr);

    EXPECT_EQ(mapSources.at(u"call"), u"QRZ.com");
    EXPECT_EQ(mapSources.at(u"fname"), u"QRZ.com");
    EXPECT_EQ(mapSources.at(u"grid"), u"HamQTH");
    EXPECT_EQ(mapSources.at(u"lat"), u"HamQTH");
    EXPECT_EQ(mapSources.at(u"email"), u"HamQTH");
    // Covers the elements not named above, such as "name" and "latitude": whatever the merged
    // answer holds must have a source.
    primary.Walk([&](const CADIFField& field) {
        EXPECT_EQ(mapSources.count(field.m_strName), 1u) << ToUtf8(field.m_strName);
    });
}

TEST(FallbackCredentialsTest, KeptApartAndErasedByTheirOwnReset) {
    CMemoryProfileStore profile;
    // An empty profile gives the defaults: no fallback site, and the portable home call switched
    // on.
    EXPECT_EQ(ReadSetting(profile, settings::kFallback), u"");
    EXPECT_EQ(ReadSetting(profile, settings::kPortableHomeCall), 1);
    // Leaving out the role means the primary. Both sets go into the same profile, so the second
    // store must not touch what the first one wrote.
    StoreCredentials(profile, {u"QRZ.com", u"N0USER", u"primary"});
    StoreCredentials(profile, {u"HamQTH", u"N0USER-H", u"fallback"}, ECallbookRole::kFallback);

    const SCredentials primary = LoadCredentials(profile);
    EXPECT_EQ(primary.m_strSite, u"QRZ.com");
    EXPECT_EQ(primary.m_strCall, u"N0USER");
    EXPECT_EQ(primary.m_strPassword, u"primary");
    const SCredentials fallback = LoadCredentials(profile, ECallbookRole::kFallback);
    EXPECT_EQ(fallback.m_strSite, u"HamQTH");
    EXPECT_EQ(fallback.m_strCall, u"N0USER-H");
    EXPECT_EQ(fallback.m_strPassword, u"fallback");
    // Reads the raw keys with the default "absent", which tells a missing key from one stored
    // empty.
    EXPECT_EQ(profile.GetProfileString(u"Corvane", u"Fallback", u"absent"), u"HamQTH");
    EXPECT_EQ(profile.GetProfileString(u"Corvane", u"FallbackCall", u"absent"), u"N0USER-H");

    // Loading again afterwards shows that the profile itself changed. Call and password go, while
    // the primary's password has to survive.
    EraseFallbackCredentials(profile);
    const SCredentials erased = LoadCredentials(profile, ECallbookRole::kFallback);
    EXPECT_EQ(erased.m_strSite, u"HamQTH");  // the window's Fallback choice stays
    EXPECT_EQ(erased.m_strCall, u"");
    EXPECT_EQ(erased.m_strPassword, u"");
    EXPECT_EQ(LoadCredentials(profile).m_strPassword, u"primary");
}

}  // namespace
}  // namespace corvane
