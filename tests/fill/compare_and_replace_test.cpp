/*
 * Checks how a looked-up value is merged into a log record under the policies No, Yes and Ask, and
 * which label a field gets in the questions. A scripted user interface supplies the answers and
 * records each question, so the tests compare both the resulting record and the exact sequence of
 * calls. A table covers the single-question outcomes, and two separate tests cover aborting, once
 * taken back and once confirmed. Records are compared as whole field maps, so a change to an
 * unrelated field fails too.
 */
#include "fill/compare_and_replace.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "adif/text.h"
#include "fill_test_support.h"

namespace corvane {
namespace {

using Call = CScriptedReplacementUi::SCall;

// The question's heading for the record from MakeRecord: 20240115 becomes 2024/01/15, 1432 becomes
// @1432, and the call sign follows. Change the two together, or the expected questions no longer
// match.
constexpr char16_t kSummary[] = u"2024/01/15 @1432: W1AW";

// Serves both as the starting record and as the base of the expected one, so the field under test
// must not be one of these three.
CADIFRecord MakeRecord() {
    CADIFRecord record;
    record.SetField(u"call", u"", u"W1AW");
    record.SetField(u"qso_date", u"D", u"20240115");
    record.SetField(u"time_on", u"T", u"1432");
    return record;
}

// The site value sits under its own tag; a decoy under the field's name shows that the tag,
// not the field name, is looked up.
CLookupData MakeLookup(const char* pszField, const char* pszSite) {
    // A null site value leaves the tag out, while an empty string stores a tag with no text. The
    // two must stay distinct, because for lat and lon an empty text converts to the zero location
    // and a missing tag changes nothing.
    CLookupData lookup;
    lookup.SetField(FromUtf8(pszField), u"", u"DECOY");
    if (pszSite != nullptr)
        lookup.SetField(u"site_tag", u"", FromUtf8(pszSite));
    return lookup;
}

// One row holds the inputs, the scripted answers and the outcome of a single call. The last two
// members have defaults, so a row that expects no question ends after the expected value.
struct SReplaceCase {
    const char* m_pszName;
    const char* m_pszField;
    const char* m_pszPolicy;
    const char* m_pszLogged;                 // null: the record lacks the field
    const char* m_pszSite;                   // null: the lookup lacks the tag
    // In the rows below, 1 replaces, 2 leaves the logged value, and 0 stands for the close box,
    // which also leaves it.
    std::vector<int> m_answers;              // answers to the replacement question
    const char* m_pszExpected;               // null: the field stays absent
    const char* m_pszAskedLogged = nullptr;  // null: no question expected
    const char* m_pszAskedSite = nullptr;
};

// Comparison ignores case and outer blanks; a value that is written comes out trimmed, while a
// kept one stays exactly as logged. Decimal degrees turn into a letter, three digits of degrees
// and minutes: 40.123 has 0.123 * 60 = 7.380 minutes, hence "N040 07.380", and -74.006 has 0.006 *
// 60 = 0.360, with the sign choosing W, hence "W074 00.360". Since conversion comes before the
// empty check, an empty lat text under Yes overwrites even a real location with zero, unlike an
// empty grid square.
const SReplaceCase kReplaceCases[] = {
    // Policy No fills only an empty field.
    {"No fills absent", "gridsquare", "No", nullptr, "FN31pr", {}, "FN31pr"},
    {"No fills empty", "gridsquare", "No", "", "FN31pr", {}, "FN31pr"},
    {"No fills blank", "gridsquare", "No", "   ", "FN31pr", {}, "FN31pr"},
    {"No keeps other case", "gridsquare", "No", "fn31PR", "FN31pr", {}, "fn31PR"},
    {"No keeps different", "gridsquare", "No", "FN20", "FN31pr", {}, "FN20"},
    {"No site absent", "gridsquare", "No", nullptr, nullptr, {}, nullptr},
    {"No site empty", "gridsquare", "No", "", "", {}, ""},
    {"No blank site never fills", "gridsquare", "No", nullptr, "  ", {}, nullptr},

    // Policy Yes replaces a different value.
    {"Yes fills absent", "gridsquare", "Yes", nullptr, "FN31pr", {}, "FN31pr"},
    {"Yes equal after trim and case", "gridsquare", "Yes", " fn31pr ", "FN31PR", {}, " fn31pr "},
    {"Yes replaces with trimmed site", "gridsquare", "Yes", "FN20", " FN31pr ", {}, "FN31pr"},
    {"Yes site absent", "gridsquare", "Yes", "FN20", nullptr, {}, "FN20"},
    {"Yes blank site", "gridsquare", "Yes", "FN20", " \t ", {}, "FN20"},
    {"Yes empty site and empty field", "gridsquare", "Yes", "", "", {}, ""},

    // Policy Ask asks only about a real difference.
    {"Ask fills empty silently", "gridsquare", "Ask", "", "FN31pr", {}, "FN31pr"},
    {"Ask fills blank silently", "gridsquare", "Ask", " \t", "FN31pr", {}, "FN31pr"},
    {"Ask fills absent silently", "gridsquare", "Ask", nullptr, "FN31pr", {}, "FN31pr"},
    {"Ask Replace", "gridsquare", "Ask", "FN20", "FN31pr", {1}, "FN31pr", "FN20", "FN31pr"},
    {"Ask Leave shows trimmed texts",
     "gridsquare",
     "Ask",
     " FN20 ",
     " FN31pr",
     {2},
     " FN20 ",
     "FN20",
     "FN31pr"},
    {"Ask close box leaves", "gridsquare", "Ask", "FN20", "FN31pr", {0}, "FN20", "FN20", "FN31pr"},
    {"Ask equal other case", "gridsquare", "Ask", "fn31PR", "FN31pr", {}, "fn31PR"},
    {"Ask site absent", "gridsquare", "Ask", "FN20", nullptr, {}, "FN20"},
    {"Ask site empty", "gridsquare", "Ask", "FN20", "", {}, "FN20"},

    // Only the first character of a policy text counts, with case.
    {"empty policy keeps different", "gridsquare", "", "FN20", "FN31pr", {}, "FN20"},
    {"empty policy fills absent", "gridsquare", "", nullptr, "FN31pr", {}, "FN31pr"},
    {"lower-case yes acts as No", "gridsquare", "yes", "FN20", "FN31pr", {}, "FN20"},
    {"lower-case ask acts as No", "gridsquare", "ask", "FN20", "FN31pr", {}, "FN20"},
    {"lower-case yes fills empty", "gridsquare", "yes", "", "FN31pr", {}, "FN31pr"},
    {"Y-word acts as Yes", "gridsquare", "Yellow", "FN20", "FN31pr", {}, "FN31pr"},
    {"A-word acts as Ask",
     "gridsquare",
     "Always",
     "FN20",
     "FN31pr",
     {1},
     "FN31pr",
     "FN20",
     "FN31pr"},
    {"N-word acts as No", "gridsquare", "Never", "FN20", "FN31pr", {}, "FN20"},

    // Locations: a zero location counts as empty; the site value is converted first.
    {"zero lat is empty under No", "lat", "No", "N000 00.000", "40.123", {}, "N040 07.380"},
    {"zero lat with any letter", "lat", "No", " S000 00.000 ", "40.123", {}, "N040 07.380"},
    {"zero lon under Ask fills silently",
     "lon",
     "Ask",
     "E000 00.000",
     "-74.006",
     {},
     "W074 00.360"},
    {"nearly zero is a location", "lat", "No", "N000 00.0001", "40.123", {}, "N000 00.0001"},
    {"zero rule only for lat and lon", "qth", "No", "N000 00.000", "Paris", {}, "N000 00.000"},
    {"lat compared after conversion", "lat", "Ask", "n040 07.380", "40.123", {}, "n040 07.380"},
    {"lat question shows converted site",
     "lat",
     "Ask",
     "N040 07.000",
     "40.123",
     {1},
     "N040 07.380",
     "N040 07.000",
     "N040 07.380"},
    {"empty site lat is the zero location", "lat", "Yes", "N041 00.000", "", {}, "N000 00.000"},
    {"empty site lat fills absent", "lat", "No", nullptr, "", {}, "N000 00.000"},
    {"zero location is rewritten", "lat", "Yes", "S000 00.000", "0", {}, "N000 00.000"},
    {"site lat absent", "lat", "Yes", "N041 00.000", nullptr, {}, "N041 00.000"},
    {"site in location form passes", "lon", "No", nullptr, "W74 00.360", {}, "W74 00.360"},
};

TEST(CompareAndReplace, PolicyLoggedAndSiteTable) {
    for (const SReplaceCase& c : kReplaceCases) {
        SCOPED_TRACE(c.m_pszName);
        // Each row starts from a fresh record and a fresh interface, so no row depends on the one
        // before it.
        CADIFRecord record = MakeRecord();
        // The "S" type indicator is a marker: it survives if the field is left alone and
        // disappears if it is written, which shows a rewrite apart from the text.
        if (c.m_pszLogged != nullptr)
            record.SetField(FromUtf8(c.m_pszField), u"S", FromUtf8(c.m_pszLogged));
        const CLookupData lookup = MakeLookup(c.m_pszField, c.m_pszSite);
        CScriptedReplacementUi ui;
        ui.m_replaceAnswers.assign(c.m_answers.begin(), c.m_answers.end());

        CompareAndReplace(FromUtf8(c.m_pszField), u"site_tag", record,
                          ParsePolicy(FromUtf8(c.m_pszPolicy)), lookup, ui);

        // With a null expected value nothing is added here, so the comparison then demands that
        // the field is absent, not merely empty.
        CFieldMap expected = FieldsOf(MakeRecord());
        if (c.m_pszExpected != nullptr) {
            // An unchanged field keeps its type indicator; a written one has none.
            const bool bUnchanged =
                c.m_pszLogged != nullptr && std::string(c.m_pszLogged) == c.m_pszExpected;
            // Equal logged and expected texts are taken to mean that no write happened. For "Ask
            // equal other case" the field must still be "fn31PR" with type "S", while "zero
            // location is rewritten" goes from S000 to N000 and must have lost its type. A new row
            // that rewrites a field with the identical text would not fit this rule.
            expected[c.m_pszField] = {bUnchanged ? "S" : "", c.m_pszExpected};
        }
        EXPECT_EQ(FieldsOf(record), expected);

        std::vector<Call> expectedCalls;
        if (c.m_pszAskedLogged != nullptr) {
            expectedCalls.push_back(CScriptedReplacementUi::Replacement(
                kSummary, FromUtf8(c.m_pszField), FromUtf8(c.m_pszAskedLogged),
                FromUtf8(c.m_pszAskedSite)));
        }
        // Rows without an expected question compare against an empty list, so a needless question
        // fails here. The next check catches the opposite, a scripted answer that was never asked
        // for.
        EXPECT_EQ(ui.m_calls, expectedCalls);
        EXPECT_TRUE(ui.m_replaceAnswers.empty()) << "a scripted answer was not used";
    }
}

// Backing out of an abort must lead back to the same question, not to a decision. Here that
// happens twice, through both ways of continuing, before the third question is answered with
// Replace.
TEST(CompareAndReplace, AbortThenContinueAsksTheSameQuestionAgain) {
    CADIFRecord record = MakeRecord();
    record.SetField(u"dxcc", u"N", u" 291 ");
    CLookupData lookup;
    lookup.SetField(u"dxcc", u"", u"110\t");
    CScriptedReplacementUi ui;
    // The two answer lists are used alternately: abort, continue, abort, close box, replace. That
    // makes three questions and two confirmations, five calls in all.
    ui.m_replaceAnswers = {IReplacementUi::kAbort, IReplacementUi::kAbort,
                           IReplacementUi::kReplace};
    // Continue, then the close box of the confirmation, which also continues.
    ui.m_abortAnswers = {IReplacementUi::kContinue, 0};

    CompareAndReplace(u"dxcc", u"dxcc", record, EPolicy::kAsk, lookup, ui);

    // The question shows trimmed texts: " 291 " as 291 and "110" without its tab.
    const Call question = CScriptedReplacementUi::Replacement(kSummary, u"dxcc", u"291", u"110");
    const std::vector<Call> expectedCalls = {question, CScriptedReplacementUi::Abort(), question,
                                             CScriptedReplacementUi::Abort(), question};
    EXPECT_EQ(ui.m_calls, expectedCalls);
    CFieldMap expected = FieldsOf(MakeRecord());
    // The written field holds the trimmed site value and has lost the "N" type it was logged with.
    expected["dxcc"] = {"", "110"};
    EXPECT_EQ(FieldsOf(record), expected);
}

// A confirmed abort leaves CompareAndReplace by exception, so the record must be untouched at that
// point, type indicators included.
TEST(CompareAndReplace, ConfirmedAbortThrowsAndLeavesTheRecord) {
    CADIFRecord record = MakeRecord();
    record.SetField(u"cqz", u"N", u"5");
    CLookupData lookup;
    // The site's tag differs from the field name here, yet the question below must name the
    // record's field, cqz.
    lookup.SetField(u"cqzone", u"", u"4");
    CScriptedReplacementUi ui;
    ui.m_replaceAnswers = {IReplacementUi::kAbort};
    ui.m_abortAnswers = {IReplacementUi::kConfirmAbort};
    // Taken before the call, as the record is passed in to be modified.
    const CFieldMap before = FieldsOf(record);

    int nCode = 0;
    try {
        CompareAndReplace(u"cqz", u"cqzone", record, EPolicy::kAsk, lookup, ui);
        // Reached only if nothing was thrown. The failure does not end the test, so the checks
        // below still run and show the code as 0 along with the calls made.
        ADD_FAILURE() << "no run-abort";
    } catch (const CRunAbort& abort) {
        nCode = abort.m_nCode;
    }

    // The exception's code is part of what is tested; a different abort code must fail even if the
    // record is intact.
    EXPECT_EQ(nCode, -3);
    EXPECT_EQ(FieldsOf(record), before);
    // Exactly one question and one confirmation: after the confirmed abort nothing more may be
    // asked.
    const std::vector<Call> expectedCalls = {
        CScriptedReplacementUi::Replacement(kSummary, u"cqz", u"5", u"4"),
        CScriptedReplacementUi::Abort()};
    EXPECT_EQ(ui.m_calls, expectedCalls);
}

// The labels of the main window and the review, in the questions of both programs too.
TEST(GetFieldLabel, NamesEachFilledFieldAsTheWindowsDo) {
    // The last two rows cover the lookup itself: "DXCC" finds the same label as "dxcc", so case
    // does not matter, and "my_rig", which has no label of its own, comes back as its name in
    // capitals.
    const struct {
        const char16_t* m_pszField;
        const char16_t* m_pszLabel;
    } kLabels[] = {
        {u"gridsquare", u"Grid Square"},
        {u"dxcc", u"DXCC Entity"},
        {u"state", u"State"},
        {u"cqz", u"CQ Zone"},
        {u"lat", u"Latitude"},
        {u"lon", u"Longitude"},
        {u"cnty", u"County"},
        {u"name", u"Name"},
        {u"qth", u"QTH"},
        {u"ituz", u"ITU Zone"},
        {u"DXCC", u"DXCC Entity"},
        {u"my_rig", u"MY_RIG"},
    };
    for (const auto& row : kLabels) {
        SCOPED_TRACE(ToUtf8(row.m_pszField));
        EXPECT_EQ(ToUtf8(GetFieldLabel(row.m_pszField)), ToUtf8(row.m_pszLabel));
    }
}

}  // namespace
}  // namespace corvane
