#include "ui/dialog_abort.h"

namespace corvane {

CDialogAbort::CDialogAbort(QWidget* pParent) : CFormDialog(143, pParent) {}

}  // namespace corvane
