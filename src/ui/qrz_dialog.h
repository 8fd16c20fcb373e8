#pragma once

#include <string>

#include "callbook/credentials.h"
#include "ui/form_dialog.h"

namespace corvane {

class IProfileStore;

// "Site credentials" (dialog 132): the site label, user ID and password. Opens with the stored
// values; Save writes "Call", "Password" (protected) and "Site" as entered, unchecked, and
// ends with 1. Cancel, Esc and the close box write nothing and end with 2.
// For the fallback service the caption names it, the site is the one given and cannot be
// changed, and Save writes "FallbackCall" and "FallbackPassword".
class CQRZDialog : public CFormDialog {
    Q_OBJECT

public:
    explicit CQRZDialog(IProfileStore& profile, QWidget* pParent = nullptr);
    // The fallback's question for the service strSiteLabel.
    CQRZDialog(IProfileStore& profile, const std::u16string& strSiteLabel, QWidget* pParent);

protected:
    void OnInitDialog() override;
    void OnButtonClicked(int nId) override;

private:
    void OnSave();

    IProfileStore& m_profile;
    const ECallbookRole m_eRole = ECallbookRole::kPrimary;
    const std::u16string m_strFallbackSite;
};

}  // namespace corvane
