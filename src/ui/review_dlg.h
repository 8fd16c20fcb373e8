#pragma once

#include <QDialog>
#include <string>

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
// counts, the plan saved or a saved one opened, and Write (accept) or Cancel (reject, nothing
// written). Read-only, for the changes a run made: the same table and filters, "Save as
// CSV..." and Close. The table sorts by the column header clicked.
//
// Only the Write button writes: Enter presses the button that has the focus and does nothing
// anywhere else (the filters apply as they are typed). Write asks first while changes are still
// to decide; Cancel, Escape and the close box ask first when decisions made would be lost.
class CReviewDlg : public QDialog {
    Q_OBJECT

public:
    CReviewDlg(CChangePlan& plan, const CDXCCTable& dxccTable, bool bReadOnly,
               QWidget* pParent = nullptr);

    CChangeTableModel& GetModel() { return m_model; }
    QTableView* GetTable() const { return m_pTable; }

    // The input file of the review: a plan opened must have been made from it, and its folder
    // and name suggest where a plan is saved.
    void SetInputPath(const std::string& u8InputPath) { m_u8InputPath = u8InputPath; }

    // Decisions for the selected rows, the group chosen in the filter, or the current row's
    // call.
    void DecideSelection(EDecision eDecision);
    void DecideChosenGroup(EDecision eDecision);
    void DecideCurrentCall(EDecision eDecision);
    // The logs "Save as CSV..." and "Save plan..." must never write over.
    void SetGuardedPaths(std::vector<SGuardedPath> vecGuarded) {
        m_vecGuarded = std::move(vecGuarded);
    }
    // Writes the change report of the accepted changes (see SaveSideFile; ".csv" added to a name
    // without a suffix); 0, or -1 (said in a message box).
    int SaveCsv(const QString& strPath);
    // Writes the review's changes and decisions as a plan (".csv" added to a name without a
    // suffix), the CSV corvane-cli --review writes and --apply reads, checked with the user's
    // plan key (made first when there is none) and written as SaveSideFile writes; 0, or -1
    // (said in a message box).
    int SavePlan(const QString& strPath);
    // Replaces the review's changes and decisions with those of a saved plan made from the
    // review's input; 0, or -1 (said in a message box, the review as it was).
    int OpenPlan(const QString& strPath);
    // Whether decisions were made since the review began or its plan was last saved or opened.
    bool HasUnsavedDecisions() const { return m_bUnsaved; }
    // The plan file last saved or opened; empty when none. Set when the window opens on a plan
    // read from a file.
    const QString& GetPlanPath() const { return m_strPlanPath; }
    void SetPlanPath(const QString& strPath);

    // Write: asks first when changes are still to decide, then accepts.
    void Write();
    // Why the last Write wrote nothing, shown above the buttons; empty hides it.
    void ShowWriteError(const QString& strText);
    // Space in the table: the selected rows (or the current one) accepted, or rejected when
    // every one of them is accepted already.
    void ToggleSelection();
    // Cancel, Escape and the close box of a review: asks first when decisions would be lost
    // (Save Plan..., Discard or Cancel).
    void reject() override;

protected:
    void keyPressEvent(QKeyEvent* pEvent) override;
    bool eventFilter(QObject* pWatched, QEvent* pEvent) override;

private:
    void ApplyFilter();
    void UpdateFooter();
    void UpdateTitle();
    void OnSaveCsv();
    // Asks for a plan file and saves; whether it was saved.
    bool OnSavePlan();
    void OnOpenPlan();
    // When decisions would be lost: "Save Plan...", "Discard" or "Cancel"; true when the user
    // may go on (saved or discarded).
    bool AskToKeepDecisions(const QString& strQuestion);
    // The window's size and its columns' widths for the screen it opens on.
    void FitToScreen();
    QString AskSavePath(const QString& strCaption, const QString& strSuggested);

    CChangePlan& m_plan;
    CChangeTableModel m_model;
    bool m_bReadOnly;
    bool m_bUnsaved = false;
    std::string m_u8InputPath;
    QString m_strPlanPath;
    QComboBox* m_pGroup = nullptr;
    QCheckBox* m_pUndecidedOnly = nullptr;
    QLineEdit* m_pCall = nullptr;
    QTableView* m_pTable = nullptr;
    QLabel* m_pFooter = nullptr;
    QLabel* m_pWriteError = nullptr;
    QPushButton* m_pAcceptGroup = nullptr;
    QPushButton* m_pRejectGroup = nullptr;
    std::vector<SGuardedPath> m_vecGuarded;
};

}  // namespace corvane
