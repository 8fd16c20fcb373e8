#include "ui/about_dlg.h"

namespace corvane {

CAboutDlg::CAboutDlg(QWidget* pParent) : CFormDialog(100, pParent) {}

}  // namespace corvane
