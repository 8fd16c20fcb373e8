#pragma once

#include "ui/form_dialog.h"

namespace corvane {

// The About box (dialog 100): icon, name and version, OK.
class CAboutDlg : public CFormDialog {
    Q_OBJECT

public:
    explicit CAboutDlg(QWidget* pParent = nullptr);
};

}  // namespace corvane
