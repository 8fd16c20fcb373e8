#pragma once

#include <string>

#include "ui/form_dialog.h"

namespace corvane {

// "File Exists" (dialog 136). Reports the choice through the flag it was given: true for
// Overwrite, false for Cancel, Esc or the close box. Opens with the focus on Cancel, so Enter
// keeps the file.
class CDialogOverwrite : public CFormDialog {
    Q_OBJECT

public:
    CDialogOverwrite(bool& bOverwrite, QWidget* pParent = nullptr);

    // Shows the message and runs the dialog; the end code (1 Overwrite, 2 otherwise).
    int DoModal(const std::u16string& strMessage);
    void reject() override;

protected:
    void OnInitDialog() override;
    void OnButtonClicked(int nId) override;

private:
    bool& m_bOverwrite;
    std::u16string m_strMessage;
};

}  // namespace corvane
