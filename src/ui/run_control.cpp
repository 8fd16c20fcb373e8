/*
 * Runs the window's jobs (an autofill, a review, a log check, the write of a plan) one at a time
 * on a worker thread and brings each result back to the UI thread. A start method reads the path
 * fields and settings, sets m_eWork and m_pPlan, and hands a closure to StartWorker. The closure
 * leaves its result in m_eOutcome, then OnWorkerDone is queued, joins the thread and lets
 * OnChangesKnown open or reopen the review window or publish the changes. m_eOutcome and
 * m_bOverwriteRefused have no lock: the UI thread reads them only after the join.
 */
#include "ui/run_control.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QShortcut>
#include <algorithm>
#include <chrono>

#include "adif/file_encoding.h"
#include "adif/file_exception.h"
#include "adif/text.h"
#include "review/apply_plan.h"
#include "review/change_plan.h"
#include "review/log_check.h"
#include "review/review_run.h"
#include "run/run_files.h"
#include "ui/control_ids.h"
#include "ui/corvane_dlg.h"
#include "ui/dialog_abort.h"
#include "ui/plan_file.h"
#include "ui/qt_text.h"
#include "ui/review_dlg.h"
#include "ui/run_summary_dlg.h"
#include "ui/window_settings.h"
#include "ui/write_run_ui.h"

namespace corvane {

using namespace ids::main_window;

namespace {

// Room right of the "Details..." link, in dialog units.
constexpr int kDetailsMarginDlu = 7;

}  // namespace

// m_questions is declared before m_runUi in the class and must stay so, because m_runUi is built
// from it. The message line must already have its geometry, since the link is placed by it.
CRunControl::CRunControl(CCorvaneDlg& dlg, CWindowSettings& settings, IProfileStore& profile,
                         const CDXCCTable& dxccTable)
    : m_dlg(dlg),
      m_settings(settings),
      m_profile(profile),
      m_dxccTable(dxccTable),
      m_questions(dlg, profile, dxccTable),
      m_runUi(dlg, m_questions) {
    // After a run: the whole of what it said, which the message line has no room for.
    // Alt+E opens it too, while it is shown; the underline says so.
    m_pDetailsLink = new QLabel(
        QStringLiteral("<a href=\"details\">%1</a>").arg(tr("D<u>e</u>tails...")), &m_dlg);
    m_pDetailsLink->setObjectName(QStringLiteral("details"));
    m_pDetailsLink->setTextFormat(Qt::RichText);
    m_pDetailsLink->setTextInteractionFlags(Qt::LinksAccessibleByMouse |
                                            Qt::LinksAccessibleByKeyboard);
    m_pDetailsLink->setToolTip(tr("What the last run said, with its counts"));
    connect(m_pDetailsLink, &QLabel::linkActivated, this, &CRunControl::ShowSummary);
    m_pDetailsShortcut = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_E), &m_dlg);
    // A shortcut of the window works whether or not the label is visible, so it is switched along
    // with the link: both off in StartWorker, both on in OnWorkerDone.
    m_pDetailsShortcut->setEnabled(false);
    connect(m_pDetailsShortcut, &QShortcut::activated, this, &CRunControl::ShowSummary);
    const QRect rectMessage = m_dlg.GetControl(kMessageLine)->geometry();
    const QSize size = m_pDetailsLink->sizeHint();
    // The link is aligned to the right edge less the margin, and is at least as tall as the
    // message line.
    m_pDetailsLink->setGeometry(m_dlg.width() - m_dlg.ToPixelsX(kDetailsMarginDlu) - size.width(),
                                rectMessage.y(), size.width(),
                                std::max(size.height(), rectMessage.height()));
    m_pDetailsLink->hide();
}

// Does not join. A std::thread destroyed while joinable ends the program, so a worker that is
// still unjoined needs EndBeforeClose first.
CRunControl::~CRunControl() = default;

void CRunControl::EndBeforeClose() {
    if (m_runThread.joinable()) {
        // The run may be waiting for the UI thread: keep serving it until it has ended.
        m_bClosing = true;
        // Comes before the wait, since a question of the run would otherwise open a dialog over
        // the window and hold the worker until it was answered.
        m_questions.DeclineAll();
        m_runUi.RequestStop();
        // OnWorkerDone clears m_bRunning, and it arrives as a queued event, so this loop must
        // process events to end at all.
        while (m_bRunning) {
            // processEvents returns at once when nothing is pending, so the sleep below keeps the
            // loop from spinning; 20 ms limits one busy pass.
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            if (m_bRunning)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    if (m_runThread.joinable())
        m_runThread.join();
}

CReviewDlg* CRunControl::GetReviewWindow() const {
    return m_pReviewDlg;
}

void CRunControl::StartAutofill() {
    // Assigning to a std::thread that is still joinable ends the program, so an unjoined worker
    // blocks a new start as well as a running one.
    if (m_bRunning || m_runThread.joinable())
        return;
    const std::string u8InputPath = m_dlg.GetPath(kInputPath);
    const std::string u8OutputPath = m_dlg.GetPath(kOutputPath);
    // Stored whatever the outcome of the run, before anything is opened.
    m_settings.StoreForRun();

    SEncodingSetting encoding;
    QString strError;
    // Returns before m_pPlan and the stored paths are replaced, so the plan of an earlier run
    // stays; no worker starts and RunFinished is not emitted.
    if (m_settings.ReadEncoding(encoding, strError) != 0) {
        m_dlg.ShowSettingsMessage(strError);
        m_dlg.ShowStatusLine(ToQString(kStatusFailed));
        return;
    }

    const bool bReview = m_dlg.GetControl<QCheckBox>(kReviewChanges)->isChecked();
    m_eWork = bReview ? EWork::kReview : EWork::kRun;
    m_pPlan = std::make_shared<CChangePlan>(bReview);
    // The paths are kept with the plan: a later StartWrite uses these, even if the path fields
    // have been edited in the meantime.
    m_u8PlanInput = u8InputPath;
    m_u8PlanOutput = u8OutputPath;
    const CSelectorSettings selectors = m_settings.GetSelectors();
    m_runUi.SetHoldsGreeting(true);
    // The closure works on copies taken on the UI thread, so a new selection or setting made
    // during the run does not reach it. Its own copy of encoding also keeps the code page alive
    // behind the raw pointer in options.m_pCodePage.
    StartWorker(
        [this, bReview, selectors, selection = m_selection, u8InputPath, u8OutputPath, encoding] {
            CRunOptions options;
            options.m_selection = selection;
            options.m_bShowEstimate = true;
            options.m_pCodePage = encoding.m_pCodePage.get();
            options.m_eEncoding = encoding.m_eChoice;
            GatherOptions(selectors, options.m_fill);
            options.m_bCountRecords = true;
            // ReviewLog is not given the output path; that path comes into use when the review is
            // accepted and StartWrite applies the plan.
            m_eOutcome = bReview ? ReviewLog(options, u8InputPath, m_runUi, m_profile, *m_pPlan)
                                 : RunAutofillWithReport(options, u8InputPath, u8OutputPath,
                                                         m_runUi, m_profile, *m_pPlan);
        });
}

void CRunControl::CheckLog() {
    if (m_bRunning || m_runThread.joinable())
        return;
    const std::string u8InputPath = m_dlg.GetPath(kInputPath);
    if (u8InputPath.empty()) {
        m_dlg.ShowLoginMessage(tr("Choose an input file to check."));
        return;
    }
    SEncodingSetting encoding;
    QString strError;
    if (m_settings.ReadEncoding(encoding, strError) != 0) {
        m_dlg.ShowSettingsMessage(strError);
        return;
    }
    // The open review belongs to the old plan, so it goes before m_pPlan is replaced.
    CloseReviewWindow();
    m_eWork = EWork::kCheck;
    m_pPlan = std::make_shared<CChangePlan>(true);
    m_u8PlanInput = u8InputPath;
    m_u8PlanOutput = m_dlg.GetPath(kOutputPath);
    m_runUi.SetHoldsGreeting(false);
    StartWorker([this, u8InputPath, encoding] {
        m_runUi.SetMessageLine(u"");
        SLogCheckCounts counts;
        std::u16string strReason;
        // The qualified name is needed: inside the class, plain CheckLog finds the member
        // function, which takes no arguments.
        const int nResult =
            corvane::CheckLog(u8InputPath, encoding.m_eChoice, *encoding.m_pCodePage, FnOnFinding(),
                              m_pPlan.get(), counts, strReason);
        m_eOutcome = nResult == 0 ? ERunOutcome::kCompleted : ERunOutcome::kFailed;
        if (nResult != 0) {
            // These texts have to agree with OnChangesKnown, which opens the review window for a
            // completed check only when the plan holds changes. The last text promises that
            // window, so both places must change together.
            m_runUi.SetMessageLine(u"The check stopped: " + strReason);
        } else if (m_pPlan->GetChanges().empty()) {
            m_runUi.SetMessageLine(DescribeCheckCounts(counts));
        } else {
            m_runUi.SetMessageLine(DescribeCheckCounts(counts) +
                                   u" The fixes are in the review window.");
        }
    });
}

// Call on the UI thread with m_eWork and the data of the work already set. What the last run left
// behind is reset before the thread exists. An exception that leaves fnWork would end the program,
// so the work has to turn its failures into an outcome.
void CRunControl::StartWorker(std::function<void()> fnWork) {
    m_runUi.BeginRun();
    m_questions.BeginRun();
    m_dlg.ShowProgress(0, 0);
    m_pDetailsLink->hide();
    m_pDetailsShortcut->setEnabled(false);
    m_bWorkerDone = false;
    m_runClock.start();
    SetRunning(true);
    m_runThread = std::thread([this, fnWork = std::move(fnWork)] {
        fnWork();
        // Set before the queued call, so that a Stop or close arriving between the two sees that
        // the work is over and asks nothing.
        m_bWorkerDone = true;
        QMetaObject::invokeMethod(
            &m_dlg, [this] { OnWorkerDone(); }, Qt::QueuedConnection);
    });
}

void CRunControl::StartWrite() {
    m_eWork = EWork::kWrite;
    // Saved because the worker overwrites the status line with kStatusRunning; OnChangesKnown puts
    // it back when the overwrite was refused.
    m_strStatusBeforeWrite = m_dlg.GetControlText(kStatusLine);
    m_runUi.SetHoldsGreeting(false);
    StartWorker([this] {
        m_runUi.SetMessageLine(u"");
        m_runUi.SetStatusLine(kStatusRunning);
        CWriteRunUi ui(m_runUi);
        try {
            m_eOutcome = ApplyPlan(*m_pPlan, m_u8PlanInput, m_u8PlanOutput, ui) == 0
                             ? ERunOutcome::kCompleted
                             : ERunOutcome::kFailed;
        } catch (const CFileException& e) {
            // A file error thrown during the write is caught here on the worker thread and becomes
            // an aborted outcome, which OnChangesKnown treats as a write that did not complete.
            m_eOutcome = ERunOutcome::kAborted;
            m_runUi.SetMessageLine(
                FromUtf8("The output could not be written: " + e.GetReason() + "."));
        }
        m_bOverwriteRefused = ui.IsOverwriteRefused();
        // A refusal sets no final status here, since OnChangesKnown restores the earlier one when
        // it brings the review back.
        if (m_bOverwriteRefused)
            m_runUi.SetMessageLine(u"Nothing was written; the existing output file was kept.");
        else
            m_runUi.SetStatusLine(GetOutcomeText(m_eOutcome));
    });
}

void CRunControl::OpenPlan() {
    if (m_bRunning || m_runThread.joinable())
        return;
    const QString strPath =
        QFileDialog::getOpenFileName(&m_dlg, QObject::tr("Open Plan"), QString(),
                                     QObject::tr("CSV Files (*.csv);;All Files (*)"));
    if (strPath.isEmpty())
        return;
    CloseReviewWindow();
    // Read into a plan of its own, so a file that fails to load leaves m_pPlan and its paths
    // unchanged. The reading happens on the UI thread, without a worker.
    auto pPlan = std::make_shared<CChangePlan>();
    QString strError;
    if (ReadSavedPlan(strPath, m_dlg.GetPath(kInputPath), *pPlan, strError) != 0) {
        m_dlg.ShowLoginMessage(strError);
        return;
    }
    m_pPlan = std::move(pPlan);
    m_u8PlanInput = m_dlg.GetPath(kInputPath);
    m_u8PlanOutput = m_dlg.GetPath(kOutputPath);
    m_dlg.ShowLoginMessage(QString());
    OpenReviewWindow();
    // Possible only now that OpenReviewWindow has created the dialog. The path lets the closing
    // message name the plan file.
    m_pReviewDlg->SetPlanPath(strPath);
}

void CRunControl::OpenReviewWindow() {
    m_pReviewDlg = new CReviewDlg(*m_pPlan, m_dxccTable, false, &m_dlg);
    m_pReviewDlg->SetInputPath(m_u8PlanInput);
    m_pReviewDlg->SetGuardedPaths({{"input log", m_u8PlanInput}, {"output log", m_u8PlanOutput}});
    // Accepting hides the dialog but does not delete it. m_pReviewDlg keeps it during the write,
    // so that a write that fails can show it again with its decisions.
    connect(m_pReviewDlg, &QDialog::accepted, this, &CRunControl::StartWrite);
    connect(m_pReviewDlg, &QDialog::rejected, this, [this] {
        // Read before CloseReviewWindow clears the pointer. With a plan at "logs/june.csv" and no
        // unsaved decisions the message names june.csv; with no plan path, or with unsaved
        // decisions, it says that the review was cancelled.
        const QString strPlan = QFileInfo(m_pReviewDlg->GetPlanPath()).fileName();
        m_dlg.ShowLoginMessage(
            strPlan.isEmpty() || m_pReviewDlg->HasUnsavedDecisions()
                ? QStringLiteral("Review cancelled: nothing was written.")
                : QStringLiteral("Review closed: nothing was written; its decisions are saved in "
                                 "%1.")
                      .arg(strPlan));
        CloseReviewWindow();
    });
    m_pReviewDlg->open();
}

void CRunControl::CloseReviewWindow() {
    if (m_pReviewDlg == nullptr)
        return;
    // It may be the sender of the signal being handled.
    m_pReviewDlg->hide();
    m_pReviewDlg->deleteLater();
    // Cleared at once, although the object lives on until the event loop deletes it, so the rest
    // of the class already sees no review window.
    m_pReviewDlg = nullptr;
}

// Runs on the UI thread as a queued call. The join is short, since the worker has nothing left to
// do after queuing it.
void CRunControl::OnWorkerDone() {
    if (m_runThread.joinable())
        m_runThread.join();
    // The run's last texts and progress, before anything reads them.
    m_runUi.Flush();
    m_runUi.GetReport().m_nElapsedMs = m_runClock.elapsed();
    // Comes before the steps below because they may open windows or close the main one, which must
    // find no run going on. It also ends the loop in EndBeforeClose.
    SetRunning(false);
    // The window is being torn down, so no control is updated, no dialog opens and RunFinished is
    // not emitted.
    if (m_bClosing)
        return;
    // The run may have created the output: the indicators show the files as they are now.
    m_dlg.UpdatePathIndicators();
    // The run ended while "Confirm Abort" was open. Closing the dialog lets AskStopRun return, and
    // with m_bRunning already false it asks for no stop.
    if (m_pStopDialog != nullptr)
        m_pStopDialog->done(0);
    OnChangesKnown();
    m_pDetailsLink->show();
    m_pDetailsShortcut->setEnabled(true);
    emit RunFinished();
    if (m_bCloseAfterRun) {
        m_bCloseAfterRun = false;
        m_dlg.reject();  // no run now: the window closes at once
    }
}

void CRunControl::OnChangesKnown() {
    const bool bCompleted =
        m_eOutcome == ERunOutcome::kCompleted || m_eOutcome == ERunOutcome::kCompletedWithFailures;
    if (m_eWork == EWork::kReview || m_eWork == EWork::kCheck) {
        // A review that completed opens its window even with an empty plan; a check without
        // changes does not, as its message has said all. Neither opens when the run failed or the
        // window is about to close.
        if (!bCompleted || m_bCloseAfterRun ||
            (m_eWork == EWork::kCheck && m_pPlan->GetChanges().empty()))
            return;
        OpenReviewWindow();
        return;
    }
    if (m_eWork == EWork::kWrite) {
        // Nothing written: the review stays, its decisions as they were.
        if (!bCompleted && m_pReviewDlg != nullptr && !m_bCloseAfterRun) {
            if (m_bOverwriteRefused)
                m_dlg.ShowStatusLine(m_strStatusBeforeWrite);
            // The user is in the review: the reason is shown there, not only behind it.
            m_pReviewDlg->ShowWriteError(m_dlg.GetControlText(kMessageLine));
            // Shows the same dialog that was accepted, so accepting it once more starts another
            // write of the same plan.
            m_pReviewDlg->open();
            return;
        }
        CloseReviewWindow();
    }
    // An aborted run's records written so far are kept: their changes are what it wrote.
    const bool bKeptSome = m_eWork == EWork::kRun && m_eOutcome == ERunOutcome::kAborted &&
                           m_pPlan->GetRecordsKept() > 0;
    // With 3 records kept, the report reads "3 records so far, in", the name of the kept file, a
    // full stop and then the summary. This goes into the report only; the message line keeps what
    // the run said last.
    if (bKeptSome) {
        m_pWritten = m_pPlan;
        const int64_t nKept = m_pPlan->GetRecordsKept();
        QString strChanges = ToQString(m_pWritten->GetSummary());
        if (!strChanges.endsWith(u'.'))
            strChanges += u'.';
        m_runUi.GetReport().m_strChanges = ToQString(CountToText(nKept)) +
                                           (nKept == 1 ? QStringLiteral(" record so far, in ")
                                                       : QStringLiteral(" records so far, in ")) +
                                           ToQString(GetDisplayName(m_pPlan->GetKeptPath())) +
                                           QStringLiteral(". ") + strChanges;
        m_dlg.GetControl(kShowChanges)->setEnabled(true);
        return;
    }
    // A run that failed leaves m_pWritten alone, so the changes of an earlier completed run can
    // still be shown.
    if (!bCompleted)
        return;
    // Shares ownership with m_pPlan. A later review or check puts a new plan into m_pPlan, while
    // m_pWritten keeps the changes last written.
    m_pWritten = m_pPlan;
    // The summary comes first, then what the run's last message said (the counts of lookups
    // that failed, its encoding, the service's count of today's lookups).
    QString strChanges = ToQString(m_pWritten->GetSummary());
    // The run's message may follow as a sentence of its own, so the summary gets a full stop
    // unless it has one.
    if (!strChanges.endsWith(u'.'))
        strChanges += u'.';
    m_runUi.GetReport().m_strChanges = strChanges;
    const QString strRunMessage = m_dlg.GetControlText(kMessageLine);
    m_dlg.ShowLoginMessage(strRunMessage.isEmpty() ? strChanges
                                                   : strChanges + u' ' + strRunMessage);
    m_dlg.GetControl(kShowChanges)->setEnabled(true);
}

void CRunControl::ShowSummary() {
    if (m_bRunning)
        return;
    // The text is fixed when the dialog is made, so a run started later does not change a summary
    // that is open. The dialog deletes itself on closing, and no pointer to it is kept.
    auto* pSummary = new CRunSummaryDlg(FormatRunReport(m_runUi.GetReport()), &m_dlg);
    pSummary->setAttribute(Qt::WA_DeleteOnClose);
    pSummary->open();
}

// The one place that changes m_bRunning after construction, so the flag and the window's look stay
// in step.
void CRunControl::SetRunning(bool bRunning) {
    m_bRunning = bRunning;
    m_dlg.ShowRunning(bRunning);
}

bool CRunControl::AskBeforeClose() {
    if (m_bWorkerDone) {
        // The run is over but for its ending: the window closes right after it.
        m_bCloseAfterRun = true;
        return false;
    }
    const int nAnswer = AskStopRun();
    // m_bRunning is tested again because the dialog ran an event loop, in which OnWorkerDone may
    // have ended the run.
    if (nAnswer == CDialogAbort::kAbort && m_bRunning) {
        m_bCloseAfterRun = true;
        m_questions.DeclineAll();
        return false;
    }
    // True when the run ended while the question was open. If nothing could be asked, the answer
    // is 0 with m_bRunning still true, which gives false: the window stays open and the run goes
    // on.
    return nAnswer != CDialogAbort::kContinue && !m_bRunning;
}

int CRunControl::AskStopRun() {
    // A run past its last record has nothing left to stop.
    if (m_bWorkerDone)
        return 0;
    // The run waits at its next record boundary while the question is open, and the window
    // shows where it stands.
    if (!m_runUi.BeginOwnModal(true))
        return 0;
    m_runUi.Flush();
    CDialogAbort dialog(&m_dlg);
    // Lets OnWorkerDone close the dialog. It points to a local object, so it is cleared as soon as
    // DoModal returns.
    m_pStopDialog = &dialog;
    const int nAnswer = dialog.DoModal();
    m_pStopDialog = nullptr;
    // Decided before the run is let go, so it stops at the boundary it waits at.
    if (nAnswer == CDialogAbort::kAbort && m_bRunning)
        m_runUi.RequestStop();
    // Pairs with the successful BeginOwnModal above. A return added between the two would leave
    // the run waiting at its boundary.
    m_runUi.EndOwnModal();
    return nAnswer;
}

// The answer can be dropped: AskStopRun has already asked the run to stop on Abort, and
// m_bCloseAfterRun stays as it was, so Stop alone does not close the window.
void CRunControl::OnStop() {
    if (m_bRunning)
        AskStopRun();
}

}  // namespace corvane
