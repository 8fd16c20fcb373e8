#pragma once

#include <QPoint>
#include <cstdint>
#include <optional>
#include <string>

#include "ui/control_ids.h"
#include "ui/form_dialog.h"

namespace corvane {

class CDXCCTable;

// "Field Replacement" (dialog 138): one difference between the logged value and the site's.
// Ends with 1 "Replace", 2 "Leave as is" (also Esc and the close box) or 3 "Abort". Opens with
// the focus on "Leave as is", the default button: Enter replaces only on Replace itself. The
// "Do the same" check box asks to give the same answer to every later difference in this field
// during the run; the dialog only reports it. Asked again, it opens where it last stood.
class CDialogFieldReplace : public CFormDialog {
    Q_OBJECT

public:
    enum {
        kReplace = ids::field_replace::kReplace,
        kLeaveAsIs = ids::field_replace::kLeaveAsIs,
        kAbort = ids::field_replace::kAbort
    };

    explicit CDialogFieldReplace(const CDXCCTable& dxccTable, QWidget* pParent = nullptr);

    // Shows the four texts and runs the dialog; the end code. The "Do the same" tick starts
    // cleared, except when the previous question was answered Abort (and is now asked again).
    int ShowReplacement(const std::u16string& strSummary, const std::u16string& strField,
                        const std::u16string& strLogged, const std::u16string& strSiteValue);
    bool IsDoSameChecked() const;
    // The record asked about as the next question shows it: "Record 12 of 5,000"; nothing
    // when nRecord is 0, no total when nTotal is 0 (not counted, or no progress told yet).
    void SetRecordPlace(int64_t nRecord, int64_t nTotal);

    // The label of a field name: "Grid Square", "DXCC Entity", "State", "CQ Zone", or the
    // name itself.
    static std::u16string GetFieldLabel(const std::u16string& strField);

    std::u16string m_strField;
    std::u16string m_strLogged;
    std::u16string m_strSiteValue;
    std::u16string m_strSummary;

protected:
    void OnInitDialog() override;
    void OnButtonClicked(int nId) override;

private:
    void FillControls();

    const CDXCCTable& m_dxccTable;
    int m_nLastAnswer = 0;
    // Where the dialog stood when it closed last; null before its first question.
    std::optional<QPoint> m_lastPos;
};

}  // namespace corvane
