// What filling reads of a record before it fills: whether the QSO is confirmed, and which fields
// it would treat as missing.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "adif/text.h"
#include "fill/field_elements.h"
#include "fill/field_presence.h"
#include "fill/qso_confirmation.h"

namespace corvane {
namespace {

// Every record gets a call with an empty type, so MakeRecord({}) stands for a logged QSO with
// nothing else in it, not for an empty record.
CADIFRecord MakeRecord(const std::vector<std::pair<std::u16string, std::u16string>>& vecFields) {
    CADIFRecord record;
    record.SetField(u"call", u"", u"K1ABC");
    for (const auto& [strName, strValue] : vecFields)
        record.SetField(strName, u"", strValue);
    return record;
}

// The four received fields are crossed with four confirming and seven other values, which gives 44
// cases; six more rows cover the sent fields and credit_granted.
TEST(IsConfirmedQso, EachReceivedFieldAndTheCreditTable) {
    struct SCase {
        std::u16string m_strField;
        std::u16string m_strValue;
        bool m_bConfirmed;
    };
    std::vector<SCase> vecCases;
    for (const char16_t* pszField :
         {u"qsl_rcvd", u"lotw_qsl_rcvd", u"eqsl_qsl_rcvd", u"dcl_qsl_rcvd"}) {
        // Letter case and surrounding blanks do not count: " v\t" is read as V.
        for (const char16_t* pszValue : {u"Y", u"y", u"V", u" v\t"})
            vecCases.push_back({pszField, pszValue, true});
        // The whole trimmed value must be the letter: "YES" and "Y Y" begin with Y and still
        // confirm nothing.
        for (const char16_t* pszValue : {u"N", u"R", u"I", u"", u" ", u"YES", u"Y Y"})
            vecCases.push_back({pszField, pszValue, false});
    }
    // Sent, not received: never a confirmation.
    vecCases.push_back({u"qsl_sent", u"Y", false});
    vecCases.push_back({u"lotw_qsl_sent", u"Y", false});
    // credit_granted is judged differently: it holds text rather than a status letter, so whatever
    // is left after trimming confirms, and blanks alone count as empty.
    vecCases.push_back({u"credit_granted", u"DXCC:card", true});
    vecCases.push_back({u"credit_granted", u" WAS ", true});
    vecCases.push_back({u"credit_granted", u"", false});
    vecCases.push_back({u"credit_granted", u"  ", false});
    for (const SCase& c : vecCases) {
        SCOPED_TRACE(ToUtf8(c.m_strField) + "=\"" + ToUtf8(c.m_strValue) + "\"");
        EXPECT_EQ(IsConfirmedQso(MakeRecord({{c.m_strField, c.m_strValue}})), c.m_bConfirmed);
    }
    EXPECT_FALSE(IsConfirmedQso(MakeRecord({})));
    // One confirmation among other fields is enough.
    EXPECT_TRUE(IsConfirmedQso(
        MakeRecord({{u"qsl_rcvd", u"N"}, {u"eqsl_qsl_rcvd", u"R"}, {u"lotw_qsl_rcvd", u"Y"}})));
}

// What counts as missing depends on the field. An empty or blank gridsquare or name is missing,
// while email and address are missing only when absent from the record. For lat and lon a zero
// position is missing too, whatever its letter and surrounding blanks, but the same text in qth is
// an ordinary value.
TEST(IsFieldMissing, AsFillingTreatsTheField) {
    struct SCase {
        const char* m_pszName;
        std::u16string m_strField;
        std::vector<std::pair<std::u16string, std::u16string>> m_vecFields;
        bool m_bMissing;
    };
    const SCase kCases[] = {
        {"absent", u"gridsquare", {}, true},
        {"empty compared field", u"gridsquare", {{u"gridsquare", u""}}, true},
        {"blank compared field", u"name", {{u"name", u" \t"}}, true},
        {"compared field with a value", u"name", {{u"name", u"Al"}}, false},
        {"empty field filled only when absent", u"email", {{u"email", u""}}, false},
        {"empty address", u"address", {{u"address", u""}}, false},
        {"absent address", u"address", {}, true},
        {"zero latitude", u"lat", {{u"lat", u"N000 00.000"}}, true},
        {"zero longitude, other letter", u"lon", {{u"lon", u" W000 00.000 "}}, true},
        {"latitude", u"lat", {{u"lat", u"N042 00.000"}}, false},
        {"zero text in another field", u"qth", {{u"qth", u"N000 00.000"}}, false},
        {"another field missing", u"cnty", {{u"state", u""}, {u"cnty", u"MA,Essex"}}, false},
    };
    for (const SCase& c : kCases) {
        SCOPED_TRACE(c.m_pszName);
        EXPECT_EQ(IsFieldMissing(MakeRecord(c.m_vecFields), c.m_strField), c.m_bMissing);
    }
}

// The count is fixed, so a change to the list of filled fields has to be made here as well. The
// last check uses band, which is not filled, to show that an unknown field gives an empty result;
// without it the loop would prove little.
TEST(GetFilledFields, EveryOneHasTheElementsItIsMadeOf) {
    const std::vector<std::u16string_view> vecFields = GetFilledFields();
    ASSERT_EQ(vecFields.size(), 17u);
    for (std::u16string_view field : vecFields)
        EXPECT_FALSE(GetFieldElements(field).empty()) << ToUtf8(field);
    EXPECT_TRUE(GetFieldElements(u"band").empty());
}

}  // namespace
}  // namespace corvane
