// The record selection: each condition alone and combined over one log, and the texts it
// refuses.
#include "run/record_selection.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "adif/text.h"

namespace corvane {
namespace {

using CFields = std::vector<std::pair<std::u16string, std::u16string>>;

// One log: records numbered from 1.
const std::vector<CFields> kLog = {
    /* 1 */ {{u"call", u"K1ABC"},
             {u"qso_date", u"20240101"},
             {u"band", u"20m"},
             {u"mode", u"FT8"},
             {u"gridsquare", u"FN42"},
             {u"lotw_qsl_rcvd", u"Y"}},
    /* 2 */
    {{u"call", u"DL1XYZ"},
     {u"qso_date", u"20240131"},
     {u"band", u"40M"},
     {u"mode", u"CW"},
     {u"name", u"Hans"},
     {u"gridsquare", u""}},
    /* 3 */
    {{u"call", u"dl2abc"},
     {u"qso_date", u"20240229"},
     {u"band", u" 20m "},
     {u"mode", u"MFSK"},
     {u"submode", u"FT4"},
     {u"name", u"Eva"},
     {u"gridsquare", u"JO31"},
     {u"qsl_rcvd", u"v"}},
    /* 4 */
    {{u"call", u"W1AW/P"},
     {u"qso_date", u"20231231"},
     {u"band", u"2m"},
     {u"mode", u"SSB"},
     {u"name", u"Hiram"},
     {u"gridsquare", u"FN31"},
     {u"credit_granted", u"DXCC"}},
    /* 5 */ {{u"call", u"G4XYZ"}, {u"band", u"20m"}, {u"mode", u"FT8"}, {u"gridsquare", u"IO91"}},
    /* 6 */
    {{u"call", u"VK2ABC"},
     {u"qso_date", u"20240230"},
     {u"band", u"70CM"},
     {u"mode", u"ft8"},
     {u"eqsl_qsl_rcvd", u"N"}},
    /* 7 */
    {{u"call", u"JA1ABC"},
     {u"qso_date", u"20240301"},
     {u"band", u"21m"},
     {u"mode", u"CW"},
     {u"name", u"  "},
     {u"gridsquare", u"PM95"}},
    /* 8 */ {{u"qso_date", u"20240115"}, {u"band", u"20m"}, {u"mode", u"FT8"}},
};

// bFieldsRead: each record holding only the fields the selection lists as those it reads.
std::vector<int> SelectedRecords(const CRecordSelection& selection, bool bFieldsRead = false) {
    // The full run passes every field of kLog. The reduced run passes only the names
    // ListFieldsRead gives, so a field a condition needs but does not list would be absent from
    // the record and could change the result.
    std::vector<std::u16string> vecRead;
    selection.ListFieldsRead(vecRead);
    std::vector<int> vecSelected;
    for (size_t i = 0; i < kLog.size(); ++i) {
        CADIFRecord record;
        for (const auto& [strName, strValue] : kLog[i]) {
            // The comparison is exact and kLog spells its field names in lower case, so the listed
            // names must be lower case too.
            if (!bFieldsRead || std::find(vecRead.begin(), vecRead.end(), strName) != vecRead.end())
                record.SetField(strName, u"", strValue);
        }
        // The index starts at 0 and the records are numbered from 1, so index 3 is reported as
        // record 4. The result is in ascending order, and the expected lists must be as well,
        // since vectors compare element by element.
        if (selection.Selects(record))
            vecSelected.push_back(static_cast<int>(i) + 1);
    }
    return vecSelected;
}

// One option as the user gives it: its name and value.
using COption = std::pair<std::string, std::u16string>;

// Passes the setter's result through: 0 for an accepted value, -1 for a refused one, with strError
// then saying why. Calling it several times on one selection combines the conditions.
int Apply(CRecordSelection& selection, const COption& option, std::u16string& strError) {
    const auto& [u8Name, strValue] = option;
    if (u8Name == "since")
        return selection.SetSince(strValue, strError);
    if (u8Name == "until")
        return selection.SetUntil(strValue, strError);
    if (u8Name == "band")
        return selection.SetBands(strValue, strError);
    if (u8Name == "mode")
        return selection.SetModes(strValue, strError);
    if (u8Name == "only-missing")
        return selection.SetOnlyMissing(strValue, strError);
    if (u8Name == "call")
        return selection.SetCallPattern(strValue, strError);
    // Any name not matched above ends here, so a new option needs its own branch before this line.
    // This condition takes no text, so the value is ignored and the result is 0.
    selection.SetOnlyUnconfirmed(true);
    return 0;
}

// Each case starts from a fresh selection, applies its options and compares the record numbers.
// Conditions combine by "and", the items within one list by "or": 20m with FT8 since 2024-01-01
// leaves 1 and 8, because 3 is MFSK and 5 has no date.
TEST(RecordSelection, EachOptionAloneAndCombined) {
    struct SCase {
        const char* m_pszName;
        std::vector<COption> m_vecOptions;
        std::vector<int> m_vecSelected;
    };
    // Bands, modes and calls match whatever their case, and spaces around a band do not count:
    // "20M, 70cm" finds " 20m " in record 3 and "70CM" in record 6. A mode matches the record's
    // mode or its submode, so record 3 answers to both mfsk and FT4. A field is missing when it is
    // absent, empty or blank, as the name is in records 1 and 7. Records 1, 3 and 4 count as
    // confirmed through Y, v and a granted credit, while the N in record 6 does not.
    const SCase kCases[] = {
        {"nothing set", {}, {1, 2, 3, 4, 5, 6, 7, 8}},
        // Records 5 (no date) and 6 (30 February) are outside every date selection.
        {"since", {{"since", u"2024-01-01"}}, {1, 2, 3, 7, 8}},
        {"since the last day", {{"since", u"2024-03-01"}}, {7}},
        {"until", {{"until", u"2024-01-31"}}, {1, 2, 4, 8}},
        {"until the day before the first", {{"until", u"2023-12-30"}}, {}},
        {"both edges included, leap day",
         {{"since", u"2024-01-31"}, {"until", u"2024-02-29"}},
         {2, 3}},
        {"one day", {{"since", u"2023-12-31"}, {"until", u"2023-12-31"}}, {4}},
        {"since after until", {{"since", u"2024-02-01"}, {"until", u"2024-01-01"}}, {}},
        {"band", {{"band", u"20m"}}, {1, 3, 5, 8}},
        {"band in another case", {{"band", u"40m"}}, {2}},
        {"bands", {{"band", u"20M, 70cm"}}, {1, 3, 5, 6, 8}},
        {"mode", {{"mode", u"ft8"}}, {1, 5, 6, 8}},
        {"submode", {{"mode", u"FT4"}}, {3}},
        {"modes", {{"mode", u"CW,SSB"}}, {2, 4, 7}},
        {"mode by its parent", {{"mode", u"mfsk"}}, {3}},
        {"missing name", {{"only-missing", u"name"}}, {1, 5, 6, 7, 8}},
        {"missing grid", {{"only-missing", u"gridsquare"}}, {2, 6, 8}},
        {"missing either", {{"only-missing", u"GridSquare , email"}}, {1, 2, 3, 4, 5, 6, 7, 8}},
        {"unconfirmed", {{"only-unconfirmed", u""}}, {2, 5, 6, 7, 8}},
        {"call pattern", {{"call", u"dl*"}}, {2, 3}},
        {"call with a slash", {{"call", u"W1AW/*"}}, {4}},
        {"call, one character", {{"call", u"?1*"}}, {1, 4}},
        {"call, a set", {{"call", u"[gv]*"}}, {5, 6}},
        {"date, band and mode",
         {{"since", u"2024-01-01"}, {"band", u"20m"}, {"mode", u"FT8"}},
         {1, 8}},
        {"and unconfirmed",
         {{"since", u"2024-01-01"}, {"band", u"20m"}, {"mode", u"FT8"}, {"only-unconfirmed", u""}},
         {8}},
        {"call and missing grid", {{"call", u"DL*"}, {"only-missing", u"gridsquare"}}, {2}},
        {"every option",
         {{"since", u"2024-01-01"},
          {"until", u"2024-12-31"},
          {"band", u"40m"},
          {"mode", u"cw"},
          {"only-missing", u"gridsquare"},
          {"only-unconfirmed", u""},
          {"call", u"DL1*"}},
         {2}},
    };
    for (const SCase& c : kCases) {
        SCOPED_TRACE(c.m_pszName);
        CRecordSelection selection;
        std::u16string strError;
        // The options are applied in table order. A refusal here ends the whole test, since the
        // selection would lack a condition the expected list relies on.
        for (const COption& option : c.m_vecOptions)
            ASSERT_EQ(Apply(selection, option, strError), 0) << ToUtf8(strError);
        // Holds only while no condition is set, so of these cases just the first expects true.
        EXPECT_EQ(selection.SelectsEverything(), c.m_vecOptions.empty());
        EXPECT_EQ(SelectedRecords(selection), c.m_vecSelected);
        // A reader that keeps only those fields decides alike.
        EXPECT_EQ(SelectedRecords(selection, true), c.m_vecSelected);
    }
}

// A refusal has three parts: the setter returns -1, the error names what was wrong, and the
// selection still has no condition.
TEST(RecordSelection, MalformedValuesAreRefusedByName) {
    struct SCase {
        COption m_option;
        const char* m_pszNamed;  // the value the error must quote
    };
    // In a list, an unknown item is quoted alone ("14MHz"), but an empty item has nothing to
    // quote, so the whole value is shown ("20m,,40m"). Dates need the form YYYY-MM-DD and a day
    // that exists: 2023-02-29 is refused because 2023 is no leap year. The band 21m is refused as
    // an option although record 7 carries it. A blank call pattern is reported by the word
    // "pattern" instead of a quoted value.
    const SCase kCases[] = {
        {{"since", u"2024-02-30"}, "\"2024-02-30\""},
        {{"since", u"2023-02-29"}, "\"2023-02-29\""},
        {{"until", u"2024-13-01"}, "\"2024-13-01\""},
        {{"until", u"2024-04-31"}, "\"2024-04-31\""},
        {{"since", u"2024-1-01"}, "\"2024-1-01\""},
        {{"since", u"20240101"}, "\"20240101\""},
        {{"since", u"2024/01/01"}, "\"2024/01/01\""},
        {{"until", u"0000-01-01"}, "\"0000-01-01\""},
        {{"since", u""}, "\"\""},
        {{"band", u"21m"}, "\"21m\""},
        {{"band", u"20m,14MHz"}, "\"14MHz\""},
        {{"band", u"20m,,40m"}, "\"20m,,40m\""},
        {{"band", u""}, "\"\""},
        {{"mode", u"FT8,"}, "\"FT8,\""},
        {{"only-missing", u"grid"}, "\"grid\""},
        {{"only-missing", u"name,band"}, "\"band\""},
        {{"call", u"  "}, "pattern"},
    };
    for (const SCase& c : kCases) {
        SCOPED_TRACE(c.m_option.first + " " + ToUtf8(c.m_option.second));
        CRecordSelection selection;
        std::u16string strError;
        EXPECT_EQ(Apply(selection, c.m_option, strError), -1);
        EXPECT_NE(ToUtf8(strError).find(c.m_pszNamed), std::string::npos) << ToUtf8(strError);
        EXPECT_TRUE(selection.SelectsEverything());
    }
}

TEST(RecordSelection, ARefusedValueLeavesTheConditionAsItWas) {
    CRecordSelection selection;
    std::u16string strError;
    ASSERT_EQ(selection.SetBands(u"40m", strError), 0);
    ASSERT_EQ(selection.SetSince(u"2024-01-01", strError), 0);
    // The first item is valid and the second is not; the list must be refused as a whole, without
    // keeping 20m.
    EXPECT_EQ(selection.SetBands(u"20m,21m", strError), -1);
    EXPECT_EQ(selection.SetSince(u"2024-02-30", strError), -1);
    // Record 2 is the only one on 40m. Had 20m been taken over from the refused list, records 1, 3
    // and 8 would be selected as well.
    EXPECT_EQ(SelectedRecords(selection), std::vector<int>{2});
}

TEST(RecordSelection, TheUnknownFieldErrorListsTheFieldsFillingWrites) {
    CRecordSelection selection;
    std::u16string strError;
    ASSERT_EQ(selection.SetOnlyMissing(u"grid", strError), -1);
    // Looks for each name anywhere in the error, so the order and separators of the list are free
    // to change.
    for (const char* pszField : {"gridsquare", "name", "address", "qsl_via", "cnty", "qth"})
        EXPECT_NE(ToUtf8(strError).find(pszField), std::string::npos) << pszField;
}

TEST(RecordSelection, SelectedCountText) {
    // Both numbers get a comma between groups of three digits, counted from the right: 40118
    // becomes 40,118.
    EXPECT_EQ(ToUtf8(FormatSelectedCount(1204, 40118)), "1,204 of 40,118 records selected");
}

}  // namespace
}  // namespace corvane
