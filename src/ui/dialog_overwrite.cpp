/*
 * Asks whether to replace an existing file and answers twice: by the end code and through the
 * caller's flag. The flag is held by reference, so it must outlive the dialog.
 */
#include "ui/dialog_overwrite.h"

#include "ui/control_ids.h"
#include "ui/qt_text.h"

namespace corvane {

CDialogOverwrite::CDialogOverwrite(bool& bOverwrite, QWidget* pParent)
    : CFormDialog(ids::overwrite::kForm, pParent), m_bOverwrite(bOverwrite) {}

int CDialogOverwrite::DoModal(const std::u16string& strMessage) {
    // Stored first, since OnInitDialog reads it inside the base DoModal.
    m_strMessage = strMessage;
    return CFormDialog::DoModal();
}

void CDialogOverwrite::OnInitDialog() {
    SetControlText(ids::overwrite::kMessage, ToQString(m_strMessage));
    GetControl(ids::overwrite::kCancel)->setFocus();
}

void CDialogOverwrite::OnButtonClicked(int nId) {
    if (nId == ids::overwrite::kOverwrite) {
        m_bOverwrite = true;
        done(kIdOk);
    } else if (nId == ids::overwrite::kCancel) {
        reject();
    }
}

// Esc and the close box arrive here as well as Cancel, so all three clear the flag.
void CDialogOverwrite::reject() {
    m_bOverwrite = false;
    CFormDialog::reject();
}

}  // namespace corvane
