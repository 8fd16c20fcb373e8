/*
 * Turns each question of a run into a modal dialog and returns the user's answer to the waiting
 * caller. Once m_bDeclineAll is set, the asking methods return a refusal without a dialog, until
 * BeginRun clears it. Dialogs live for a single call, except the field replacement dialog, which
 * is created at its first question and kept until the next BeginRun.
 */
#include "ui/run_questions.h"

#include "ui/dialog_abort.h"
#include "ui/dialog_field_replace.h"
#include "ui/dialog_overwrite.h"
#include "ui/qrz_dialog.h"

namespace corvane {

CRunQuestions::CRunQuestions(QWidget& window, IProfileStore& profile, const CDXCCTable& dxccTable)
    : m_window(window), m_profile(profile), m_dxccTable(dxccTable) {}

CRunQuestions::~CRunQuestions() = default;

void CRunQuestions::BeginRun() {
    m_bDeclineAll = false;
    m_pReplaceDialog.reset();
}

bool CRunQuestions::AskOverwrite(const std::u16string& strMessage) {
    // The dialog sets this; starting from false, closing it without choosing Overwrite counts as a
    // refusal.
    bool bOverwrite = false;
    if (m_bDeclineAll)
        return false;
    CDialogOverwrite dialog(bOverwrite, &m_window);
    dialog.DoModal(strMessage);
    return bOverwrite;
}

bool CRunQuestions::HasStoredCredentials(ECallbookRole eRole) const {
    const SCredentials stored = LoadCredentials(m_profile, eRole);
    // Either one is enough: a call stored with an empty password still gives true.
    return !stored.m_strCall.empty() || !stored.m_strPassword.empty();
}

bool CRunQuestions::AskCredentials(const std::u16string& strReason) {
    if (m_bDeclineAll)
        return false;
    CQRZDialog dialog(m_profile, &m_window);
    dialog.SetReason(strReason);
    return dialog.DoModal() == kIdOk;
}

bool CRunQuestions::AskFallbackCredentials(const std::u16string& strSiteLabel,
                                           const std::u16string& strReason) {
    if (m_bDeclineAll)
        return false;
    CQRZDialog dialog(m_profile, strSiteLabel, &m_window);
    dialog.SetReason(strReason);
    return dialog.DoModal() == kIdOk;
}

int CRunQuestions::AskReplacement(const std::u16string& strSummary, const std::u16string& strField,
                                  const std::u16string& strLogged,
                                  const std::u16string& strSiteValue, int64_t nRecord,
                                  int64_t nTotal, bool& bDoSame) {
    // Set before the early return, so a declined question cannot pass on the caller's earlier
    // value.
    bDoSame = false;
    if (m_bDeclineAll)
        return CDialogFieldReplace::kLeaveAsIs;
    if (!m_pReplaceDialog)
        m_pReplaceDialog = std::make_unique<CDialogFieldReplace>(m_dxccTable, &m_window);
    m_pReplaceDialog->SetRecordPlace(nRecord, nTotal);
    const int nAnswer =
        m_pReplaceDialog->ShowReplacement(strSummary, strField, strLogged, strSiteValue);
    bDoSame = m_pReplaceDialog->IsDoSameChecked();
    return nAnswer;
}

int CRunQuestions::ConfirmAbort() {
    // Here the refusal is Abort, since Continue would carry the run on.
    if (m_bDeclineAll)
        return CDialogAbort::kAbort;
    CDialogAbort dialog(&m_window);
    return dialog.DoModal();
}

}  // namespace corvane
