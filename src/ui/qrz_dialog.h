#pragma once

#include "ui/form_dialog.h"

namespace corvane {

class IProfileStore;

// "Site credentials" (dialog 132): the site label, user ID and password. Opens with the stored
// values; Save writes "Call", "Password" (protected) and "Site" as entered, unchecked, and
// ends with 1. Cancel, Esc and the close box write nothing and end with 2.
class CQRZDialog : public CFormDialog {
    Q_OBJECT

public:
    explicit CQRZDialog(IProfileStore& profile, QWidget* pParent = nullptr);

protected:
    void OnInitDialog() override;
    void OnButtonClicked(int nId) override;

private:
    void OnSave();

    IProfileStore& m_profile;
};

}  // namespace corvane
