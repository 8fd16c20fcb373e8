#pragma once

#include <string>

#include "callbook/credentials.h"
#include "ui/form_dialog.h"

class QLabel;

namespace corvane {

class IProfileStore;

// "Site credentials" (dialog 132): the site label, user ID and password. Opens with the stored
// values; Save writes "Call", "Password" (protected) and "Site" as entered, unchecked, and
// ends with 1. Cancel, Esc and the close box write nothing and end with 2.
// For the fallback service the caption names it, the site is the one given and cannot be
// changed, and Save writes "FallbackCall" and "FallbackPassword".
// A line above the fields says why the dialog opened: why the last login failed (the password
// then has the focus, selected), or, with no reason given, what the user ID and password are
// for.
class CQRZDialog : public CFormDialog {
    Q_OBJECT

public:
    explicit CQRZDialog(IProfileStore& profile, QWidget* pParent = nullptr);
    // The fallback's question for the service strSiteLabel.
    CQRZDialog(IProfileStore& profile, const std::u16string& strSiteLabel, QWidget* pParent);

    // Before the dialog opens: why the last login failed; empty when nothing failed.
    void SetReason(const std::u16string& strReason) { m_strReason = strReason; }
    // The line above the fields, as shown.
    QString GetInfoText() const;

protected:
    void OnInitDialog() override;
    void OnButtonClicked(int nId) override;

private:
    void OnSave();
    // The line above the fields; the form moves down to make room for it.
    void AddInfoLine(const QString& strText);

    IProfileStore& m_profile;
    const ECallbookRole m_eRole = ECallbookRole::kPrimary;
    const std::u16string m_strFallbackSite;
    std::u16string m_strReason;
    QLabel* m_pInfo = nullptr;
};

}  // namespace corvane
