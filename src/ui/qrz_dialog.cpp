#include "ui/qrz_dialog.h"

#include <QComboBox>

#include "callbook/profile_store.h"
#include "ui/qt_text.h"

namespace corvane {

CQRZDialog::CQRZDialog(IProfileStore& profile, QWidget* pParent)
    : CFormDialog(132, pParent), m_profile(profile) {}

void CQRZDialog::OnInitDialog() {
    const std::u16string strCall = m_profile.GetProfileString(kSectionCorvane, kEntryCall, u"");
    const std::u16string strPassword = m_profile.GetProfilePassword();
    const std::u16string strSite = m_profile.GetProfileString(kSectionCorvane, kEntrySite, u"");
    SetControlText(1005, ToQString(strCall));
    SetControlText(1004, ToQString(strPassword));
    // Only the exact HamQTH label selects HamQTH; anything else shows the QRZ label.
    GetControl<QComboBox>(1019)->setCurrentIndex(strSite == kSiteLabelHamQTH ? 1 : 0);
}

void CQRZDialog::OnButtonClicked(int nId) {
    if (nId == kIdOk) {
        OnSave();
    } else {
        CFormDialog::OnButtonClicked(nId);
    }
}

void CQRZDialog::OnSave() {
    const std::u16string strCall = FromQString(GetControlText(1005));
    const std::u16string strPassword = FromQString(GetControlText(1004));
    const std::u16string strSite = FromQString(GetControlText(1019));
    m_profile.WriteProfileString(kSectionCorvane, kEntryCall, strCall);
    m_profile.WriteProfilePassword(strPassword);
    m_profile.WriteProfileString(kSectionCorvane, kEntrySite, strSite);
    done(kIdOk);
}

}  // namespace corvane
