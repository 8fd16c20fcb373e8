#include "ui/qrz_dialog.h"

#include <QComboBox>

#include "callbook/credentials.h"
#include "callbook/settings.h"
#include "ui/control_ids.h"
#include "ui/qt_text.h"

namespace corvane {

CQRZDialog::CQRZDialog(IProfileStore& profile, QWidget* pParent)
    : CFormDialog(ids::credentials::kForm, pParent), m_profile(profile) {}

void CQRZDialog::OnInitDialog() {
    const SCredentials stored = LoadCredentials(m_profile);
    SetControlText(ids::credentials::kCall, ToQString(stored.m_strCall));
    SetControlText(ids::credentials::kPassword, ToQString(stored.m_strPassword));
    // Only the exact HamQTH label selects HamQTH; anything else shows the QRZ label.
    GetControl<QComboBox>(ids::credentials::kSite)
        ->setCurrentIndex(stored.m_strSite == kSiteLabelHamQTH ? 1 : 0);
}

void CQRZDialog::OnButtonClicked(int nId) {
    if (nId == ids::credentials::kSave) {
        OnSave();
    } else {
        CFormDialog::OnButtonClicked(nId);
    }
}

void CQRZDialog::OnSave() {
    StoreCredentials(m_profile, {FromQString(GetControlText(ids::credentials::kSite)),
                                 FromQString(GetControlText(ids::credentials::kCall)),
                                 FromQString(GetControlText(ids::credentials::kPassword))});
    done(kIdOk);
}

}  // namespace corvane
