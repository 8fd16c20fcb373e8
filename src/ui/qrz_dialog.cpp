#include "ui/qrz_dialog.h"

#include <QComboBox>

#include "callbook/credentials.h"
#include "callbook/settings.h"
#include "ui/control_ids.h"
#include "ui/qt_text.h"

namespace corvane {

CQRZDialog::CQRZDialog(IProfileStore& profile, QWidget* pParent)
    : CFormDialog(ids::credentials::kForm, pParent), m_profile(profile) {}

CQRZDialog::CQRZDialog(IProfileStore& profile, const std::u16string& strSiteLabel, QWidget* pParent)
    : CFormDialog(ids::credentials::kForm, pParent),
      m_profile(profile),
      m_eRole(ECallbookRole::kFallback),
      m_strFallbackSite(strSiteLabel) {}

void CQRZDialog::OnInitDialog() {
    const SCredentials stored = LoadCredentials(m_profile, m_eRole);
    SetControlText(ids::credentials::kCall, ToQString(stored.m_strCall));
    SetControlText(ids::credentials::kPassword, ToQString(stored.m_strPassword));
    if (m_eRole == ECallbookRole::kFallback) {
        setWindowTitle(tr("Fallback site credentials: %1").arg(ToQString(m_strFallbackSite)));
        auto* pSite = GetControl<QComboBox>(ids::credentials::kSite);
        pSite->setEditText(ToQString(m_strFallbackSite));
        pSite->setEnabled(false);
        return;
    }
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
    if (m_eRole == ECallbookRole::kFallback) {
        StoreCredentials(m_profile,
                         {m_strFallbackSite, FromQString(GetControlText(ids::credentials::kCall)),
                          FromQString(GetControlText(ids::credentials::kPassword))},
                         m_eRole);
        done(kIdOk);
        return;
    }
    StoreCredentials(m_profile, {FromQString(GetControlText(ids::credentials::kSite)),
                                 FromQString(GetControlText(ids::credentials::kCall)),
                                 FromQString(GetControlText(ids::credentials::kPassword))});
    done(kIdOk);
}

}  // namespace corvane
