#include "ui/window_run_ui.h"

#include <QMetaObject>
#include <QThread>

#include "ui/corvane_dlg.h"
#include "ui/qt_text.h"
#include "ui/run_questions.h"

namespace corvane {

CWindowRunUi::CWindowRunUi(CCorvaneDlg& dlg, CRunQuestions& questions)
    : m_dlg(dlg), m_questions(questions) {}

void CWindowRunUi::BeginRun() {
    m_bStopRequested = false;
    m_mapRemembered.clear();
}

void CWindowRunUi::RequestStop() {
    m_bStopRequested = true;
}

bool CWindowRunUi::IsStopRequested() {
    if (!IsUiThread()) {
        std::unique_lock<std::mutex> lock(m_mutexGate);
        m_cvGate.wait(lock, [this] { return !m_bRunHeld; });
    }
    return m_bStopRequested;
}

bool CWindowRunUi::IsUiThread() const {
    return QThread::currentThread() == m_dlg.thread();
}

bool CWindowRunUi::BeginOwnModal(bool bHoldsRun) {
    std::lock_guard<std::mutex> lock(m_mutexGate);
    if (m_bQuestionPending || m_bOwnModalOpen)
        return false;
    m_bOwnModalOpen = true;
    m_bRunHeld = bHoldsRun;
    return true;
}

void CWindowRunUi::EndOwnModal() {
    {
        std::lock_guard<std::mutex> lock(m_mutexGate);
        m_bOwnModalOpen = false;
        m_bRunHeld = false;
    }
    m_cvGate.notify_all();
}

template <class TFunction>
void CWindowRunUi::AskOnUi(TFunction&& fn) {
    if (IsUiThread()) {
        fn();
        return;
    }
    std::lock_guard<std::mutex> question(m_mutexQuestion);
    {
        std::unique_lock<std::mutex> lock(m_mutexGate);
        m_cvGate.wait(lock, [this] { return !m_bOwnModalOpen; });
        m_bQuestionPending = true;
    }
    QMetaObject::invokeMethod(&m_dlg, std::forward<TFunction>(fn), Qt::BlockingQueuedConnection);
    {
        std::lock_guard<std::mutex> lock(m_mutexGate);
        m_bQuestionPending = false;
    }
}

template <class TFunction>
void CWindowRunUi::PostToUi(TFunction&& fn) {
    if (IsUiThread()) {
        fn();
    } else {
        QMetaObject::invokeMethod(&m_dlg, std::forward<TFunction>(fn), Qt::QueuedConnection);
    }
}

void CWindowRunUi::SetStatusLine(const std::u16string& strText) {
    PostToUi([this, strQText = ToQString(strText)] { m_dlg.ShowStatusLine(strQText); });
}

void CWindowRunUi::SetMessageLine(const std::u16string& strText) {
    PostToUi([this, strQText = ToQString(strText)] { m_dlg.ShowLoginMessage(strQText); });
}

void CWindowRunUi::SetProgress(int64_t nDone, int64_t nTotal) {
    PostToUi([this, nDone, nTotal] { m_dlg.ShowProgress(nDone, nTotal); });
}

bool CWindowRunUi::AskOverwrite(const std::u16string& strMessage) {
    bool bOverwrite = false;
    AskOnUi([&] { bOverwrite = m_questions.AskOverwrite(strMessage); });
    return bOverwrite;
}

bool CWindowRunUi::AskCredentials() {
    bool bSaved = false;
    AskOnUi([&] { bSaved = m_questions.AskCredentials(); });
    return bSaved;
}

bool CWindowRunUi::AskFallbackCredentials(const std::u16string& strSiteLabel) {
    bool bSaved = false;
    AskOnUi([&] { bSaved = m_questions.AskFallbackCredentials(strSiteLabel); });
    return bSaved;
}

int CWindowRunUi::ShowReplacement(const std::u16string& strSummary, const std::u16string& strField,
                                  const std::u16string& strLogged,
                                  const std::u16string& strSiteValue) {
    const auto it = m_mapRemembered.find(strField);
    if (it != m_mapRemembered.end())
        return it->second;
    int nAnswer = kLeaveAsIs;
    bool bDoSame = false;
    AskOnUi([&] {
        nAnswer =
            m_questions.AskReplacement(strSummary, strField, strLogged, strSiteValue, bDoSame);
    });
    // An abort is never remembered: it is confirmed, and may be withdrawn, each time.
    if (bDoSame && (nAnswer == kReplace || nAnswer == kLeaveAsIs))
        m_mapRemembered[strField] = nAnswer;
    return nAnswer;
}

int CWindowRunUi::ConfirmAbort() {
    int nAnswer = kContinue;
    AskOnUi([&] { nAnswer = m_questions.ConfirmAbort(); });
    return nAnswer;
}

}  // namespace corvane
