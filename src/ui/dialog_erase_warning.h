#pragma once

#include "ui/form_dialog.h"

namespace corvane {

// The "Warning" dialog (141) of Reset Login Info: 1 for "Erase Info", 2 for Cancel, Esc or
// the close box. Opens with the focus on Cancel.
class CDialogEraseWarning : public CFormDialog {
    Q_OBJECT

public:
    explicit CDialogEraseWarning(QWidget* pParent = nullptr);

protected:
    void OnInitDialog() override;
};

}  // namespace corvane
