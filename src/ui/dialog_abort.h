#pragma once

#include "ui/control_ids.h"
#include "ui/form_dialog.h"

namespace corvane {

// "Confirm Abort" (dialog 143): 1 for "Abort", 2 for "Continue", Esc or the close box.
class CDialogAbort : public CFormDialog {
    Q_OBJECT

public:
    enum { kAbort = ids::confirm_abort::kAbort, kContinue = ids::confirm_abort::kContinue };

    explicit CDialogAbort(QWidget* pParent = nullptr);
};

}  // namespace corvane
