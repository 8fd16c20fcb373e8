#pragma once

#include "ui/form_dialog.h"

namespace corvane {

// "Confirm Abort" (dialog 143): 1 for "Abort", 2 for "Continue", Esc or the close box.
class CDialogAbort : public CFormDialog {
    Q_OBJECT

public:
    enum { kAbort = 1, kContinue = 2 };

    explicit CDialogAbort(QWidget* pParent = nullptr);
};

}  // namespace corvane
