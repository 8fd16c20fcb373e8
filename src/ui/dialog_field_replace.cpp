#include "ui/dialog_field_replace.h"

#include <QCheckBox>

#include "adif/dxcc_table.h"
#include "adif/text.h"
#include "fill/compare_and_replace.h"
#include "ui/qt_text.h"

namespace corvane {

CDialogFieldReplace::CDialogFieldReplace(const CDXCCTable& dxccTable, QWidget* pParent)
    : CFormDialog(ids::field_replace::kForm, pParent), m_dxccTable(dxccTable) {}

std::u16string CDialogFieldReplace::GetFieldLabel(const std::u16string& strField) {
    return corvane::GetFieldLabel(strField);
}

int CDialogFieldReplace::ShowReplacement(const std::u16string& strSummary,
                                         const std::u16string& strField,
                                         const std::u16string& strLogged,
                                         const std::u16string& strSiteValue) {
    m_strSummary = strSummary;
    m_strField = strField;
    m_strLogged = strLogged;
    m_strSiteValue = strSiteValue;
    // The same object may ask again (after "Continue"): the texts are shown anew each time.
    FillControls();
    // The question asked again after Abort, Continue keeps the tick; a new one starts without.
    if (m_nLastAnswer != kAbort)
        GetControl<QCheckBox>(ids::field_replace::kDoSame)->setChecked(false);
    // Shown again where it stood (also where the user moved it), so the buttons stay under the
    // pointer from one question to the next.
    if (m_lastPos)
        move(*m_lastPos);
    m_nLastAnswer = DoModal();
    m_lastPos = pos();
    return m_nLastAnswer;
}

bool CDialogFieldReplace::IsDoSameChecked() const {
    return GetControl<QCheckBox>(ids::field_replace::kDoSame)->isChecked();
}

void CDialogFieldReplace::SetRecordPlace(int64_t nRecord, int64_t nTotal) {
    QString strPlace;
    if (nRecord > 0 && nTotal > 0)
        strPlace = tr("Record %1 of %2")
                       .arg(ToQString(CountToText(nRecord)), ToQString(CountToText(nTotal)));
    else if (nRecord > 0)
        strPlace = tr("Record %1").arg(ToQString(CountToText(nRecord)));
    SetControlText(ids::field_replace::kRecordPlace, strPlace);
}

void CDialogFieldReplace::OnInitDialog() {
    FillControls();
}

void CDialogFieldReplace::FillControls() {
    const std::u16string strLabel = GetFieldLabel(m_strField);
    SetControlText(ids::field_replace::kSummary, ToQString(m_strSummary));
    SetControlText(ids::field_replace::kFieldLabel, ToQString(strLabel));
    if (strLabel == u"DXCC Entity") {
        SetControlText(
            ids::field_replace::kLogged,
            ToQString(m_strLogged + u" (" + m_dxccTable.GetEntityName(m_strLogged) + u")"));
        SetControlText(
            ids::field_replace::kSiteValue,
            ToQString(m_strSiteValue + u" (" + m_dxccTable.GetEntityName(m_strSiteValue) + u")"));
    } else {
        SetControlText(ids::field_replace::kLogged, ToQString(m_strLogged));
        SetControlText(ids::field_replace::kSiteValue, ToQString(m_strSiteValue));
    }
    GetControl(kLeaveAsIs)->setFocus();
}

void CDialogFieldReplace::OnButtonClicked(int nId) {
    if (nId == kReplace || nId == kAbort) {
        done(nId);
    } else if (nId == kLeaveAsIs) {
        reject();
    }
}

}  // namespace corvane
