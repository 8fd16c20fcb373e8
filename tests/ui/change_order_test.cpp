/*
 * Checks the row order that SortChangeRows gives for the new values of a change plan. MakePlan
 * turns a list of texts into a plan with one change per text, so row n stands for text n; Sorted
 * numbers the rows in plan order, sorts them and reads the texts back. One test pins a small order
 * written by hand, the other compares a large generated plan with a stable sort by
 * CompareChangeValues.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>

#include "review/change_plan.h"
#include "ui/change_order.h"

namespace corvane {
namespace {

// The values in the plan's order, one change each, all of one record.
CChangePlan MakePlan(const std::vector<std::string>& vecValues) {
    CChangePlan plan;
    const uint32_t nRecord = plan.AddRecord({1, "W1AW", "20240101", "1200"});
    for (const std::string& u8Value : vecValues) {
        SProposedChange& change = plan.AddChange(nRecord, u"name", u"", u"QRZ.com");
        plan.SetTexts(change, "", u8Value);
    }
    return plan;
}

std::vector<std::string> Sorted(const CChangePlan& plan, bool bDescending) {
    std::vector<uint32_t> vecRows(plan.GetChanges().size());
    std::iota(vecRows.begin(), vecRows.end(), 0u);
    SortChangeRows(plan, EChangeOrder::kAfter, {}, bDescending, vecRows);
    std::vector<std::string> vecValues;
    for (uint32_t nRow : vecRows)
        vecValues.emplace_back(plan.GetAfter(plan.GetChanges()[nRow]));
    return vecValues;
}

// Numbers go by value, so 0010 follows 9, while the empty text and the 21-digit string, too large
// for 64 bits, sort with the texts. Alpha and alpha tie and keep their plan order, in the
// descending list too, which is therefore not the ascending one reversed.
TEST(ChangeOrderTest, NumbersByValueThenTextInAnyLetterCase) {
    const CChangePlan plan =
        MakePlan({"Station12", "9", "station1", "0010", "Alpha", "123456789012345678901", "2", "",
                  "Stationary", "STATION1", "alpha"});
    EXPECT_EQ(
        Sorted(plan, false),
        (std::vector<std::string>{"2", "9", "0010", "", "123456789012345678901", "Alpha", "alpha",
                                  "station1", "STATION1", "Station12", "Stationary"}));
    EXPECT_EQ(Sorted(plan, true),
              (std::vector<std::string>{"Stationary", "Station12", "station1", "STATION1", "Alpha",
                                        "alpha", "123456789012345678901", "", "0010", "9", "2"}));
}

// Many values sharing their first bytes, in random order: the keys and the runs of equal keys
// give the order of a plain sort by the whole values, equal values in plan order.
TEST(ChangeOrderTest, KeysGiveTheOrderOfWholeValues) {
    std::mt19937 random(7);
    std::vector<std::string> vecValues;
    const char* const kStems[] = {"Station", "STATION", "Stat", "1234", "", "Springfield Road "};
    // Six stems with 50 numbers give at most 300 different texts, so among 2000 many are equal and
    // ties are tested.
    for (int i = 0; i < 2000; ++i)
        vecValues.push_back(std::string(kStems[random() % 6]) + std::to_string(random() % 50));
    const CChangePlan plan = MakePlan(vecValues);
    for (bool bDescending : {false, true}) {
        SCOPED_TRACE(bDescending ? "descending" : "ascending");
        std::vector<uint32_t> vecExpected(vecValues.size());
        std::iota(vecExpected.begin(), vecExpected.end(), 0u);
        std::stable_sort(vecExpected.begin(), vecExpected.end(), [&](uint32_t a, uint32_t b) {
            const int n = CompareChangeValues(vecValues[a], vecValues[b]);
            // Turning the comparison round, rather than reversing the result, leaves equal values
            // in plan order.
            return bDescending ? n > 0 : n < 0;
        });
        std::vector<uint32_t> vecRows(vecValues.size());
        std::iota(vecRows.begin(), vecRows.end(), 0u);
        SortChangeRows(plan, EChangeOrder::kAfter, {}, bDescending, vecRows);
        EXPECT_EQ(vecRows, vecExpected);
    }
}

}  // namespace
}  // namespace corvane
