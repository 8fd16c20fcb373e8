#pragma once

#include <map>

#include <QString>

#include "run/record_selection.h"
#include "ui/form_dialog.h"

namespace corvane {

// The QSOs a run fills, as the user typed them: each text empty for no condition.
struct SQsoSelection {
    QString m_strSince;    // first day, YYYY-MM-DD
    QString m_strUntil;    // last day, YYYY-MM-DD
    QString m_strBands;    // comma list of band names
    QString m_strModes;    // comma list of modes
    QString m_strMissing;  // comma list of field names
    QString m_strCallPattern;
    bool m_bOnlyUnconfirmed = false;
};

// The line the main window shows: "Selection: 20m, FT8, since 2024-01-01", or "Selection: all
// QSOs" when nothing is chosen.
QString DescribeSelection(const SQsoSelection& selection);

// "Select QSOs" (dialog 152): which QSOs the window's next runs fill. It shows the choice it is
// given; Select All empties every field. OK reads every field as a run would: a value that
// cannot be used keeps the dialog open, names the value and why, and puts the focus on its
// field.
class CSelectQsosDlg : public CFormDialog {
    Q_OBJECT

public:
    CSelectQsosDlg(const SQsoSelection& selection, QWidget* pParent = nullptr);

    // After OK: what was typed, and the selection it stands for.
    const SQsoSelection& GetTexts() const { return m_texts; }
    const CRecordSelection& GetSelection() const { return m_selection; }

protected:
    void OnInitDialog() override;
    void OnButtonClicked(int nId) override;

private:
    void Show(const SQsoSelection& texts);
    // 0 with m_texts and m_selection set from the fields; -1 with the reason shown.
    int Gather();
    // The reason line as tall as its text, the buttons and the dialog's foot below it.
    void FitError();

    SQsoSelection m_texts;
    CRecordSelection m_selection;
    // The form's heights and the buttons' tops, before the reason line grew (-1: not yet read).
    int m_nErrorHeight = -1;
    int m_nDialogHeight = 0;
    std::map<int, int> m_mapButtonTops;
};

}  // namespace corvane
