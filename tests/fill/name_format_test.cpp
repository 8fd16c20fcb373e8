// The name written to "name" in each name format, from answers of both services.
#include <gtest/gtest.h>

#include <string>

#include "adif/text.h"
#include "callbook/answer_parser.h"
#include "fill/person_fields.h"
#include "fill_test_support.h"

namespace corvane {
namespace {

// The first name, the nickname and the surname all differ, so each format gives its own text
// ("Robert L Smith", "Robert L" or "Bob") and a mix-up of two formats shows.
constexpr char16_t kQrzNickname[] =
    u"<QRZDatabase><Callsign><call>W1XMPL</call><fname>Robert L</fname><name>Smith</name>"
    u"<nickname>Bob</nickname><addr2>Town</addr2></Callsign></QRZDatabase>";
// The nickname element is present but holds just a blank. It has to count as no nickname, which
// makes the nickname format fall back to the first name, "Robert L".
constexpr char16_t kQrzBlankNickname[] =
    u"<QRZDatabase><Callsign><call>W1XMPL</call><fname>Robert L</fname><name>Smith</name>"
    u"<nickname> </nickname></Callsign></QRZDatabase>";
// A club has no fname element. With no first name or nickname to pick, both shorter formats must
// write the whole name rather than leave the field empty or cut it to "EXAMPLE".
constexpr char16_t kQrzClub[] =
    u"<QRZDatabase><Callsign><call>W1XCLB</call><name>EXAMPLE RADIO CLUB</name></Callsign>"
    u"</QRZDatabase>";
// HamQTH gives the whole name in one element, so the first name is its first word, "Jana". The
// nick "Janka" differs from that word to show which of the two was used.
constexpr char16_t kHamQthNick[] =
    u"<HamQTH><search><callsign>ok1xmpl</callsign><nick>Janka</nick>"
    u"<adr_name>Jana Vzorova</adr_name></search></HamQTH>";
// The blank before "Jana" and the two blanks after it test the split into words: cutting at the
// first blank would give an empty first name, where "Jana" is expected.
constexpr char16_t kHamQthNoNick[] =
    u"<HamQTH><search><callsign>ok1xmpl</callsign><adr_name> Jana  Vzorova</adr_name></search>"
    u"</HamQTH>";

// A missing field gives "<absent>" and an empty one gives "", so a failed comparison tells the two
// apart.
std::string FieldValue(const CADIFRecord& record, const char16_t* pszField) {
    const CADIFField* pField = record.FindField(pszField);
    return pField ? ToUtf8(pField->m_strValue) : std::string("<absent>");
}

TEST(NameFormat, TheNameEachFormatWritesToAnEmptyRecord) {
    struct SCase {
        const char* m_pszName;
        const char16_t* m_pszAnswer;
        ENameFormat m_eFormat;
        const char* m_pszWritten;
    };
    const SCase kCases[] = {
        {"QRZ full", kQrzNickname, ENameFormat::kFull, "Robert L Smith"},
        {"QRZ first", kQrzNickname, ENameFormat::kFirst, "Robert L"},
        {"QRZ nickname", kQrzNickname, ENameFormat::kNickname, "Bob"},
        {"QRZ blank nickname", kQrzBlankNickname, ENameFormat::kNickname, "Robert L"},
        {"club, first", kQrzClub, ENameFormat::kFirst, "EXAMPLE RADIO CLUB"},
        {"club, nickname", kQrzClub, ENameFormat::kNickname, "EXAMPLE RADIO CLUB"},
        {"HamQTH full", kHamQthNick, ENameFormat::kFull, "Jana Vzorova"},
        {"HamQTH first", kHamQthNick, ENameFormat::kFirst, "Jana"},
        {"HamQTH nickname", kHamQthNick, ENameFormat::kNickname, "Janka"},
        {"HamQTH without nick", kHamQthNoNick, ENameFormat::kNickname, "Jana"},
    };
    // Each row parses its answer anew and starts from a record without a name, so nothing written
    // for one row can reach the next.
    for (const SCase& c : kCases) {
        SCOPED_TRACE(c.m_pszName);
        std::unique_ptr<CLookupData> pData = ParseLookupText(c.m_pszAnswer);
        CADIFRecord record;
        record.SetField(u"call", u"", u"W1XMPL");
        CFillOptions options;
        options.m_eNameFormat = c.m_eFormat;
        CScriptedReplacementUi ui;
        FillPersonFields(*pData, record, options, ui);
        EXPECT_EQ(FieldValue(record, u"name"), c.m_pszWritten);
        // The full name stays what the address is made of.
        EXPECT_EQ(ToUtf8(pData->FindField(u"fullname")->m_strValue),
                  ToUtf8(ComposeFullName(*pData)));
    }
}

TEST(NameFormat, TheNamePolicyComparesWithTheFormattedName) {
    struct SCase {
        const char* m_pszName;
        const char16_t* m_pszPolicy;
        const char16_t* m_pszLogged;
        const char* m_pszAfter;
    };
    // The format is the nickname throughout, so "Bob" is what each logged name is compared with.
    // The logged "bob" stays in lower case even under Yes: names that differ only in case are
    // equal and are not rewritten. A name of two blanks counts as empty, so No still fills it.
    const SCase kCases[] = {
        {"Yes replaces the full name", u"Yes", u"Robert L Smith", "Bob"},
        {"the nickname logged already", u"Yes", u"bob", "bob"},
        {"No keeps a logged name", u"No", u"Robert", "Robert"},
        {"No fills a blank name", u"No", u"  ", "Bob"},
    };
    for (const SCase& c : kCases) {
        SCOPED_TRACE(c.m_pszName);
        std::unique_ptr<CLookupData> pData = ParseLookupText(kQrzNickname);
        CADIFRecord record;
        record.SetField(u"name", u"", c.m_pszLogged);
        CFillOptions options;
        options.SetEveryPolicy(ParsePolicy(c.m_pszPolicy));
        options.m_eNameFormat = ENameFormat::kNickname;
        CScriptedReplacementUi ui;
        FillPersonFields(*pData, record, options, ui);
        EXPECT_EQ(FieldValue(record, u"name"), c.m_pszAfter);
        // Neither Yes nor No may ask the user; a recorded call would mean that the policy was not
        // applied to the name.
        EXPECT_TRUE(ui.m_calls.empty());
    }
}

TEST(NameFormat, SettingValues) {
    struct SCase {
        const char16_t* m_pszText;
        int m_nResult;
        ENameFormat m_eFormat;
    };
    // Case and blanks around the word are ignored, but the word must match as a whole: "nick" and
    // "full name" are refused with -1.
    const SCase kCases[] = {
        {u"full", 0, ENameFormat::kFull},         {u" First ", 0, ENameFormat::kFirst},
        {u"NICKNAME", 0, ENameFormat::kNickname}, {u"nick", -1, ENameFormat::kFirst},
        {u"", -1, ENameFormat::kFirst},           {u"full name", -1, ENameFormat::kFirst},
    };
    for (const SCase& c : kCases) {
        SCOPED_TRACE(ToUtf8(c.m_pszText));
        // Preset to the value the refused rows expect, so after a result of -1 the caller still
        // holds its own preset format.
        ENameFormat eFormat = ENameFormat::kFirst;
        EXPECT_EQ(ParseNameFormat(c.m_pszText, eFormat), c.m_nResult);
        EXPECT_EQ(eFormat, c.m_eFormat);
    }
}

}  // namespace
}  // namespace corvane
