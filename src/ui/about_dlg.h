#pragma once

#include "ui/form_dialog.h"

namespace corvane {

// The About box (dialog 100): icon, name and version, OK. The form's texts hold "%1" where
// the program's version goes.
class CAboutDlg : public CFormDialog {
    Q_OBJECT

public:
    explicit CAboutDlg(QWidget* pParent = nullptr);

protected:
    void OnInitDialog() override;
};

}  // namespace corvane
