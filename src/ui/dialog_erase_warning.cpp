/*
 * Picks the form and puts the first focus on Cancel; clicks and end codes stay with CFormDialog.
 */
#include "ui/dialog_erase_warning.h"

#include "ui/control_ids.h"

namespace corvane {

CDialogEraseWarning::CDialogEraseWarning(QWidget* pParent)
    : CFormDialog(ids::erase_warning::kForm, pParent) {}

void CDialogEraseWarning::OnInitDialog() {
    GetControl(ids::erase_warning::kCancel)->setFocus();
}

}  // namespace corvane
