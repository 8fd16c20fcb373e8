// The change plan's CSV reader over arbitrary text, under the target's own key. The rows the
// plain CSV reader finds are written and read back unchanged. A text ParsePlanCsv accepts holds
// only what a review writes (fields filling writes, a type of one letter or none, no undecided
// change, values of 64 KiB at most); it is written by FormatPlanCsv as a plan that parses again
// and is written the same, and that plan is refused under any other key as checked with
// another key. The same holds for the text with every row's check value made anew from its
// cells, which lets the fuzzer past the keyed hash to the checks behind it.
//
// With CORVANE_FUZZ_WRITE_SEEDS=DIR the target writes plans made by the program under its key
// into DIR and ends: the seeds scripts/fuzz.sh gives it.
#include <strings.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "adif/text.h"
#include "fill/field_elements.h"
#include "fuzz/fuzz_support.h"
#include "review/csv.h"
#include "review/plan_check.h"
#include "review/plan_csv.h"
#include "review/plan_format.h"
#include "review/plan_reader.h"

namespace {

using namespace corvane;

const PlanKey kKey = {0x43, 0x6f, 0x72, 0x76, 0x61, 0x6e, 0x65, 0x20, 0x66, 0x75, 0x7a, 0x7a};

void AddChange(CChangePlan& plan, const std::u16string& strField, bool bHadBefore,
               const std::u16string& strBefore, const std::u16string& strType,
               const std::u16string& strAfter, EChangeKind eKind) {
    const std::u16string strNoType;
    plan.OnFieldChanged({strField, bHadBefore, strNoType, strBefore, strType, strAfter, eKind});
}

void BeginRecord(CChangePlan& plan, int64_t nRecord, const std::u16string& strCall,
                 const std::u16string& strTime) {
    CADIFRecord record;
    record.SetField(u"call", u"", strCall);
    record.SetField(u"qso_date", u"", u"20240101");
    record.SetField(u"time_on", u"", strTime);
    plan.BeginRecord(nRecord, record);
}

// Plans as reviews make them: line breaks of every kind in values, text a spreadsheet would
// run, several sources, decided and undecided changes.
std::vector<std::string> MakeSeeds() {
    std::vector<std::string> vecSeeds;
    CChangePlan plan;
    plan.GetRun().m_u8InputSha256 = std::string(64, 'c');
    plan.GetRun().m_u8CodePage = "auto";
    plan.GetRun().m_fill.SetEveryPolicy(EPolicy::kAsk);
    plan.GetRun().m_fill.m_strSeparator = u"\n";
    vecSeeds.push_back(FormatPlanCsv(plan, kKey));  // no changes
    plan.SetSource(u"QRZ.com");
    BeginRecord(plan, 1, u"K1ABC", u"0905");
    AddChange(plan, u"gridsquare", true, u"FN31", u"", u"FN31pr", EChangeKind::kAnsweredReplace);
    AddChange(plan, u"address", false, u"", u"M", u"Line1\nLine2\r\nCary\rTown",
              EChangeKind::kFilled);
    AddChange(plan, u"name", true, u"'Bob", u"", u"=HYPERLINK(\"x\",\"y\")", EChangeKind::kYes);
    plan.SetSource(u"HamQTH");
    BeginRecord(plan, 3, u"DL1\xE4", u"1200");
    AddChange(plan, u"qth", false, u"", u"", u"-Town, \"M\xFCnchen\"", EChangeKind::kFilled);
    AddChange(plan, u"cnty", false, u"", u"", u"@SUM(1+1)", EChangeKind::kFilled);
    vecSeeds.push_back(FormatPlanCsv(plan, kKey));
    for (SProposedChange& change : plan.GetChanges())
        change.m_eDecision = EDecision::kAccept;
    vecSeeds.push_back(FormatPlanCsv(plan, kKey));
    plan.GetChanges()[1].m_eDecision = EDecision::kReject;
    // As a spreadsheet may save it: a byte order mark, rows ending with LF alone, the change
    // rows first and the run facts after them (a sort by the change column).
    std::string u8LfRows = "\xEF\xBB\xBF";
    const std::string u8Plan = FormatPlanCsv(plan, kKey);
    CCsvReader reader(u8Plan);
    std::vector<std::string> vecCells;
    std::vector<std::string> vecRows;
    while (reader.ReadRow(vecCells) == 0) {
        std::string u8Row;
        AppendCsvRow(u8Row, vecCells);
        u8Row.resize(u8Row.size() - 2);
        vecRows.push_back(u8Row + "\n");
    }
    u8LfRows += vecRows[0];
    for (size_t i = 14; i < vecRows.size(); ++i)
        u8LfRows += vecRows[i];
    for (size_t i = 1; i < 14 && i < vecRows.size(); ++i)
        u8LfRows += vecRows[i];
    vecSeeds.push_back(u8LfRows);
    return vecSeeds;
}

// The text with the check value of every row that is not blank made anew from its cells,
// under the key (rows keep their line ends): what a writer holding the key could make, so the
// reader's checks behind the keyed hash are reached too.
std::string WithChecksRemade(const std::string& u8Text) {
    CCsvReader reader(u8Text);
    std::vector<std::string> vecCells;
    if (reader.ReadRow(vecCells) != 0)
        return u8Text;
    std::string u8Out;
    AppendCsvRow(u8Out, vecCells);
    u8Out.resize(u8Out.size() - 2);
    u8Out += reader.GetRowEnd();
    std::array<size_t, plan_csv::kColumnCount> anColumn{};
    bool bReasons = true;
    for (size_t i = 0; i < plan_csv::kColumnCount; ++i) {
        anColumn[i] = vecCells.size();
        for (size_t j = vecCells.size(); j-- > 0;) {
            if (::strcasecmp(vecCells[j].c_str(), plan_csv::kColumns[i]) == 0)
                anColumn[i] = j;
        }
        // A plan without reasons has no reason column.
        if (anColumn[i] == vecCells.size() && i == plan_csv::kReason) {
            bReasons = false;
            anColumn[i] = 0;
            continue;
        }
        if (anColumn[i] == vecCells.size())
            return u8Text;
    }
    const CPlanCheck check(kKey);
    std::vector<std::string_view> vecChecked;
    while (reader.ReadRow(vecCells) == 0) {
        if (std::any_of(vecCells.begin(), vecCells.end(),
                        [](const std::string& u8Cell) { return !u8Cell.empty(); })) {
            vecCells.resize(
                std::max(vecCells.size(), *std::max_element(anColumn.begin(), anColumn.end()) + 1));
            vecChecked.clear();
            if (bReasons) {
                for (const plan_csv::EColumn eColumn : plan_csv::kCheckedColumnsWithReasons)
                    vecChecked.emplace_back(vecCells[anColumn[eColumn]]);
            } else {
                for (const plan_csv::EColumn eColumn : plan_csv::kCheckedColumns)
                    vecChecked.emplace_back(vecCells[anColumn[eColumn]]);
            }
            vecCells[anColumn[plan_csv::kCheck]] = check.Make(vecChecked);
        }
        AppendCsvRow(u8Out, vecCells);
        u8Out.resize(u8Out.size() - 2);
        u8Out += reader.GetRowEnd();
    }
    return u8Out;
}

// Whatever the reader accepts is what a review writes, and written again reads the same.
void CheckAccepted(const std::string& u8Text) {
    CChangePlan plan;
    std::string u8Error;
    if (ParsePlanCsv(u8Text, kKey, plan, u8Error) != 0)
        return;
    for (const SProposedChange& change : plan.GetChanges()) {
        FUZZ_CHECK(!GetFieldElements(plan.GetField(change)).empty(),
                   "a plan changes a field filling never writes");
        FUZZ_CHECK(plan.GetTypeAfter(change).size() <= 1, "a plan's type is longer than a letter");
        FUZZ_CHECK(plan.GetAfter(change).size() <= 65536, "a plan's value is over 64 KiB");
        FUZZ_CHECK(change.m_eDecision != EDecision::kUndecided, "a plan leaves a change undecided");
    }
    const std::string u8Plan = FormatPlanCsv(plan, kKey);
    CChangePlan reread;
    FUZZ_CHECK(ParsePlanCsv(u8Plan, kKey, reread, u8Error) == 0,
               "a written plan does not parse: %s", u8Error.c_str());
    FUZZ_CHECK(FormatPlanCsv(reread, kKey) == u8Plan, "a written plan reads back changed");
    PlanKey otherKey = kKey;
    otherKey[31] ^= 1;
    CChangePlan foreign;
    FUZZ_CHECK(ParsePlanCsv(u8Plan, otherKey, foreign, u8Error) == -1 &&
                   u8Error.find("checked with another key") != std::string::npos,
               "a plan is not refused under another key: %s", u8Error.c_str());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const char* pszDir = std::getenv("CORVANE_FUZZ_WRITE_SEEDS");
    if (pszDir == nullptr)
        return 0;
    const std::vector<std::string> vecSeeds = MakeSeeds();
    for (size_t i = 0; i < vecSeeds.size(); ++i)
        corvane::fuzz::WriteFileBytes(
            std::string(pszDir) + "/seed-plan-" + std::to_string(i) + ".csv", vecSeeds[i].data(),
            vecSeeds[i].size());
    std::exit(0);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize) {
    const std::string u8Text(reinterpret_cast<const char*>(pData), nSize);

    CCsvReader reader(u8Text);
    std::vector<std::vector<std::string>> vecRows;
    std::vector<std::string> vecCells;
    while (reader.ReadRow(vecCells) == 0)
        vecRows.push_back(vecCells);
    std::string u8Written;
    for (const auto& vecRow : vecRows)
        AppendCsvRow(u8Written, vecRow);
    CCsvReader again(u8Written);
    for (const auto& vecRow : vecRows) {
        FUZZ_CHECK(again.ReadRow(vecCells) == 0, "a written row does not read back");
        FUZZ_CHECK(vecCells == vecRow, "a written row reads back changed");
    }
    FUZZ_CHECK(again.ReadRow(vecCells) == 1, "the written rows read back with more rows");

    CheckAccepted(u8Text);
    CheckAccepted(WithChecksRemade(u8Text));
    return 0;
}
