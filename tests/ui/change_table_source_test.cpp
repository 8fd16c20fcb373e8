/*
 * Builds a change plan of two records and five proposed changes, shows it through the table model,
 * and compares whole columns before and after a sort on the source column. The plan is filled
 * before the model is made, and cells are read back through the model's index and data calls, as a
 * view would read them.
 */
#include <gtest/gtest.h>

#include "adif/dxcc_table.h"
#include "review/change_plan.h"
#include "ui/change_table_model.h"

namespace corvane {
namespace {

// Each change shows the source of its value, and sorting by that column orders the sources
// by their labels, rows of one source in record order.
TEST(ChangeTableSourceTest, EachValueShowsItsSourceAndSortsByIt) {
    CChangePlan plan;
    const uint32_t nFirst = plan.AddRecord({1, "K1ABC", "20240115", "1200"});
    const uint32_t nSecond = plan.AddRecord({2, "W9XYZ", "20240117", "1830"});
    struct SRow {
        uint32_t m_nRecord;
        const char16_t* m_pszField;
        const char16_t* m_pszSource;
        const char* m_pszAfter;
    };
    // The sources are deliberately out of label order, and LoTW comes up once in each record, so
    // the sort has both labels to reorder and a tie to settle.
    for (const SRow& row : {SRow{nFirst, u"gridsquare", u"LoTW", "FN31PR"},
                            SRow{nFirst, u"name", u"QRZ.com", "Ann Lee"},
                            SRow{nSecond, u"cqz", u"LoTW (inferred)", "4"},
                            SRow{nSecond, u"gridsquare", u"HamQTH", "EN52wa"},
                            SRow{nSecond, u"state", u"LoTW", "IL"}}) {
        SProposedChange& change =
            plan.AddChange(row.m_nRecord, row.m_pszField, u"", row.m_pszSource);
        plan.SetTexts(change, "", row.m_pszAfter);
    }
    const CDXCCTable dxccTable;
    CChangeTableModel model(plan, dxccTable, false);
    ASSERT_EQ(model.rowCount(), 5);
    EXPECT_EQ(model.headerData(CChangeTableModel::kSource, Qt::Horizontal).toString(), "Source");
    auto column = [&](int nColumn) {
        std::vector<std::string> vecCells;
        for (int i = 0; i < model.rowCount(); ++i)
            vecCells.push_back(model.data(model.index(i, nColumn)).toString().toStdString());
        return vecCells;
    };
    EXPECT_EQ(column(CChangeTableModel::kSource),
              (std::vector<std::string>{"LoTW", "QRZ.com", "LoTW (inferred)", "HamQTH", "LoTW"}));
    // "LoTW" is a prefix of "LoTW (inferred)", so the plain label has to come first.
    model.sort(CChangeTableModel::kSource, Qt::AscendingOrder);
    EXPECT_EQ(column(CChangeTableModel::kSource),
              (std::vector<std::string>{"HamQTH", "LoTW", "LoTW", "LoTW (inferred)", "QRZ.com"}));
    // The source column can't tell the two LoTW rows apart, but their values can: FN31PR of record
    // 1 has to stay ahead of IL of record 2.
    EXPECT_EQ(column(CChangeTableModel::kSite),
              (std::vector<std::string>{"EN52wa", "FN31PR", "IL", "4", "Ann Lee"}));
}

}  // namespace
}  // namespace corvane
