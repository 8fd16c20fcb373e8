#include "ui/dialog_erase_warning.h"

namespace corvane {

CDialogEraseWarning::CDialogEraseWarning(QWidget* pParent) : CFormDialog(141, pParent) {}

void CDialogEraseWarning::OnInitDialog() {
    GetControl(kIdCancel)->setFocus();
}

}  // namespace corvane
