#include "ui/qrz_dialog.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

#include "adif/text.h"
#include "callbook/credentials.h"
#include "callbook/secret_memory.h"
#include "callbook/settings.h"
#include "ui/control_ids.h"
#include "ui/qt_text.h"

namespace corvane {

namespace {

// Room left and right of the line above the fields, and under it, in dialog units.
constexpr int kInfoMarginDlu = 7;
constexpr int kInfoGapDlu = 4;

}  // namespace

CQRZDialog::CQRZDialog(IProfileStore& profile, QWidget* pParent)
    : CFormDialog(ids::credentials::kForm, pParent), m_profile(profile) {}

CQRZDialog::CQRZDialog(IProfileStore& profile, const std::u16string& strSiteLabel, QWidget* pParent)
    : CFormDialog(ids::credentials::kForm, pParent),
      m_profile(profile),
      m_eRole(ECallbookRole::kFallback),
      m_strFallbackSite(strSiteLabel) {}

QString CQRZDialog::GetInfoText() const {
    return m_pInfo != nullptr ? m_pInfo->text() : QString();
}

void CQRZDialog::OnInitDialog() {
    SCredentials stored = LoadCredentials(m_profile, m_eRole);
    const CWipeOnExit wipeStored(stored.m_strPassword);
    SetControlText(ids::credentials::kCall, ToQString(stored.m_strCall));
    SetControlText(ids::credentials::kPassword, ToQString(stored.m_strPassword));
    const QString strReason = ToQString(Trim(m_strReason));
    if (m_eRole == ECallbookRole::kFallback) {
        const QString strSite = ToQString(m_strFallbackSite);
        // Short enough for the title bar of a dialog this narrow.
        setWindowTitle(tr("Fallback: %1").arg(strSite));
        AddInfoLine(
            strReason.isEmpty()
                ? tr("%1 is the fallback callbook: enter its user ID and password.").arg(strSite)
                : tr("The last %1 login failed: %2").arg(strSite, strReason));
        // The list admits only its items: the fallback's own label is shown as the one item.
        auto* pSite = GetControl<QComboBox>(ids::credentials::kSite);
        pSite->clear();
        pSite->addItem(strSite);
        pSite->setEnabled(false);
    } else {
        AddInfoLine(strReason.isEmpty() ? tr("Enter the user ID and password of your callbook.")
                                        : tr("The last login failed: %1").arg(strReason));
        // Only the exact HamQTH label selects HamQTH; anything else shows the QRZ label.
        GetControl<QComboBox>(ids::credentials::kSite)
            ->setCurrentIndex(stored.m_strSite == kSiteLabelHamQTH ? 1 : 0);
    }
    if (!strReason.isEmpty()) {
        // After a failed login the password is the likely culprit.
        auto* pPassword = GetControl<QLineEdit>(ids::credentials::kPassword);
        pPassword->setFocus();
        pPassword->selectAll();
    } else {
        // The site is chosen less often than the user ID is typed.
        GetControl(ids::credentials::kCall)->setFocus();
    }
}

// The label is measured first, then the controls move down by its height plus the gap, and the
// window grows by the same amount. With a gap of 6 pixels and a label 26 high, the controls move
// down 32 and the window becomes 32 taller. A second call would move the form down again.
void CQRZDialog::AddInfoLine(const QString& strText) {
    const int nMargin = ToPixelsX(kInfoMarginDlu);
    m_pInfo = new QLabel(strText, this);
    m_pInfo->setObjectName(QStringLiteral("info"));
    // A login's failure text is shown literally, even when it holds characters that look like
    // markup.
    m_pInfo->setTextFormat(Qt::PlainText);
    m_pInfo->setWordWrap(true);
    const int nWidth = width() - 2 * nMargin;
    const int nHeight = m_pInfo->heightForWidth(nWidth);
    const int nShift = ToPixelsY(kInfoGapDlu) + nHeight;
    // Direct children only: widgets inside them move along with their parent and would otherwise
    // be shifted twice.
    for (QWidget* pChild : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (pChild != m_pInfo)
            pChild->move(pChild->x(), pChild->y() + nShift);
    }
    m_pInfo->setGeometry(nMargin, ToPixelsY(kInfoGapDlu), nWidth, nHeight);
    setFixedSize(width(), height() + nShift);
}

void CQRZDialog::OnButtonClicked(int nId) {
    if (nId == ids::credentials::kSave) {
        OnSave();
    } else {
        // Other buttons keep the base form's handling.
        CFormDialog::OnButtonClicked(nId);
    }
}

void CQRZDialog::OnSave() {
    const std::u16string strSite = m_eRole == ECallbookRole::kFallback
                                       ? m_strFallbackSite
                                       : FromQString(GetControlText(ids::credentials::kSite));
    std::u16string strReason;
    SCredentials given{strSite, FromQString(GetControlText(ids::credentials::kCall)),
                       FromQString(GetControlText(ids::credentials::kPassword))};
    const CWipeOnExit wipeGiven(given.m_strPassword);
    if (StoreCredentials(m_profile, given, m_eRole, strReason) != 0) {
        // The dialog stays open: the user may free the file and save again, or cancel.
        if (m_pInfo != nullptr)
            m_pInfo->setText(tr("The credentials were not stored: %1.").arg(ToQString(strReason)));
        return;
    }
    done(kIdOk);
}

}  // namespace corvane
