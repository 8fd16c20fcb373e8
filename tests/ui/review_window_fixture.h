#pragma once

#include <QString>
#include <vector>

#include "callbook_window_test.h"
#include "ui/review_dlg.h"

namespace corvane::test {

// The main window over three records of two stations, Grid and DXCC on Ask, State on Yes: a
// review proposes three locators and one DXCC to decide, and the rest accepted.
class ReviewWindowFixture : public CallbookWindowTest {
public:
    // The shown rows' texts of a column.
    static std::vector<QString> Column(CReviewDlg& review, int nColumn);
    // The shown row of a call's change of a field (by its label), or -1.
    static int FindRow(CReviewDlg& review, const QString& strCall, const QString& strField);

protected:
    void SetUp() override;

    // The review window after a review run, or null.
    CReviewDlg* Review();
};

}  // namespace corvane::test
