/*
 * Picks the form; the base class builds it and turns clicks and Esc into end codes.
 */
#include "ui/dialog_abort.h"

namespace corvane {

CDialogAbort::CDialogAbort(QWidget* pParent) : CFormDialog(ids::confirm_abort::kForm, pParent) {}

}  // namespace corvane
