#include "ui/about_dlg.h"

#include <QLabel>

#include "corvane_version.h"
#include "ui/control_ids.h"

namespace corvane {

CAboutDlg::CAboutDlg(QWidget* pParent) : CFormDialog(ids::about::kForm, pParent) {}

void CAboutDlg::OnInitDialog() {
    // The version comes from the build, so the form never names one of its own.
    const QVector<SFormControl>& aControls = GetForm().m_aControls;
    for (int i = 0; i < aControls.size(); ++i) {
        if (aControls[i].m_eKind != EControlKind::kStatic ||
            !aControls[i].m_strText.contains(QStringLiteral("%1")))
            continue;
        if (auto* pLabel = qobject_cast<QLabel*>(GetControlAt(i)))
            pLabel->setText(aControls[i].m_strText.arg(QString::fromUtf8(kVersionUtf8)));
    }
}

}  // namespace corvane
