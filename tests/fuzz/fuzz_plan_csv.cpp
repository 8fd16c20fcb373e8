// The change plan's CSV reader over arbitrary text. Whatever parses writes a CSV that parses
// again to the same CSV (the reader and the writer agree, and reading is idempotent), and the
// rows the plain CSV reader finds are written and read back unchanged.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "review/csv.h"
#include "review/plan_csv.h"
#include "review/plan_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize) {
    using namespace corvane;
    static const PlanKey kKey = {0x43, 0x6f, 0x72, 0x76, 0x61, 0x6e, 0x65};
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

    CChangePlan plan;
    std::string u8Error;
    if (ParsePlanCsv(u8Text, kKey, plan, u8Error) != 0)
        return 0;
    const std::string u8Plan = FormatPlanCsv(plan, kKey);
    CChangePlan reread;
    FUZZ_CHECK(ParsePlanCsv(u8Plan, kKey, reread, u8Error) == 0, "a written plan does not parse");
    FUZZ_CHECK(FormatPlanCsv(reread, kKey) == u8Plan, "a written plan reads back changed");
    return 0;
}
