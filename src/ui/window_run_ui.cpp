/*
 * Carries what a run reports and asks to the main window, whether the run works on the UI thread
 * or on another. Texts and progress are collected under m_mutexPending and shown by Flush on the
 * UI thread, paced by a timer when they come from another thread. Questions go through AskOnUi,
 * which shows the waiting texts first and blocks the run until it has an answer. A separate gate,
 * m_mutexGate with m_cvGate, keeps such questions and the window's own dialogs from being open
 * together. BeginRun has to reset this state before each run.
 */
#include "ui/window_run_ui.h"

#include <QMetaObject>
#include <QThread>

#include "callbook/credentials.h"
#include "run/autofill.h"
#include "ui/control_ids.h"
#include "ui/corvane_dlg.h"
#include "ui/qt_text.h"
#include "ui/run_questions.h"

namespace corvane {

namespace {

// The statuses that open and close a run: always shown, never replaced by a later text
// before they were.
bool IsStartOrFinalStatus(const std::u16string& strText) {
    return strText == kStatusRunning || strText == kStatusCompleted || strText == kStatusFailed ||
           strText == kStatusAborted;
}

// The login's reason without the fallback's name in front: the dialog names the site itself.
std::u16string WithoutSitePrefix(const std::u16string& strReason,
                                 const std::u16string* pSiteLabel) {
    if (pSiteLabel == nullptr)
        return strReason;
    // With the label "HamQTH", "Fallback HamQTH: wrong password" becomes "wrong password". A
    // reason that does not start with the prefix is returned whole.
    const std::u16string strPrefix = u"Fallback " + *pSiteLabel + u": ";
    return strReason.rfind(strPrefix, 0) == 0 ? strReason.substr(strPrefix.size()) : strReason;
}

}  // namespace

CWindowRunUi::CWindowRunUi(CCorvaneDlg& dlg, CRunQuestions& questions)
    : m_dlg(dlg), m_questions(questions) {
    m_showTimer.setSingleShot(true);
    QObject::connect(&m_showTimer, &QTimer::timeout, &m_showTimer, [this] { Flush(); });
    // Started here so that OnShowRequested has a valid time to measure from before anything was
    // shown.
    m_sinceShown.start();
}

// Must be called before the run's thread starts: the fields above the lock are reset without it.
// Answers remembered for a field last for one run.
void CWindowRunUi::BeginRun() {
    m_bStopRequested = false;
    m_mapRemembered.clear();
    m_strLastMessage.clear();
    m_report = SRunReport();
    m_bFirstMessageShown = false;
    m_bRecordDone = false;
    m_strHeld.clear();
    m_sinceShown.start();
    std::lock_guard<std::mutex> lock(m_mutexPending);
    m_nRunDone = 0;
    m_nRunTotal = 0;
    // A run that ends before its first record reports its own counts, not the last run's.
    m_nPendingDone = -1;
    m_nPendingTotal = 0;
    m_nPendingLookups = 0;
}

// Sets a flag only; the run ends when it next asks IsStopRequested.
void CWindowRunUi::RequestStop() {
    m_bStopRequested = true;
}

// For a run on its own thread this is also the place where it pauses while the window holds it.
// The UI thread must not wait, since it is the one that calls EndOwnModal. The flag is read after
// the wait, so a stop requested during the pause is seen at once.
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

// Refuses instead of waiting: a pending question needs the UI thread, and waiting on that thread
// would lock both up. After false the caller must not call EndOwnModal, which would release a
// claim held by another dialog.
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
    // Wakes all waiters because two different conditions share this variable: the pause in
    // IsStopRequested and the wait in AskOnUi.
    m_cvGate.notify_all();
}

template <class TFunction>
void CWindowRunUi::AskOnUi(TFunction&& fn) {
    // A blocking queued call to the thread it is made from would never return, so here the
    // question is asked directly.
    if (IsUiThread()) {
        Flush();
        fn();
        return;
    }
    // Held until the answer is in, so questions from several threads come one after another.
    std::lock_guard<std::mutex> question(m_mutexQuestion);
    {
        std::unique_lock<std::mutex> lock(m_mutexGate);
        m_cvGate.wait(lock, [this] { return !m_bOwnModalOpen; });
        // Set under the same lock as the wait, so BeginOwnModal cannot open a dialog in between.
        // The lock is then dropped before the call below, because the UI thread may need it.
        m_bQuestionPending = true;
    }
    // The call returns only after the lambda has run, so fn and the caller's locals can be
    // captured by reference.
    QMetaObject::invokeMethod(
        &m_dlg,
        [this, &fn] {
            Flush();
            fn();
        },
        Qt::BlockingQueuedConnection);
    {
        std::lock_guard<std::mutex> lock(m_mutexGate);
        m_bQuestionPending = false;
    }
}

void CWindowRunUi::AddText(bool bStatus, const std::u16string& strText) {
    {
        std::lock_guard<std::mutex> lock(m_mutexPending);
        // A record's summary not shown yet is old news once the next record has begun.
        if (bStatus && !m_vecPending.empty() && m_vecPending.back().m_bStatus &&
            !IsStartOrFinalStatus(m_vecPending.back().m_strText) &&
            !IsStartOrFinalStatus(strText)) {
            // Only the last entry is replaced, so a message between two statuses keeps its place.
            // Two record summaries in a row before a Flush leave just the second.
            m_vecPending.back().m_strText = strText;
        } else {
            m_vecPending.push_back({bStatus, strText});
        }
        if (!IsUiThread())
            RequestShow();
    }
    // Done after the lock is released, since Flush takes the same mutex.
    if (IsUiThread())
        Flush();
}

// The caller must hold m_mutexPending, which guards the flag. One queued call serves all texts and
// progress added until Flush clears the flag.
void CWindowRunUi::RequestShow() {
    if (m_bShowRequested)
        return;
    m_bShowRequested = true;
    QMetaObject::invokeMethod(
        &m_dlg, [this] { OnShowRequested(); }, Qt::QueuedConnection);
}

// If kShowsPerSecond were 10, the interval would be 100 ms: a request 30 ms after the last show
// starts the timer for the remaining 70 ms, and one after 100 ms or more is shown at once.
void CWindowRunUi::OnShowRequested() {
    const qint64 nInterval = 1000 / kShowsPerSecond;
    const qint64 nSince = m_sinceShown.elapsed();
    if (nSince >= nInterval) {
        Flush();
    } else if (!m_showTimer.isActive()) {
        m_showTimer.start(static_cast<int>(nInterval - nSince));
    }
}

void CWindowRunUi::Flush() {
    std::vector<SPendingText> vecTexts;
    int64_t nDone = -1;
    int64_t nTotal = 0;
    {
        std::lock_guard<std::mutex> lock(m_mutexPending);
        // The texts are taken out under the lock and shown without it, so the run can go on adding
        // while the window is updated.
        vecTexts.swap(m_vecPending);
        nDone = m_nPendingDone;
        nTotal = m_nPendingTotal;
        // -1 marks that no new progress is waiting; a count of 0 is real progress and is shown.
        m_nPendingDone = -1;
        m_report.m_nLookups = m_nPendingLookups;
        // Cleared together with the swap, so a text added from now on asks for a show of its own.
        m_bShowRequested = false;
    }
    m_showTimer.stop();
    m_sinceShown.start();
    for (const SPendingText& text : vecTexts) {
        const QString strText = ToQString(text.m_strText);
        if (text.m_bStatus) {
            // The run's end: nothing it said is left unshown.
            if (IsStartOrFinalStatus(text.m_strText) && text.m_strText != kStatusRunning)
                ShowHeldMessage();
            m_report.m_strStatus = strText;
            m_dlg.ShowStatusLine(strText);
        } else if (m_bHoldsGreeting && m_bFirstMessageShown && !m_bRecordDone &&
                   !strText.isEmpty()) {
            // A message after the first one, but before any record is done, goes into the report
            // and is held off the message line. It is shown later if the run ends or a login is
            // asked for first; a newer one takes its place.
            m_strHeld = strText;
            m_report.m_astrMessages.append(strText);
        } else {
            m_bFirstMessageShown = m_bFirstMessageShown || !strText.isEmpty();
            m_strHeld.clear();
            ShowMessage(strText);
        }
    }
    if (nDone > 0) {
        // Past the login: what was held back was its greeting, which Details keeps.
        m_bRecordDone = true;
        m_strHeld.clear();
    }
    if (nDone >= 0) {
        m_report.m_nDone = nDone;
        m_report.m_nTotal = nTotal;
        m_dlg.ShowProgress(nDone, nTotal);
    }
}

// Shows the held text, if there is one, when a final status arrives or a login is asked for.
void CWindowRunUi::ShowHeldMessage() {
    if (m_strHeld.isEmpty())
        return;
    const QString strText = m_strHeld;
    m_strHeld.clear();
    // Already in the report: shown, not counted twice.
    m_strMessageBefore = m_dlg.GetControlText(ids::main_window::kMessageLine);
    m_dlg.ShowLoginMessage(strText);
    // Ends the holding back: later messages are shown directly even though no record may be done
    // yet.
    m_bRecordDone = true;
}

// An empty text clears the message line but is not added to the report. The line's former text is
// kept so that AskLogin can put it back.
void CWindowRunUi::ShowMessage(const QString& strText) {
    m_strMessageBefore = m_dlg.GetControlText(ids::main_window::kMessageLine);
    if (!strText.isEmpty())
        m_report.m_astrMessages.append(strText);
    m_dlg.ShowLoginMessage(strText);
}

void CWindowRunUi::SetStatusLine(const std::u16string& strText) {
    AddText(true, strText);
}

void CWindowRunUi::SetMessageLine(const std::u16string& strText) {
    // Kept right away on the calling thread, so AskLogin has the reason even if the text is still
    // waiting to be shown.
    m_strLastMessage = strText;
    AddText(false, strText);
}

void CWindowRunUi::SetProgress(int64_t nDone, int64_t nTotal) {
    {
        std::lock_guard<std::mutex> lock(m_mutexPending);
        // The pending pair is used up by the next Flush, and a newer value overwrites it. The run
        // pair stays, because ShowReplacement numbers its question from it.
        m_nPendingDone = nDone;
        m_nPendingTotal = nTotal;
        m_nRunDone = nDone;
        m_nRunTotal = nTotal;
        if (!IsUiThread())
            RequestShow();
    }
    if (IsUiThread())
        Flush();
}

void CWindowRunUi::SetRecordTotal(int64_t nTotal) {
    std::lock_guard<std::mutex> lock(m_mutexPending);
    // Asks for no show and leaves the pending progress alone; it lets a question before the first
    // SetProgress name the total.
    m_nRunTotal = nTotal;
}

void CWindowRunUi::SetLookupsDone(int64_t nLookups) {
    std::lock_guard<std::mutex> lock(m_mutexPending);
    // Reaches the report with the next Flush, whatever caused it.
    m_nPendingLookups = nLookups;
}

bool CWindowRunUi::AskOverwrite(const std::u16string& strMessage) {
    bool bOverwrite = false;
    AskOnUi([&] { bOverwrite = m_questions.AskOverwrite(strMessage); });
    // The status says the run failed; the message line says it was the user's choice.
    if (!bOverwrite)
        SetMessageLine(u"Cancelled: nothing was written.");
    return bOverwrite;
}

bool CWindowRunUi::AskCredentials() {
    return AskLogin(nullptr);
}

bool CWindowRunUi::AskFallbackCredentials(const std::u16string& strSiteLabel) {
    return AskLogin(&strSiteLabel);
}

bool CWindowRunUi::AskLogin(const std::u16string* pSiteLabel) {
    // The session shows why the login failed just before it asks.
    const std::u16string strReason = m_strLastMessage;
    bool bSaved = false;
    AskOnUi([&] {
        // Comes before the comparison below, which needs the line to show the latest message
        // rather than the one it was held behind.
        ShowHeldMessage();
        const ECallbookRole eRole =
            pSiteLabel != nullptr ? ECallbookRole::kFallback : ECallbookRole::kPrimary;
        std::u16string strShownReason = WithoutSitePrefix(strReason, pSiteLabel);
        if (!m_questions.HasStoredCredentials(eRole)) {
            // Nothing was typed yet: the refusal of the empty login is not shown anywhere.
            strShownReason.clear();
            const QString strRefusal = ToQString(strReason);
            // The refusal is taken back only if the line still shows it: it leaves the end of the
            // report, and the text before it returns to the line.
            if (m_dlg.GetControlText(ids::main_window::kMessageLine) == strRefusal) {
                if (!m_report.m_astrMessages.isEmpty() &&
                    m_report.m_astrMessages.back() == strRefusal)
                    m_report.m_astrMessages.removeLast();
                m_dlg.ShowLoginMessage(m_strMessageBefore);
            }
        }
        bSaved = pSiteLabel != nullptr
                     ? m_questions.AskFallbackCredentials(*pSiteLabel, strShownReason)
                     : m_questions.AskCredentials(strShownReason);
        if (!bSaved) {
            // Already on the UI thread with the waiting texts shown, so the message can go
            // straight to the line.
            ShowMessage(pSiteLabel != nullptr
                            ? QStringLiteral("Fallback %1: the login was cancelled; the run goes "
                                             "on without it.")
                                  .arg(ToQString(*pSiteLabel))
                            : QStringLiteral("The login was cancelled."));
        }
    });
    return bSaved;
}

int CWindowRunUi::ShowReplacement(const std::u16string& strSummary, const std::u16string& strField,
                                  const std::u16string& strLogged,
                                  const std::u16string& strSiteValue) {
    // A field answered with "do the same" is settled for the rest of the run without a dialog, by
    // its name alone.
    const auto it = m_mapRemembered.find(strField);
    if (it != m_mapRemembered.end())
        return it->second;
    int nAnswer = kLeaveAsIs;
    bool bDoSame = false;
    int64_t nRecord = 0;
    int64_t nTotal = 0;
    {
        // The record asked about is the one after those done.
        std::lock_guard<std::mutex> lock(m_mutexPending);
        // With 4 of 20 records done, the question is about record 5 of 20.
        nRecord = m_nRunDone + 1;
        nTotal = m_nRunTotal;
    }
    AskOnUi([&] {
        nAnswer = m_questions.AskReplacement(strSummary, strField, strLogged, strSiteValue, nRecord,
                                             nTotal, bDoSame);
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
