/*
 * Sets up a log and a fake callbook that disagree, so that a run has changes to review. SetUp
 * prepares both and picks the policies, Review starts the run and hands back its window, and
 * Column and FindRow read that window's table for the tests.
 */
#include "review_window_fixture.h"

#include <QCheckBox>
#include <QComboBox>

#include "ui/control_ids.h"

namespace corvane::test {

namespace {

namespace mw = ids::main_window;

// Positions in a policy selector's list, as setCurrentIndex takes them.
constexpr int kYes = 1;
constexpr int kAsk = 2;

}  // namespace

void ReviewWindowFixture::SetUp() {
    // A fatal failure in the base SetUp returns only from that function; the macro ends this one
    // too.
    ASSERT_NO_FATAL_FAILURE(CallbookWindowTest::SetUp());
    m_fake.AddStation("W1AW",
                      {{"call", "W1AW"}, {"grid", "FN31pr"}, {"state", "CT"}, {"dxcc", "291"}});
    m_fake.AddStation("K1ABC", {{"call", "K1ABC"}, {"grid", "FN42aa"}, {"state", "NH"}});
    // The first W1AW record differs in grid, state and DXCC (NY against CT, 110 against 291); the
    // other two differ in grid and have no state.
    WriteBytes(m_pathInput,
               "<call:4>W1AW<qso_date:8>20240102<gridsquare:6>AA00aa<state:2>NY"
               "<dxcc:3>110<eor>\r\n"
               "<call:5>K1ABC<qso_date:8>20240103<gridsquare:6>BB11bb<eor>\r\n"
               "<call:4>W1AW<qso_date:8>20240104<gridsquare:6>CC22cc<eor>\r\n");
    SetPaths();
    m_pWindow->GetControl<QComboBox>(mw::kGrid)->setCurrentIndex(kAsk);
    m_pWindow->GetControl<QComboBox>(mw::kDXCC)->setCurrentIndex(kAsk);
    m_pWindow->GetControl<QComboBox>(mw::kState)->setCurrentIndex(kYes);
}

// Null when the run fails or no review window is showing, so callers have to check it.
CReviewDlg* ReviewWindowFixture::Review() {
    m_pWindow->GetControl<QCheckBox>(mw::kReviewChanges)->setChecked(true);
    if (!Run())
        return nullptr;
    CReviewDlg* pReview = m_pWindow->GetReviewWindow();
    return pReview != nullptr && pReview->isVisible() ? pReview : nullptr;
}

std::vector<QString> ReviewWindowFixture::Column(CReviewDlg& review, int nColumn) {
    CChangeTableModel& model = review.GetModel();
    std::vector<QString> vecTexts;
    for (int i = 0; i < model.rowCount(); ++i)
        vecTexts.push_back(model.index(i, nColumn).data().toString());
    return vecTexts;
}

// Finds the first match only: W1AW is logged twice, and its later rows are not reached. Without a
// match the result is -1.
int ReviewWindowFixture::FindRow(CReviewDlg& review, const QString& strCall,
                                 const QString& strField) {
    CChangeTableModel& model = review.GetModel();
    for (int i = 0; i < model.rowCount(); ++i) {
        if (model.index(i, CChangeTableModel::kCall).data() == strCall &&
            model.index(i, CChangeTableModel::kField).data() == strField)
            return i;
    }
    return -1;
}

}  // namespace corvane::test
