// Filling with the value checks on: the record's entity decides, values go in their ADIF form
// or are kept out with a reason, the country is the entity's name.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "adif/text.h"
#include "fill/fill_record.h"
#include "fill_test_support.h"

namespace corvane {
namespace {

// "a=1|b=2" as pairs; a value may hold anything but "|".
std::vector<std::pair<std::u16string, std::u16string>> SplitPairs(const char* pszPairs) {
    std::vector<std::pair<std::u16string, std::u16string>> vecPairs;
    const std::u16string strAll = FromUtf8(pszPairs);
    size_t nStart = 0;
    // The end of a piece is the next "|" or the end of the text. In the latter case nStart becomes
    // size + 1, which ends the loop, and a trailing "|" adds no empty pair.
    while (nStart < strAll.size()) {
        size_t nEnd = strAll.find(u'|', nStart);
        if (nEnd == std::u16string::npos)
            nEnd = strAll.size();
        const std::u16string strPair = strAll.substr(nStart, nEnd - nStart);
        // Only the first "=" separates, so a value may contain more of them. A piece without any
        // "=" would give npos, and since npos + 1 wraps to 0, the whole piece would become both
        // name and value.
        const size_t nEquals = strPair.find(u'=');
        vecPairs.emplace_back(strPair.substr(0, nEquals), strPair.substr(nEquals + 1));
        nStart = nEnd + 1;
    }
    return vecPairs;
}

// Every value kept out: field -> "kind: reason".
class CKeptValues : public IFieldChangeObserver {
public:
    // Changes that were written are ignored. The map is keyed by field, so the order of the
    // reports does not matter, and a second kept value for the same field would replace the first.
    void OnFieldChanged(const SFieldChange& change) override {
        if (IsKeptKind(change.m_eKind))
            m_mapKept[ToUtf8(change.m_strField)] =
                std::string(GetChangeKindName(change.m_eKind)) + ": " + ToUtf8(change.m_strReason);
    }
    std::map<std::string, std::string> m_mapKept;
};

// One filling run: the record before, the answer, the policy, and what must be found afterwards.
// The texts with "=" and "|" are taken apart by SplitPairs.
struct SCase {
    // Also becomes the name of the test, with characters other than letters and digits turned into
    // "_", so two names must still differ after that.
    const char* m_pszName;
    const char* m_pszRecord;  // logged fields
    const char* m_pszAnswer;  // the callbook's elements (QRZ names)
    const char16_t* m_pszPolicy;
    // Fields of the record after filling; "-" for absent.
    const char* m_pszExpected;
    // Field -> "kind: reason" of every value kept out, "" for none.
    std::map<std::string, std::string> m_mapKept;
};

// Shared by the eight location fields of the first case, where the answer has dxcc=1 and the
// record 291.
const char* const kOtherEntity =
    "kept: other entity: the answer is for Canada, the record for United States of America";

// Under No a logged value stays, yet it still steers the checks: with NJ logged, the answer's NY
// and Kings make "NY,Kings", which is no county of NJ and is kept out. Lengthening is allowed
// under No, as IO91 becoming IO91wm shows. A 10-character locator is divided after the eighth
// character: io91WM45XB gives IO91wm45 and the extension xb. The entity number outweighs the
// country text: dxcc=202 gives PUERTO RICO although the answer says United States.
const SCase kCases[] = {
    {"a Canadian answer, a US record: operator only",
     "call=VE3DEMO|dxcc=291",
     "call=VE3DEMO|fname=Alan|name=Instance|addr2=Toronto|state=ON|country=Canada|dxcc=1|"
     "grid=FN03gp|cqzone=4|ituzone=4|lat=43.65|lon=-79.38|url=https://example.invalid/ve3demo",
     u"No",
     "dxcc=291|country=UNITED STATES OF AMERICA|name=Alan Instance|"
     "web=https://example.invalid/ve3demo|state=-|cqz=-|ituz=-|gridsquare=-|lat=-|qth=-|"
     "address=-",
     {{"address", kOtherEntity},
      {"gridsquare", kOtherEntity},
      {"state", kOtherEntity},
      {"cqz", kOtherEntity},
      {"ituz", kOtherEntity},
      {"lat", kOtherEntity},
      {"lon", kOtherEntity},
      {"qth", kOtherEntity}}},
    {"under Yes: entity replaced, filled from it",
     "call=VE3DEMO|dxcc=291",
     "call=VE3DEMO|state=ON|country=Canada|dxcc=1|cqzone=4|ituzone=4",
     u"Yes",
     "dxcc=1|country=CANADA|state=ON|cqz=4|ituz=4",
     {}},
    {"Puerto Rico: the entity's name, not postal",
     "call=KP4AA",
     "call=KP4AA|state=PR|country=United States|dxcc=202|cqzone=8",
     u"No",
     "dxcc=202|country=PUERTO RICO|cqz=8|state=-",
     {{"state", "kept: not valid: PR is not a state of Puerto Rico, which has none"}}},
    {"a logged country is never changed",
     "call=KP4AA|country=United States",
     "call=KP4AA|dxcc=202|country=United States",
     u"Yes",
     "country=United States|dxcc=202",
     {}},
    {"no entity logged: the callbook's country",
     "call=XX1AA",
     "call=XX1AA|country=Postal",
     u"No",
     "country=Postal",
     {}},
    {"a United States state in Venezuela",
     "call=YV5AA|dxcc=148",
     "call=YV5AA|dxcc=148|state=NY",
     u"Yes",
     "state=-",
     {{"state", "kept: not valid: NY is not a state of Venezuela"}}},
    {"a state name becomes its code",
     "call=VE3AA",
     "call=VE3AA|dxcc=1|state=Ontario",
     u"No",
     "state=ON",
     {}},
    {"a state without its county is no county",
     "call=K2AA",
     "call=K2AA|dxcc=291|state=NY|cqzone=05",
     u"No",
     "state=NY|cnty=-|cqz=5",
     {{"cnty", "kept: not valid: NY is a state without its county"}}},
    {"a county in ADIF form with the state",
     "call=K2AA",
     "call=K2AA|dxcc=291|state=ny|county=Kings",
     u"No",
     "state=NY|cnty=NY,Kings",
     {}},
    {"a county of another state than the logged one",
     "call=K2AA|state=NJ",
     "call=K2AA|dxcc=291|state=NY|county=Kings",
     u"No",
     "state=NJ|cnty=-",
     {{"cnty", "kept: not valid: NY,Kings is not a county of NJ"}}},
    {"a zone outside the entity",
     "call=K1AA",
     "call=K1AA|dxcc=291|cqzone=14|ituzone=08",
     u"No",
     "cqz=-|ituz=8",
     {{"cqz", "kept: not valid: CQ zone 14 is not a zone of United States of America"}}},
    {"an IOTA reference in its form",
     "call=G0AA",
     "call=G0AA|dxcc=223|iota=eu5",
     u"No",
     "iota=EU-005",
     {}},
    {"a 10-character locator gives its extension",
     "call=G0AA",
     "call=G0AA|dxcc=223|grid=io91WM45XB",
     u"No",
     "gridsquare=IO91wm45|gridsquare_ext=xb",
     {}},
    {"a logged 4-character locator is lengthened",
     "call=G0AA|gridsquare=IO91",
     "call=G0AA|dxcc=223|grid=io91wm",
     u"No",
     "gridsquare=IO91wm",
     {}},
    {"a deleted entity: not written, names none",
     "call=XX1AA",
     "call=XX1AA|dxcc=2|state=ON|land=Abu Ail",
     u"No",
     "dxcc=-|country=Abu Ail|state=-",
     {{"dxcc", "kept: not valid: 2 is a deleted DXCC entity (Abu Ail Is.)"},
      {"state", "kept: not valid: ON cannot be checked: the record has no DXCC entity"}}},
    {"a bad e-mail address and web page",
     "call=DL1AA",
     "call=DL1AA|dxcc=230|email=op at example.de|url=not a page",
     u"No",
     "email=-|web=-",
     {{"email", "kept: not valid: op at example.de is not an e-mail address"},
      {"web", "kept: not valid: not a page is not a web address"}}},
    {"QRZ not found: the record as it was",
     "call=K1XMPL|dxcc=291",
     "Error=Not found: K1XMPL",
     u"Yes",
     "dxcc=291|country=-",
     {}},
    {"HamQTH not found: the record as it was",
     "call=K1XMPL|dxcc=291",
     "error=Callsign not found",
     u"Yes",
     "dxcc=291|country=-",
     {}},
    {"an invalid value equal to the logged: no news",
     "call=DL1AA|email=bad",
     "call=DL1AA|dxcc=230|email=bad",
     u"Yes",
     "email=bad",
     {}},
};

class ValueCheckFill : public testing::TestWithParam<SCase> {};

// Builds record and answer from the row, fills once with the value checks on, then compares the
// listed fields and all the values kept out.
TEST_P(ValueCheckFill, Writes) {
    const SCase& c = GetParam();
    CADIFRecord record;
    for (const auto& [strField, strValue] : SplitPairs(c.m_pszRecord))
        record.SetField(strField, u"", strValue);
    CLookupData lookup;
    for (const auto& [strTag, strValue] : SplitPairs(c.m_pszAnswer))
        lookup.SetField(strTag, u"", strValue);
    CFillOptions options;
    options.SetEveryPolicy(ParsePolicy(c.m_pszPolicy));
    options.m_bCheckValues = true;
    // The rows use only the policies No and Yes, so no answers are scripted for this object.
    CScriptedReplacementUi ui;
    CKeptValues kept;
    FillRecord(lookup, record, options, ui, &kept);

    for (const auto& [strField, strValue] : SplitPairs(c.m_pszExpected)) {
        SCOPED_TRACE(ToUtf8(strField));
        const CADIFField* pField = record.FindField(strField);
        // An empty field passes as absent too. The message may dereference pField because it is
        // built only on failure, and a null pointer makes the condition true.
        if (strValue == u"-")
            EXPECT_TRUE(pField == nullptr || pField->m_strValue.empty())
                << ToUtf8(pField->m_strValue);
        else if (pField == nullptr)
            ADD_FAILURE() << "absent";
        else
            EXPECT_EQ(ToUtf8(pField->m_strValue), ToUtf8(strValue));
    }
    // The whole map is compared, so a value kept out without being listed in the row fails the
    // test just as a missing one does.
    EXPECT_EQ(kept.m_mapKept, c.m_mapKept);
}

// Test names may hold only letters, digits and underscores, so "a bad e-mail address and web page"
// becomes "a_bad_e_mail_address_and_web_page". The cast is needed because isalnum is undefined for
// negative char values.
INSTANTIATE_TEST_SUITE_P(Cases, ValueCheckFill, testing::ValuesIn(kCases), [](const auto& row) {
    std::string strName;
    for (const char* psz = row.param.m_pszName; *psz != '\0'; ++psz)
        strName += std::isalnum(static_cast<unsigned char>(*psz)) ? *psz : '_';
    return strName;
});

// Under Ask the entity is asked about first; Leave keeps it and the answer then describes
// another place, so nothing else of its location is asked.
TEST(ValueCheckFill, AskAnsweredLeaveOnTheEntityAsksNothingElse) {
    // The logged entity 291 and state CT both differ from the answer's 1 and ON, so each could
    // raise a question of its own under Ask.
    CADIFRecord record;
    record.SetField(u"call", u"", u"VE3DEMO");
    record.SetField(u"dxcc", u"", u"291");
    record.SetField(u"state", u"", u"CT");
    CLookupData lookup;
    for (const auto& [strTag, strValue] : SplitPairs("call=VE3DEMO|dxcc=1|state=ON|cqzone=4"))
        lookup.SetField(strTag, u"", strValue);
    CFillOptions options;
    options.SetEveryPolicy(EPolicy::kAsk);
    options.m_bCheckValues = true;
    CScriptedReplacementUi ui;
    // A single answer is enough, since the entity is the only thing asked about.
    ui.m_replaceAnswers = {IReplacementUi::kLeaveAsIs};
    CKeptValues kept;
    FillRecord(lookup, record, options, ui, &kept);
    // Must stop the test on failure, because the first call is read next.
    ASSERT_EQ(ui.m_calls.size(), 1u);
    EXPECT_EQ(ui.m_calls[0].m_strField, u"dxcc");
    const CADIFField* pState = record.FindField(u"state");
    ASSERT_NE(pState, nullptr);
    EXPECT_EQ(pState->m_strValue, u"CT");
    // The state is kept out although a value is logged, and the CQ zone although none is: once the
    // entity stays, location values of the answer are reported as kept whether or not the record
    // has its own.
    EXPECT_EQ(kept.m_mapKept.count("state"), 1u);
    EXPECT_EQ(kept.m_mapKept.count("cqz"), 1u);
}

}  // namespace
}  // namespace corvane
