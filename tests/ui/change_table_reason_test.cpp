#include <gtest/gtest.h>

#include "adif/dxcc_table.h"
#include "review/change_plan.h"
#include "ui/change_table_model.h"

namespace corvane {
namespace {

// A kept value's reason is the tooltip of the value offered and of how it came about; a row
// without one has none there.
TEST(ChangeTableReasonTest, AKeptValuesReasonIsItsTooltip) {
    CChangePlan plan;
    plan.GetRun().m_fill.m_bCheckValues = true;
    const uint32_t nRecord = plan.AddRecord({1, "YV5AA", "20240101", "1200"});
    SProposedChange& kept = plan.AddChange(nRecord, u"state", u"", u"QRZ.com");
    plan.SetTexts(kept, "", "NY", "NY is not a state of Venezuela");
    kept.m_eKind = EChangeKind::kKeptNotValid;
    kept.m_eDecision = EDecision::kReject;
    SProposedChange& filled = plan.AddChange(nRecord, u"cqz", u"", u"QRZ.com");
    plan.SetTexts(filled, "", "9");
    filled.m_eDecision = EDecision::kAccept;

    const CDXCCTable dxccTable;
    CChangeTableModel model(plan, dxccTable, false);
    ASSERT_EQ(model.rowCount(), 2);
    for (int nColumn : {CChangeTableModel::kHow, CChangeTableModel::kSite}) {
        EXPECT_EQ(model.data(model.index(0, nColumn), Qt::ToolTipRole).toString(),
                  "NY is not a state of Venezuela");
        EXPECT_FALSE(model.data(model.index(1, nColumn), Qt::ToolTipRole).isValid());
    }
    EXPECT_EQ(model.data(model.index(0, CChangeTableModel::kHow)).toString(), "kept: not valid");
}

}  // namespace
}  // namespace corvane
