#include "ui/dialog_overwrite.h"

#include "ui/qt_text.h"

namespace corvane {

CDialogOverwrite::CDialogOverwrite(bool& bOverwrite, QWidget* pParent)
    : CFormDialog(136, pParent), m_bOverwrite(bOverwrite) {}

int CDialogOverwrite::DoModal(const std::u16string& strMessage) {
    m_strMessage = strMessage;
    return CFormDialog::DoModal();
}

void CDialogOverwrite::OnInitDialog() {
    SetControlText(1007, ToQString(m_strMessage));
    GetControl(kIdCancel)->setFocus();
}

void CDialogOverwrite::OnButtonClicked(int nId) {
    if (nId == kIdOk) {
        m_bOverwrite = true;
        done(kIdOk);
    } else if (nId == kIdCancel) {
        reject();
    }
}

void CDialogOverwrite::reject() {
    m_bOverwrite = false;
    CFormDialog::reject();
}

}  // namespace corvane
