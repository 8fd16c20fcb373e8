#pragma once

#include <QDialog>

#include "review/change_plan.h"
#include "run/side_file.h"
#include "ui/change_table_model.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;

namespace corvane {

class CDXCCTable;

// The table of a plan's changes. For a review: filters (field group, to decide only, call
// sign), decisions for the selection, the chosen field group or the current row's call, the
// counts, and Write (accept) or Cancel (reject, nothing written). Read-only, for the changes
// a run made: the same table and filters, "Save as CSV..." and Close.
class CReviewDlg : public QDialog {
    Q_OBJECT

public:
    CReviewDlg(CChangePlan& plan, const CDXCCTable& dxccTable, bool bReadOnly,
               QWidget* pParent = nullptr);

    CChangeTableModel& GetModel() { return m_model; }
    QTableView* GetTable() const { return m_pTable; }

    // Decisions for the selected rows, the group chosen in the filter, or the current row's
    // call.
    void DecideSelection(EDecision eDecision);
    void DecideChosenGroup(EDecision eDecision);
    void DecideCurrentCall(EDecision eDecision);
    // The logs "Save as CSV..." must never write over.
    void SetGuardedPaths(std::vector<SGuardedPath> vecGuarded) {
        m_vecGuarded = std::move(vecGuarded);
    }
    // Writes the change report of the accepted changes (see SaveSideFile); 0, or -1 (said in a
    // message box).
    int SaveCsv(const QString& strPath);

private:
    void ApplyFilter();
    void UpdateFooter();
    void OnSaveCsv();

    CChangePlan& m_plan;
    CChangeTableModel m_model;
    bool m_bReadOnly;
    QComboBox* m_pGroup = nullptr;
    QCheckBox* m_pUndecidedOnly = nullptr;
    QLineEdit* m_pCall = nullptr;
    QTableView* m_pTable = nullptr;
    QLabel* m_pFooter = nullptr;
    QPushButton* m_pAcceptGroup = nullptr;
    QPushButton* m_pRejectGroup = nullptr;
    std::vector<SGuardedPath> m_vecGuarded;
};

}  // namespace corvane
