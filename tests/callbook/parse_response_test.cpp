/*
 * Checks the path from a callbook's XML text to common element names: a session parses an answer
 * into lookup data, finding tags with NextTag and decoding values as DecodeXmlText does, and
 * NormalizeTagNames then copies service-specific names to the common ones. Tables of whole
 * answers, short hand-made texts and single calls each pin one layer. The scanner is deliberately
 * narrower than an XML parser, and its odd results on malformed text are expected values here. A
 * change to it that seems harmless can therefore fail a row.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "adif/text.h"
#include "callbook/callbook_session.h"
#include "callbook/normalize_tags.h"
#include "callbook_test_util.h"
#include "support/fixture_corpus.h"

namespace corvane {
namespace {

using CEntries = std::map<std::u16string, std::u16string>;

// Gives each text a session and an empty profile of its own, so nothing is left from an earlier
// parse. The result is a copy because the session ends with this function, and it is not null, so
// callers may dereference it even after a failure.
std::unique_ptr<CLookupData> Parse(const std::u16string& strText) {
    CMemoryProfileStore profile;
    CScriptedSessionUi ui;
    CCallbookSession session(profile, ui);
    session.ParseResponse(strText);
    // A fatal assertion can't be used in a function that returns a value, hence the second check
    // below.
    EXPECT_NE(session.GetLookupData(), nullptr);
    auto pData = std::make_unique<CLookupData>();
    if (session.GetLookupData())
        *pData = *session.GetLookupData();
    return pData;
}

// An answer file: the number of leaf elements (counted line by line outside this code) and a
// selection of their values; names that must not appear (containers, declarations).
struct SAnswerCase {
    const char* m_pszFile;
    // Compared with the total, so an element that is missing or too many shows up even if it is
    // not in the selection.
    int m_nEntries;
    std::vector<std::pair<std::u16string, std::u16string>> m_expected;
    // Names that must be missing from the result, whether as containers or because the service
    // left them out of this answer.
    std::vector<std::u16string> m_absent;
};

// These elements hold other elements. Their opening tag is followed by another opening tag, not by
// their own closing tag, so nothing is stored for them.
const std::vector<std::u16string> kQRZContainers = {u"Callsign", u"Session", u"QRZDatabase"};

// The suite's own answers, one of each kind the services give.
const SAnswerCase kOwnAnswers[] = {
    {"qrz_lookup_full_us.xml",
     37,
     {{u"call", u"N7XMPL"},
      {u"fname", u"ROSA M"},
      {u"addr1", u"400 W SAMPLE MESA DR"},
      {u"land", u"USA"},
      {u"lat", u"35.19850"},
      {u"MSA", u"0000"},
      {u"born", u"1971"},
      {u"Key", u"f1c7i0nal0000000000000000000000000001"}},
     kQRZContainers},
    {"qrz_lookup_full_us_xmlns.xml",
     40,
     {{u"county", u"Monterey"},
      {u"fips", u"06053"},
      {u"SubExp", u"Thu Jan  1 00:00:00 2037"},
      {u"Key", u"f1c7i0nal0000000000000000000000002"}},
     kQRZContainers},
    {"qrz_lookup_full_dx.xml",
     32,
     {{u"call", u"VK2XMPL"},
      {u"addr1", u"Unit 3, 17 Example Parade"},
      {u"qslmgr", u"LoTW or eQSL, no cards"},
      {u"iota", u"OC-001"},
      {u"efdate", u"0000-00-00"},
      {u"name_fmt", u"Alice Tester"}},
     {u"state", u"county", u"Callsign"}},
    {"qrz_lookup_partial_club.xml",
     13,
     {{u"attn", u"MARY T EXAMPLE"}, {u"TimeZone", u"Eastern"}, {u"GMTOffset", u"-5"}},
     {u"fname", u"state", u"Callsign"}},
    {"qrz_lookup_nonsubscriber.xml",
     11,
     {{u"addr2", u"PORT SAMPLE NSW"},
      {u"SubExp", u"non-subscriber"},
      {u"Message", u"A subscription is required to access the complete record."}},
     {u"addr1", u"grid"}},
    {"qrz_not_found.xml",
     5,
     {{u"Error", u"Not found: G0XNONE"},
      {u"Key", u"f1c7i0nal000000000000000000000008"},
      {u"GMTime", u"Mon Jun 10 18:31:00 2024"}},
     {u"call"}},
    {"qrz_session_timeout.xml", 2, {{u"Error", u"Session Timeout"}}, {u"Key"}},
    {"qrz_invalid_session_key.xml", 1, {{u"Error", u"Invalid session key"}}, {u"Key"}},
    {"qrz_login_refused.xml", 1, {{u"Error", u"Username/password incorrect"}}, {u"Key"}},
    {"qrz_login_ok.xml",
     5,
     {{u"Key", u"f1c7i0nal000000000000000000000006"},
      {u"Count", u"12"},
      {u"Remark", u"cpu: 0.162s"}},
     kQRZContainers},
    {"qrz_login_ok_nonsubscriber.xml",
     5,
     {{u"Key", u"f1c7i0nal000000000000000000000007"}, {u"SubExp", u"non-subscriber"}},
     kQRZContainers},
    {"hamqth_search_full.xml",
     28,
     {{u"callsign", u"ok1xmpl"},
      {u"qth", u"Vzorov u Prahy"},
      {u"adr_street1", u"Nadrazni 12"},
      {u"adif", u"503"},
      {u"grid", u"jo70dc"},
      {u"utc_offset", u"-1"},
      {u"web", u"https://example.invalid/ok1xmpl"}},
     {u"search", u"HamQTH"}},
    {"hamqth_login_ok.xml",
     1,
     {{u"session_id", u"f1c7i0nal0000000000000000000000000000009"}},
     {u"session"}},
    {"hamqth_login_refused.xml", 1, {{u"error", u"Wrong user name or password"}}, {}},
    {"hamqth_not_found.xml", 1, {{u"error", u"Callsign not found"}}, {}},
    {"hamqth_session_expired.xml", 1, {{u"error", u"Session does not exist or expired"}}, {}},
};

// The answers the services published, in the corpus beside the clone.
const SAnswerCase kPublished[] = {
    {"qrz_lookup_full_spec_v133.xml",
     45,
     {{u"call", u"AA7BQ"},
      {u"fname", u"FRED L"},
      {u"addr1", u"8711 E PINNACLE PEAK RD 193"},
      {u"land", u"USA"},
      {u"lat", u"34.23456"},
      {u"MSA", u"6200"},
      {u"born", u"1953"},
      {u"Key", u"2331uf894c4bd29f3923f3bacf02c532d7bd9"}},
     kQRZContainers},
    {"qrz_lookup_full_real_v136_vk1ao.xml",
     37,
     {{u"call", u"VK1AO"},
      {u"qslmgr", u"eQSL, LoTW, HRDLOG.net, ClubLog and OQRS (see below)"},
      {u"iota", u"OC-001"},
      {u"efdate", u"0000-00-00"},
      {u"name_fmt", u"Alan McDonald"},
      {u"Key", u"64772b0a412573xxxd61071d6fac6d19"}},
     kQRZContainers},
    {"qrz_lookup_nonsubscriber_real_v136_vk1ao.xml",
     11,
     {{u"addr2", u"Yellowtail Way NSW"},
      {u"SubExp", u"non-subscriber"},
      {u"Message", u"A subscription is required to access the complete record."}},
     {u"addr1", u"grid"}},
    {"qrz_lookup_partial_real_2021_w1aw_attn.xml",
     15,
     {{u"attn", u"JOSEPH P CARCIA III"}, {u"TimeZone", u"Eastern"}, {u"GMTOffset", u"-5"}},
     {u"fname", u"Callsign"}},
    {"qrz_lookup_real_2019_f2jd_xref.xml",
     38,
     {{u"call", u"F2JD"},
      {u"xref", u"HR5/F2JD"},
      {u"addr1", u"Boucle de l'Observatoite - Le Mont Revard"},
      {u"GMTime", u"Fri Mar  8 23:26:34 2019"}},
     {u"state", u"county"}},
    {"qrz_lookup_real_2019_wy8i_us.xml",
     45,
     {{u"name", u"ODAM, JR"}, {u"county", u"Saint Clair"}, {u"DST", u"Y"}, {u"lotw", u"0"}},
     kQRZContainers},
    {"qrz_lookup_real_2020_w6op_us_full.xml",
     46,
     {{u"county", u"San Joaquin"},
      {u"fips", u"06077"},
      {u"Key", u"fb2e6a25bbcbd20474b0a5415b7995b8"}},
     kQRZContainers},
    {"qrz_not_found_real_2021_r0at.xml",
     6,
     {{u"Error", u"Not found: R0AT"}, {u"Key", u"6c68f99260205b52dfc90dba54f8d059"}},
     {u"call"}},
    {"qrz_not_found_real_2020_tx4ykp.xml", 6, {{u"Error", u"Not found: TX4YKP"}}, {u"call"}},
    {"qrz_not_found_spec_v133.xml",
     3,
     {{u"Error", u"Not found: g1srdd"},
      {u"Key", u"1232u4eaf13b8336d61982c1fd1099c9a38ac"},
      {u"GMTime", u"Sun Nov 16 05:07:14 2003"}},
     {u"call"}},
    {"qrz_session_timeout_spec_v133.xml", 2, {{u"Error", u"Session Timeout"}}, {u"Key"}},
    {"qrz_invalid_session_key_reconstructed.xml",
     1,
     {{u"Error", u"Invalid session key"}},
     {u"Key"}},
    {"qrz_bad_password_reconstructed.xml",
     1,
     {{u"Error", u"Username/password incorrect"}},
     {u"Key"}},
    {"qrz_dxcc_291_spec_v133.xml",
     14,
     {{u"dxcc", u"291"}, {u"name", u"United States"}, {u"lon", u"-97.470703"}},
     {u"DXCC"}},
    {"qrz_login_ok_spec_v133.xml",
     4,
     {{u"Key", u"2331uf894c4bd29f3923f3bacf02c532d7bd9"}, {u"Count", u"123"}},
     kQRZContainers},
    {"qrz_login_ok_real_2019.xml",
     5,
     {{u"Key", u"d078471d55aef6e17fb566ef6e381e03"}, {u"Remark", u"cpu: 0.162s"}},
     kQRZContainers},
    {"qrz_login_ok_nonsubscriber_real_2015.xml",
     5,
     {{u"Key", u"3b1fd1d3ba495189984f93ff67bd45b6"}, {u"SubExp", u"non-subscriber"}},
     kQRZContainers},
    {"hamqth_search_full_doc.xml",
     30,
     {{u"callsign", u"ok2cqr"},
      {u"adr_street1", u"17. listopadu 1065"},
      {u"adif", u"503"},
      {u"grid", u"jo70gg"},
      {u"utc_offset", u"-1"},
      {u"web", u"https://www.ok2cqr.com"},
      {u"picture", u"https://www.hamqth.com/userfiles/o/ok/ok2cqr/_profile/ok2cqr_nove.jpg"}},
     {u"search", u"HamQTH"}},
    {"hamqth_login_ok_doc.xml",
     1,
     {{u"session_id", u"09b0ae90050be03c452ad235a1f2915ad684393c"}},
     {u"session"}},
    {"hamqth_login_wrong_password_doc.xml", 1, {{u"error", u"Wrong user name or password"}}, {}},
    {"hamqth_not_found_doc.xml", 1, {{u"error", u"Callsign not found"}}, {}},
    {"hamqth_session_expired_reconstructed.xml",
     1,
     {{u"error", u"Session does not exist or expired"}},
     {}},
};

// A fatal failure in here leaves just this function, so the caller's loop goes on with the next
// file.
void CheckAnswer(const std::string& u8Text, const SAnswerCase& c) {
    // An empty text would fail nearly every check below; stopping here shows the one cause
    // instead.
    ASSERT_FALSE(u8Text.empty());
    auto pData = Parse(FromUtf8(u8Text));
    EXPECT_EQ(pData->GetCount(), c.m_nEntries);
    for (const auto& [strName, strValue] : c.m_expected) {
        // Declared anew for each element, so a failed GetField can't pass with the value of the
        // one before.
        std::u16string strType, strGot;
        EXPECT_EQ(pData->GetField(strName, strType, strGot), 0) << ToUtf8(strName);
        EXPECT_EQ(strGot, strValue) << ToUtf8(strName);
        // XML answers carry no type for an element, so it stays empty.
        EXPECT_EQ(strType, u"");
    }
    for (const std::u16string& strName : c.m_absent)
        EXPECT_EQ(pData->FindField(strName), nullptr) << ToUtf8(strName);
}

TEST(ParseResponseTest, OwnAnswers) {
    for (const SAnswerCase& c : kOwnAnswers) {
        SCOPED_TRACE(c.m_pszFile);
        CheckAnswer(ReadCallbookFixture(c.m_pszFile), c);
    }
}

TEST(ParseResponseTest, PublishedAnswers) {
    const std::filesystem::path dir = GetCorpusDirOrSkip("callbook");
    // The helper can't return from the test on its caller's behalf. An empty path means there is
    // no corpus, and the test ends here.
    if (dir.empty())
        return;
    for (const SAnswerCase& c : kPublished) {
        SCOPED_TRACE(c.m_pszFile);
        CheckAnswer(ReadAnswerFile(dir / c.m_pszFile), c);
    }
}

// A short text and all that the parser may store from it. Unlike SAnswerCase, the expected map is
// complete, so one element too many fails the case.
struct SScanCase {
    const char* m_pszName;
    std::u16string m_strText;
    CEntries m_expected;
};

// A value is stored when the next tag, without its first character, equals the opening tag: "a"
// and "/a" match, and so do "n" and "%n". An attribute makes the names differ, so that element is
// lost. In "<b>x < y</b>" the stray "<" opens a tag "y</b", which costs b alone. In "<b>x > y</b>"
// a ">" comes before the next "<", NextTag fails and the scan ends, so c is lost too.
const SScanCase kScanCases[] = {
    {"siblings, blanks trimmed", u"<a>1</a><b>  two \t</b>", {{u"a", u"1"}, {u"b", u"two"}}},
    {"container not stored", u"<r>\n <x>v</x>\n</r>", {{u"x", u"v"}}},
    {"attribute in the opening tag", u"<call type=\"x\">K1A</call><n>1</n>", {{u"n", u"1"}}},
    {"empty pair and self-closing tag", u"<e></e><s/>", {{u"e", u""}}},
    {"greater-than in text ends the scan", u"<a>1</a><b>x > y</b><c>3</c>", {{u"a", u"1"}}},
    {"less-than in text loses only that element",
     u"<a>1</a><b>x < y</b><c>3</c>",
     {{u"a", u"1"}, {u"c", u"3"}}},
    {"case kept", u"<Call>K1A</Call>", {{u"Call", u"K1A"}}},
    {"closing tag's first character not checked",
     u"<qth>Here<Xqth><n>1<%n>",
     {{u"qth", u"Here"}, {u"n", u"1"}}},
    {"last of two wins", u"<qth>first</qth><qth>second</qth>", {{u"qth", u"second"}}},
    {"declaration and comment never match",
     u"<?xml version=\"1.0\"?><!-- note --><a>1</a>",
     {{u"a", u"1"}}},
    {"CDATA not recognised", u"<a><![CDATA[x]]></a><b>2</b>", {{u"b", u"2"}}},
    {"empty tag breaks the pairing", u"<a>1<>2</a><b>2</b>", {{u"b", u"2"}}},
    {"eor never stored", u"<eor>x</eor><n>1</n>", {{u"n", u"1"}}},
    {"blanks inside the brackets", u"< a >1</a>", {{u"a", u"1"}}},
    {"Unicode blanks trimmed", u"<a>\u00A0\u3000v\u2003</a>", {{u"a", u"v"}}},
    {"greater-than before the first tag ends the scan", u"x > y<a>1</a>", {}},
    {"unclosed last tag", u"<a>1</a><b>2</b", {{u"a", u"1"}}},
    {"ampersand without a reference kept", u"<n>AT&T &amp x</n>", {{u"n", u"AT&T &amp x"}}},
    {"no tags at all", u"plain text", {}},
    {"empty text", u"", {}},
    {"entities decoded",
     u"<n>Smith &amp; Sons &lt;QSL&gt; &quot;Q&quot; &apos;s</n>",
     {{u"n", u"Smith & Sons <QSL> \"Q\" 's"}}},
    {"character references decoded before trimming",
     u"<n>&#32;x&#65;&#x42;&#x9;</n>",
     {{u"n", u"xAB"}}},
    {"escaped greater-than does not end the scan",
     u"<a>x &gt; y</a><b>2</b>",
     {{u"a", u"x > y"}, {u"b", u"2"}}},
};

// Some rows fix the order of the steps. Tags are found before entities are decoded, so "&gt;"
// doesn't end the scan as a bare ">" does. Decoding comes before trimming, so
// "&#32;x&#65;&#x42;&#x9;" first becomes " xAB" with a tab at its end and then "xAB".
TEST(ParseResponseTest, ScannerCases) {
    for (const SScanCase& c : kScanCases) {
        SCOPED_TRACE(c.m_pszName);
        EXPECT_EQ(GetEntries(*Parse(c.m_strText)), c.m_expected);
    }
}

TEST(ParseResponseTest, EachAnswerReplacesTheLookupData) {
    CMemoryProfileStore profile;
    CScriptedSessionUi ui;
    CCallbookSession session(profile, ui);
    // Null means that nothing has been parsed yet, which differs from an answer without elements,
    // checked at the end.
    EXPECT_EQ(session.GetLookupData(), nullptr);
    session.ParseResponse(u"<a>1</a><b>2</b>");
    session.ParseResponse(u"<b>3</b>");
    ASSERT_NE(session.GetLookupData(), nullptr);
    // Element a is gone: a new answer is not merged into the old one. The parentheses keep the
    // macro from splitting its argument at the comma inside the braces.
    EXPECT_EQ(GetEntries(*session.GetLookupData()), (CEntries{{u"b", u"3"}}));
    session.ParseResponse(u"");
    ASSERT_NE(session.GetLookupData(), nullptr);
    EXPECT_EQ(session.GetLookupData()->GetCount(), 0);
}

// One call of NextTag with its inputs and everything it sets. The outputs are defined on failure
// as well, so they are checked in both cases.
struct SNextTagCase {
    const char* m_pszName;
    std::u16string m_strText;
    // May lie past the end or be negative; both give "no tag" instead of reading outside the text.
    int64_t m_nStart;
    // 0 when a tag was read, -1 when there is none.
    int m_nResult;
    // The name with its blanks trimmed. It is empty both for "<>" and on failure, so the result
    // has to be looked at to tell the two apart.
    std::u16string m_strTag;
    // Index of the first "<" and, in the next field, of the first ">" from the start position, or
    // -1. They are reported on failure too.
    int64_t m_nOpen;
    int64_t m_nClose;
    // Just past the ">" after a tag, otherwise the length of the text. A loop that calls NextTag
    // again therefore moves on or stops.
    int64_t m_nPosAfter;
};

// In "ab<c>d" the brackets are at 2 and 4, so the scan goes on at 5. In "x>y<z>" the first ">" is
// at 1 and the first "<" at 3; a close before the open is a failure, although "<z>" would be a
// good tag, and the position jumps to the length, 6.
const SNextTagCase kNextTagCases[] = {
    {"tag after text", u"ab<c>d", 0, 0, u"c", 2, 4, 5},
    {"from the middle", u"<a>x<bb>", 3, 0, u"bb", 4, 7, 8},
    {"blanks trimmed", u"< t \t>", 0, 0, u"t", 0, 5, 6},
    {"empty brackets", u"<>", 0, 0, u"", 0, 1, 2},
    {"greater-than first", u"x>y<z>", 0, -1, u"", 3, 1, 6},
    {"no greater-than", u"ab<c", 0, -1, u"", 2, -1, 4},
    {"no tag", u"abc", 0, -1, u"", -1, -1, 3},
    {"at the end", u"<c>", 3, -1, u"", -1, -1, 3},
    {"beyond the end", u"<c>", 10, -1, u"", -1, -1, 3},
    {"negative position", u"<c>", -1, -1, u"", -1, -1, 3},
};

TEST(NextTagTest, Cases) {
    for (const SNextTagCase& c : kNextTagCases) {
        SCOPED_TRACE(c.m_pszName);
        // Values that no case expects, like the "stale" tag below: an output that NextTag leaves
        // unset is noticed, on failure too.
        int64_t nPos = c.m_nStart, nOpen = 99, nClose = 99;
        std::u16string strTag = u"stale";
        EXPECT_EQ(NextTag(c.m_strText, nPos, strTag, nOpen, nClose), c.m_nResult);
        EXPECT_EQ(strTag, c.m_strTag);
        EXPECT_EQ(nOpen, c.m_nOpen);
        EXPECT_EQ(nClose, c.m_nClose);
        EXPECT_EQ(nPos, c.m_nPosAfter);
    }
}

// Anything that is not a known entity or a valid reference stays as it is. Hex digits may be of
// either case, but the "x" must be small. Leading zeros are allowed. Zero, the surrogate 0xD800
// and 1114112, one past the last code point 0x10FFFF, are not characters and are kept as text.
// "&#x1F4FB;" becomes a surrogate pair.
TEST(DecodeXmlTextTest, Cases) {
    const std::pair<std::u16string, std::u16string> kCases[] = {
        {u"a &amp; b", u"a & b"},
        {u"&lt;&gt;&quot;&apos;", u"<>\"'"},
        {u"&#65;&#x42;&#x6a;&#x6A;", u"ABjj"},
        {u"&#x1F4FB;", u"\U0001F4FB"},
        {u"&amp;lt;", u"&lt;"},  // decoded once, not twice
        {u"&amp", u"&amp"},
        {u"& amp;", u"& amp;"},
        {u"&nbsp;", u"&nbsp;"},
        {u"&X41;&#X41;", u"&X41;&#X41;"},
        {u"&#;&#x;", u"&#;&#x;"},
        {u"&#0;&#xD800;&#1114112;", u"&#0;&#xD800;&#1114112;"},
        {u"&#0000000065;&#x00000042;", u"AB"},
        {u"Tom & Jerry;", u"Tom & Jerry;"},
    };
    for (const auto& [strIn, strOut] : kCases) {
        SCOPED_TRACE(ToUtf8(strIn));
        EXPECT_EQ(DecodeXmlText(strIn), strOut);
    }
}

// Each row is tried alone in fresh data, so a wrong pair of names can't hide behind another row's
// result.
TEST(NormalizeTagNamesTest, EachRowCopiesItsSource) {
    const std::pair<std::u16string, std::u16string> kRows[] = {
        {u"callsign", u"call"},      {u"adr_name", u"fname"},     {u"adr_street1", u"addr1"},
        {u"adr_street2", u"addr1a"}, {u"adr_street3", u"addr1b"}, {u"adr_city", u"addr2"},
        {u"us_state", u"state"},     {u"adr_zip", u"zip"},        {u"adr_country", u"country"},
        {u"latitude", u"lat"},       {u"longitude", u"lon"},      {u"us_county", u"county"},
        {u"country", u"land"},       {u"qsl_via", u"qslmgr"},     {u"web", u"url"},
        {u"qsldirect", u"mqsl"},     {u"cq", u"cqzone"},          {u"itu", u"ituzone"},
        {u"qsl", u"qslburo"},        {u"adif", u"dxcc"},
    };
    for (const auto& [strSource, strTarget] : kRows) {
        SCOPED_TRACE(ToUtf8(strSource));
        CLookupData data;
        data.SetField(strSource, u"", u"value of " + strSource);
        // The target is filled first to show that the source wins over a value already there. The
        // source itself stays, so the element is found under both names afterwards.
        data.SetField(strTarget, u"", u"old");
        NormalizeTagNames(data);
        // The complete result: a row that also wrote some other name would fail here.
        CEntries expected{{strSource, u"value of " + strSource},
                          {strTarget, u"value of " + strSource}};
        // One call has to carry the value through both steps, from "adr_country" to "country" and
        // on to "land".
        if (strSource == u"adr_country")  // "country" goes on to "land"
            expected[u"land"] = u"value of adr_country";
        EXPECT_EQ(GetEntries(data), expected);
    }
}

// In the first case "Deutschland" disappears. "country" is overwritten with "Germany" before
// "land" is filled from it; with the two steps the other way round, "land" would end up as
// "Deutschland". The third case shows that a target whose source is absent keeps its value and is
// not cleared.
TEST(NormalizeTagNamesTest, CountryChainAndAbsentSources) {
    struct SCase {
        const char* m_pszName;
        // Both maps are complete: the elements before the call and those after it.
        CEntries m_in;
        CEntries m_out;
    };
    const SCase kCases[] = {
        {"HamQTH country and adr_country",
         {{u"adr_country", u"Germany"}, {u"country", u"Deutschland"}},
         {{u"adr_country", u"Germany"}, {u"country", u"Germany"}, {u"land", u"Germany"}}},
        {"QRZ country over land",
         {{u"country", u"United States"}, {u"land", u"USA"}},
         {{u"country", u"United States"}, {u"land", u"United States"}}},
        {"QRZ names without sources stay as they are",
         {{u"call", u"AA7BQ"}, {u"fname", u"FRED"}, {u"land", u"USA"}},
         {{u"call", u"AA7BQ"}, {u"fname", u"FRED"}, {u"land", u"USA"}}},
        {"nothing at all", {}, {}},
    };
    for (const SCase& c : kCases) {
        SCOPED_TRACE(c.m_pszName);
        CLookupData data;
        for (const auto& [strName, strValue] : c.m_in)
            data.SetField(strName, u"", strValue);
        NormalizeTagNames(data);
        EXPECT_EQ(GetEntries(data), c.m_out);
    }
}

// Runs a whole HamQTH answer through the session's own NormalizeTagNames, where the tests above
// call the free function on hand-made data.
TEST(NormalizeTagNamesTest, HamQTHAnswerThroughTheSession) {
    CMemoryProfileStore profile;
    CScriptedSessionUi ui;
    CCallbookSession session(profile, ui);
    session.NormalizeTagNames();  // no lookup data yet: nothing to do
    session.ParseResponse(FromUtf8(ReadCallbookFixture("hamqth_search_full.xml")));
    session.NormalizeTagNames();
    const CEntries entries = GetEntries(*session.GetLookupData());
    // The 15 common names that the rows fill from this answer, plus "callsign" to show that a
    // source is kept. "fname" holds the full name because it comes from "adr_name".
    const std::pair<std::u16string, std::u16string> kExpected[] = {
        {u"call", u"ok1xmpl"},
        {u"callsign", u"ok1xmpl"},
        {u"fname", u"Jana Vzorova"},
        {u"addr1", u"Nadrazni 12"},
        {u"addr2", u"Vzorov"},
        {u"zip", u"25001"},
        {u"country", u"Czech Republic"},
        {u"land", u"Czech Republic"},
        {u"lat", u"50.10"},
        {u"lon", u"14.25"},
        {u"url", u"https://example.invalid/ok1xmpl"},
        {u"mqsl", u"Y"},
        {u"cqzone", u"15"},
        {u"ituzone", u"28"},
        {u"qslburo", u"Y"},
        {u"dxcc", u"503"},
    };
    for (const auto& [strName, strValue] : kExpected) {
        auto it = entries.find(strName);
        // Fatal, because the next line dereferences the iterator.
        ASSERT_NE(it, entries.end()) << ToUtf8(strName);
        EXPECT_EQ(it->second, strValue) << ToUtf8(strName);
    }
    // The answer has no "us_state", and a row without its source must not create an empty target.
    EXPECT_EQ(entries.count(u"state"), 0u);
    // The answer has 28 elements. 15 rows find their source, but "country" only gets a new value,
    // so 14 names are added and 42 remain.
    EXPECT_EQ(entries.size(), 28u + 14u);  // 15 rows apply; "country" was there already
}

}  // namespace
}  // namespace corvane
