#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "adif/text.h"
#include "review/record_check.h"

namespace corvane {
namespace {

struct SFormCase {
    const char16_t* m_pszValue;
    bool m_bValid;
};

// Each rule over the values a log holds: the valid forms pass, every other gives a reason.
void ExpectRule(std::u16string (*fnRule)(std::u16string_view),
                const std::vector<SFormCase>& cases) {
    for (const SFormCase& form : cases) {
        SCOPED_TRACE(ToUtf8(form.m_pszValue));
        EXPECT_EQ(fnRule(form.m_pszValue).empty(), form.m_bValid);
    }
}

TEST(RecordCheckTest, CallForms) {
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
    record.SetField(u"time_on", u"", u" 1200 ");
    record.SetField(u"time_off", u"", u"2460");
    std::vector<SCheckFinding> vecFindings;
    CheckRecord(record, vecFindings);
    ASSERT_EQ(vecFindings.size(), 3u);
    EXPECT_EQ(vecFindings[0].m_strField, u"call");
    EXPECT_EQ(vecFindings[1].m_strField, u"qso_date");
    EXPECT_EQ(vecFindings[1].m_strValue, u"20230229");
    EXPECT_EQ(vecFindings[1].m_strReason, u"no such day in the calendar");
    EXPECT_EQ(vecFindings[2].m_strField, u"time_off");
    for (const SCheckFinding& finding : vecFindings)
        EXPECT_FALSE(finding.m_bFix) << ToUtf8(finding.m_strField);

    // A record without those fields has nothing to find.
    CADIFRecord bare;
    bare.SetField(u"comment", u"", u"no call");
    vecFindings.clear();
    CheckRecord(bare, vecFindings);
    EXPECT_TRUE(vecFindings.empty());
}

}  // namespace
}  // namespace corvane
