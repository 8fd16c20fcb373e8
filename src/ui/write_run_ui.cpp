/*
 * Puts a thin layer between a write and the UI it was given: each call here goes straight to m_ui
 * on the caller's thread, and an answer comes back unchanged. AskOverwrite also notes the answer
 * on its way.
 */
#include "ui/write_run_ui.h"

namespace corvane {

void CWriteRunUi::SetStatusLine(const std::u16string& strText) {
    m_ui.SetStatusLine(strText);
}

bool CWriteRunUi::AskOverwrite(const std::u16string& strMessage) {
    const bool bOverwrite = m_ui.AskOverwrite(strMessage);
    // Set anew by each answer, so the last one counts; a write that never asks leaves it false,
    // however it ends.
    m_bOverwriteRefused = !bOverwrite;
    return bOverwrite;
}

void CWriteRunUi::SetMessageLine(const std::u16string& strText) {
    m_ui.SetMessageLine(strText);
}

bool CWriteRunUi::AskCredentials() {
    return m_ui.AskCredentials();
}

bool CWriteRunUi::AskFallbackCredentials(const std::u16string& strSiteLabel) {
    return m_ui.AskFallbackCredentials(strSiteLabel);
}

int CWriteRunUi::ShowReplacement(const std::u16string& strSummary, const std::u16string& strField,
                                 const std::u16string& strLogged,
                                 const std::u16string& strSiteValue) {
    return m_ui.ShowReplacement(strSummary, strField, strLogged, strSiteValue);
}

int CWriteRunUi::ConfirmAbort() {
    return m_ui.ConfirmAbort();
}

void CWriteRunUi::SetProgress(int64_t nDone, int64_t nTotal) {
    m_ui.SetProgress(nDone, nTotal);
}

void CWriteRunUi::SetLookupsDone(int64_t nLookups) {
    m_ui.SetLookupsDone(nLookups);
}

bool CWriteRunUi::IsStopRequested() {
    return m_ui.IsStopRequested();
}

}  // namespace corvane
