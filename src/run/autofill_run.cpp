#include "run/autofill_run.h"

#include <ctime>

#include "adif/file_exception.h"
#include "adif/text.h"
#include "callbook/callbook_session.h"
#include "platform/file.h"
#include "run/confirmed_answer.h"
#include "run/lookup_pipeline.h"
#include "run/lotw_report.h"
#include "run/output_target.h"
#include "run/read_ahead.h"
#include "run/read_notices.h"
#include "run/record_count.h"
#include "run/record_filler.h"
#include "run/record_lookup.h"
#include "run/run_files.h"
#include "run/run_lookups.h"
#include "run/saved_answers.h"
#include "run/service_counters.h"

namespace corvane {

namespace {

// The first login was cancelled: the run ends as failed, as when it is cancelled before the
// run starts.
struct SLoginCancelled {};

// The replacement questions of one record: finished records are written out before each, as
// the user may look at the output while asked, and the saved answers committed, as another
// program may want to save meanwhile.
class CFlushBeforeAsking : public IReplacementUi {
public:
    CFlushBeforeAsking(IReplacementUi& ui, CADIFile& output, CSavedAnswers& saved)
        : m_ui(ui), m_output(output), m_saved(saved) {}

    int ShowReplacement(const std::u16string& strSummary, const std::u16string& strField,
                        const std::u16string& strLogged,
                        const std::u16string& strSiteValue) override {
        m_output.Flush();
        m_saved.Commit();
        return m_ui.ShowReplacement(strSummary, strField, strLogged, strSiteValue);
    }
    int ConfirmAbort() override {
        m_output.Flush();
        m_saved.Commit();
        return m_ui.ConfirmAbort();
    }

private:
    IReplacementUi& m_ui;
    CADIFile& m_output;
    CSavedAnswers& m_saved;
};

// The saved answers' ages and modes for this run: the found answers' days from the options,
// else from the settings.
CSavedAnswers::SOptions GetSavedAnswersOptions(const CRunOptions& options, IProfileStore& profile) {
    CSavedAnswers::SOptions savedOptions;
    savedOptions.m_nFoundDays = options.m_nCacheDays >= 0
                                    ? options.m_nCacheDays
                                    : ReadSetting(profile, settings::kCacheDays);
    savedOptions.m_nNotFoundDays = ReadSetting(profile, settings::kCacheNotFoundDays);
    savedOptions.m_bRefresh = options.m_bRefresh;
    savedOptions.m_bOffline = options.m_bOffline;
    savedOptions.m_fnNow = options.m_fnNow;
    return savedOptions;
}

}  // namespace

CAutofillRun::CAutofillRun(const CRunOptions& options, IRunUi& ui, IProfileStore& profile)
    : m_options(options),
      m_ui(ui),
      m_profile(profile),
      m_guards(GetGuardSettings(options, profile)) {}

CAutofillRun::~CAutofillRun() = default;

int CAutofillRun::Run(const std::string& u8InputPath, const std::string& u8OutputPath) {
    m_u8InputPath = u8InputPath;
    // A report that cannot serve stops the run before anything is opened or written.
    if (ReadLotwReports() != 0)
        return -1;
    // One pass counts the records and, under auto, decides the encoding.
    const bool bAuto = m_options.m_eEncoding == EEncodingChoice::kAuto;
    SInputScan scan;
    if (m_bScanGiven)
        scan = m_givenScan;
    else if (m_options.m_bCountRecords || bAuto)
        scan = ScanInput(u8InputPath);
    m_nRecordTotal = m_options.m_bCountRecords ? scan.m_nRecordEnds : 0;
    m_ui.SetRecordTotal(m_nRecordTotal);
    m_encoding = m_options.m_eEncoding == EEncodingChoice::kUtf8 || (bAuto && scan.m_bUtf8)
                     ? CFileEncoding::Utf8()
                     : CFileEncoding::SingleByte(*m_options.m_pCodePage);
    m_pFiller = std::make_unique<CRecordFiller>(
        m_options, m_guards, GetNameFormat(m_options, m_profile), m_encoding,
        m_options.m_fnNow ? m_options.m_fnNow() : static_cast<int64_t>(std::time(nullptr)));
    CADIFile input(m_encoding);
    CADIFile output(m_encoding);
    COutputTarget target;
    if (m_options.m_bReview)
        return RunReview(u8InputPath, input, output);
    if (OpenFiles(u8InputPath, u8OutputPath, input, output, target, m_ui) != 0)
        return -1;
    // A completed run's file takes the output's name. An unfinished run's whole records are
    // kept, beside an existing output that stays as it was; a cancelled first login keeps
    // nothing, as when it is cancelled before the run.
    auto finishAs = [this](bool bCompleted) {
        return bCompleted          ? COutputTarget::EFinish::kPlace
               : m_bLoginCancelled ? COutputTarget::EFinish::kDrop
                                   : COutputTarget::EFinish::kKeepBeside;
    };
    int nResult = -1;
    try {
        nResult = ProcessFile(input, output);
        // The last records may still wait in the output: written out here, a failure (a full
        // disk) leaves the run as a failed write, where closing would ignore it.
        output.Flush();
    } catch (...) {
        const bool bKeptFile = target.Finish(output, finishAs(false)) == 0;
        NoteKeptRecords(target, u8OutputPath, false, bKeptFile);
        CloseFiles(input, output);
        throw;
    }
    const int nFinished = target.Finish(output, finishAs(nResult == 0 || nResult == -2));
    const int nErrno = errno;
    CloseFiles(input, output);
    if (nFinished != 0)
        throw CFileException("cannot move the output file into place", nErrno);
    NoteKeptRecords(target, u8OutputPath, nResult == 0 || nResult == -2, true);
    ShowFinalMessage();
    return nResult;
}

int CAutofillRun::ReadLotwReports() {
    m_pLotw = m_options.m_pLotwReport;
    if (m_pLotw == nullptr) {
        const std::vector<std::string> vecPaths = GetLotwReportPaths(m_options, m_profile);
        if (vecPaths.empty())
            return 0;
        m_pOwnReport = std::make_unique<CLotwReport>();
        std::u16string strError;
        if (m_pOwnReport->Read(vecPaths, *m_options.m_pCodePage, strError) != 0) {
            m_ui.SetMessageLine(strError);
            return -1;
        }
        m_pLotw = m_pOwnReport.get();
    }
    m_bNoLogin = !m_options.m_bOffline && Trim(ReadSetting(m_profile, settings::kCall)).empty();
    return 0;
}

bool CAutofillRun::AsksCallbook(const CADIFRecord& record,
                                const SConfirmation* pConfirmation) const {
    if (m_bNoLogin)
        return false;
    if (pConfirmation == nullptr)
        return true;
    return !m_options.m_bOffline && NeedsCallbook(record, *pConfirmation);
}

std::u16string CAutofillRun::GetLotwNote() const {
    if (m_pLotw == nullptr)
        return {};
    std::u16string strNote = CountToText(m_nLotwMatched) +
                             (m_nLotwMatched == 1 ? u" record" : u" records") +
                             u" matched a LoTW confirmation";
    const int64_t nSkipped = m_pLotw->GetSkipped();
    if (nSkipped > 0)
        strNote += u" (" + CountToText(nSkipped) +
                   (nSkipped == 1 ? u" confirmation" : u" confirmations") +
                   u" of the report skipped: no call, band, mode, date or time)";
    strNote += u'.';
    if (m_bNoLogin)
        strNote += u" No callbook login is stored: the confirmations alone filled the log.";
    return strNote;
}

void CAutofillRun::NoteKeptRecords(const COutputTarget& target, const std::string& u8OutputPath,
                                   bool bCompleted, bool bFinished) {
    if (bCompleted)
        return;
    const int64_t nKept = target.GetRecordsKept();
    // Finish drops a file without a whole record, a cancelled login keeps nothing, and a file
    // that could not be given its name is removed.
    const bool bBeside = !target.GetPartialPath().empty();
    const bool bKept =
        bBeside || (bFinished && !m_bLoginCancelled && nKept > 0 && !target.ReplacesFile());
    const std::string u8KeptPath = bBeside ? target.GetPartialPath() : u8OutputPath;
    if (m_options.m_pChanges != nullptr)
        m_options.m_pChanges->OnRunUnfinished(bKept ? nKept : 0,
                                              bKept ? u8KeptPath : std::string());
    if (!bKept)
        return;
    const std::u16string strKept =
        CountToText(nKept) +
        (nKept == 1 ? u" record written so far is in " : u" records written so far are in ") +
        GetDisplayName(u8KeptPath) + u".";
    m_strOutputNote = bBeside ? GetDisplayName(u8OutputPath) + u" is as it was; the " + strKept
                              : u"The " + strKept;
}

void CAutofillRun::ShowFinalMessage() {
    std::u16string strText = m_strFinalMessage;
    if (!m_strOutputNote.empty())
        strText += (strText.empty() ? u"" : u" ") + m_strOutputNote;
    if (!strText.empty())
        m_ui.SetMessageLine(strText);
}

int CAutofillRun::RunReview(const std::string& u8InputPath, CADIFile& input, CADIFile& output) {
    if (OpenInput(u8InputPath, input, m_ui) != 0)
        return -1;
    // The loop is a normal run's; its records go to the null device, as a review writes nothing.
    if (!output.Open("/dev/null", CADIFile::EMode::kCreateWrite)) {
        input.Close();
        throw CFileException("cannot open the null device", errno);
    }
    int nResult = -1;
    try {
        nResult = ProcessFile(input, output);
    } catch (...) {
        CloseFiles(input, output);
        throw;
    }
    CloseFiles(input, output);
    ShowFinalMessage();
    return nResult;
}

int CAutofillRun::ProcessFile(CADIFile& input, CADIFile& output) {
    CCallbookSession session(m_profile, m_ui);
    CServiceCounters counters;
    const CSavedAnswers::SOptions savedOptions = GetSavedAnswersOptions(m_options, m_profile);
    CSavedAnswers saved(savedOptions);
    CSavedAnswers* pSaved = OpenSavedAnswers(saved, savedOptions.m_nFoundDays, counters);
    BeginOutput(input, output);
    CRunLookups lookups(session, m_options, m_profile, m_ui, pSaved, counters);
    lookups.SetBeforeWait([&output, &saved] {
        output.Flush();
        saved.Commit();
    });
    // No login before a request is needed: a run whose calls all have saved answers sends
    // nothing.
    lookups.GetPrimary().SetLogin([this, &session, &saved, &counters, &output] {
        output.Flush();
        saved.Commit();
        if (LoginPrimary(session, saved, counters) != 0)
            throw SLoginCancelled{};
    });
    try {
        ProcessRecords(input, output, lookups, saved, counters);
    } catch (const SLoginCancelled&) {
        m_bLoginCancelled = true;
        return -1;
    }
    // A fault of the last commit is said before the counts.
    saved.Commit();
    ShowRunNotices(saved, counters);
    if (input.HasStoppedAtLongValue())
        return -1;  // said with the record's notices
    if (!m_bHeaderFound && m_nRecords == 0) {
        ReportNoAdifData(input);
        return -1;
    }
    if (ReportUnreadText(input))
        return -1;
    return ReportLookupFailures(lookups.GetPrimary(), lookups.GetFallback(),
                                lookups.GetRecordLookup(), counters.GetLookupsToday());
}

CSavedAnswers* CAutofillRun::OpenSavedAnswers(CSavedAnswers& saved, int nFoundDays,
                                              CServiceCounters& counters) {
    // Off (0 days, or every record asked anew): nothing is taken or saved; offline, the calls
    // without a saved answer then all fail.
    const bool bUseSaved = (m_options.m_bReuseLookups || m_options.m_bOffline) && nFoundDays > 0;
    if (bUseSaved) {
        saved.Open(m_options.m_u8CachePath.empty() ? CAnswerCache::GetDefaultPath()
                                                   : m_options.m_u8CachePath);
        ShowRunNotices(saved, counters);
    }
    return bUseSaved || m_options.m_bOffline ? &saved : nullptr;
}

int CAutofillRun::LoginPrimary(CCallbookSession& session, CSavedAnswers& saved,
                               CServiceCounters& counters) {
    if (session.Login() != 0)
        return -1;
    counters.Observe(session.GetSite(), session.GetLastAnswer());
    ShowRunNotices(saved, counters);
    return 0;
}

void CAutofillRun::BeginOutput(CADIFile& input, CADIFile& output) {
    m_bHeaderFound = CopyHeader(input, output);
    if (m_encoding.IsUtf8())
        m_strEncodingNote = input.HasByteOrderMark()
                                ? u"Read and written as UTF-8, with the byte-order mark."
                                : u"Read and written as UTF-8.";
    // From here the output may hold finished records a little while; it writes them out
    // before every wait for the network or the user, and at the end however the run ends.
    output.SetFlushInterval(kRunFlushInterval);
}

void CAutofillRun::ProcessRecords(CADIFile& input, CADIFile& output, CRunLookups& lookups,
                                  CSavedAnswers& saved, CServiceCounters& counters) {
    // Records are read ahead so that their calls can be fetched while earlier records are
    // processed; they are processed, asked about and written strictly in order.
    // Only the selected records' calls are announced.
    CLookupPipeline& primary = lookups.GetPrimary();
    const CRecordSelection& selection = m_options.m_selection;
    const bool bSelectsAll = selection.SelectsEverything();
    CReadAhead records(input, lookups.GetRecordsAhead(), [&](const CADIFRecord& record) {
        if (!bSelectsAll && !selection.Selects(record))
            return false;
        if (m_pLotw != nullptr && !AsksCallbook(record, m_pLotw->Match(record)))
            return true;
        if (const CADIFField* pCall = record.FindField(u"call"))
            primary.Announce(pCall->m_strValue);
        return true;
    });
    CRecordLookup& recordLookups = lookups.GetRecordLookup();
    recordLookups.SetUseCentreLocations(m_guards.m_bCentroidLocations);
    recordLookups.SetNoteSources(m_options.m_pChanges != nullptr);  // only a report reads them
    int64_t nDone = 0;
    bool bEndOfInput = false;
    while (!bEndOfInput) {
        bool bSelected = false;
        CADIFRecord& record = records.Next(bEndOfInput, bSelected);
        if (record.GetCount() != 0) {
            ++m_nRecords;
            m_nSelected += bSelected ? 1 : 0;
        }
        m_readNotices.Show(records.GetNotices(), nDone + 1, m_ui);
        if (input.HasStoppedAtLongValue() && bEndOfInput)
            break;  // the record in which reading stopped is neither filled nor written
        ProcessRecord(record, bSelected, nDone + 1, output, recordLookups, saved);
        saved.CommitIfDue();
        ShowRunNotices(saved, counters);
        if (bEndOfInput)
            break;
        m_ui.SetLookupsDone(recordLookups.GetLookupsDone());
        m_ui.SetProgress(++nDone, m_nRecordTotal);
        if (m_ui.IsStopRequested())
            throw CRunAbort{};
    }
    m_ui.SetLookupsDone(recordLookups.GetLookupsDone());
    m_ui.SetProgress(nDone, m_nRecordTotal);
}

void CAutofillRun::ShowRunNotices(CSavedAnswers& saved, CServiceCounters& counters) {
    const std::u16string strNotice = saved.TakeNotice();
    if (!strNotice.empty())
        m_ui.SetMessageLine(strNotice);
    if (counters.TakeNonSubscriberNotice())
        m_ui.SetMessageLine(kNonSubscriberWarning);
}

void CAutofillRun::ProcessRecord(CADIFRecord& record, bool bSelected, int64_t nRecord,
                                 CADIFile& output, CRecordLookup& lookups, CSavedAnswers& saved) {
    if (record.GetCount() == 0)
        return;
    if (!bSelected) {
        if (!m_options.m_bReview)
            record.WriteTo(output);
        return;
    }
    m_ui.SetStatusLine(record.GetSummary());
    std::u16string strType;
    std::u16string strCall;
    if (record.GetField(u"call", strType, strCall) == 0) {
        const SConfirmation* pConfirmation = m_pLotw ? m_pLotw->Match(record) : nullptr;
        m_nLotwMatched += pConfirmation ? 1 : 0;
        SRecordAnswer answer;
        // 1: the callbook is not asked.
        const int nResult =
            AsksCallbook(record, pConfirmation) ? lookups.Lookup(strCall, answer) : 1;
        if (pConfirmation != nullptr) {
            // Without an answer the confirmation fills alone.
            if (nResult != 0)
                answer = SRecordAnswer{};
            AddConfirmation(answer, *pConfirmation);
        }
        if (nResult == 0 || pConfirmation != nullptr) {
            CFlushBeforeAsking askingUi(m_ui, output, saved);
            CAnswerReplace reviewUi;
            IReplacementUi& ui = m_options.m_bReview ? static_cast<IReplacementUi&>(reviewUi)
                                                     : static_cast<IReplacementUi&>(askingUi);
            m_pFiller->Fill(record, nRecord, answer, lookups.GetPrimaryLabel(), ui);
        } else if (nResult == -2 && m_nNothingFilledFrom == 0) {
            // No more logins or questions: the rest of the log is copied as it is.
            m_nNothingFilledFrom = nRecord;
        }
    }
    if (!m_options.m_bReview)
        record.WriteTo(output);
}

namespace {

// A failure reason as it stands in brackets at the end of a count: trimmed, without a final
// full stop.
std::u16string GetReasonInBrackets(const std::u16string& strFailure) {
    std::u16string strReason = Trim(strFailure);
    while (!strReason.empty() && strReason.back() == u'.')
        strReason.pop_back();
    return strReason.empty() ? u"" : u" (" + strReason + u")";
}

// "Stopped asking QRZ.com after 100 lookups: 180 calls left for another run.", with the
// service's own words when it refused further lookups, or the time-outs that stopped it.
std::u16string FormatStoppedAsking(const std::u16string& strLabel, int64_t nRequests,
                                   const std::u16string& strRefusal, bool bTimedOut,
                                   int64_t nLeft) {
    const std::u16string strWhy =
        bTimedOut ? u", as " + CountToText(CLookupPipeline::kRefusalsToStop) +
                        u" requests in a row got no answer in time"
        : strRefusal.empty() ? u""
                             : u", as it answered \"" + strRefusal + u"\"";
    return u"Stopped asking " + strLabel + u" after " + CountToText(nRequests) +
           (nRequests == 1 ? u" lookup" : u" lookups") + strWhy + u": " + CountToText(nLeft) +
           (nLeft == 1 ? u" call" : u" calls") + u" left for another run.";
}

}  // namespace

int CAutofillRun::ReportLookupFailures(const CLookupPipeline& lookups,
                                       const CLookupPipeline* pFallbackLookups,
                                       const CRecordLookup& recordLookups, int64_t nLookupsToday) {
    // Each service no longer asked, with the calls that limit left for another run.
    std::u16string strStopped;
    auto noteStopped = [&strStopped](const CLookupPipeline& pipeline,
                                     const std::u16string& strLabel) {
        const int64_t nLeft = pipeline.GetCallsLeft();
        if (nLeft == 0)
            return;
        const std::u16string strRefusal = pipeline.GetRefusal();
        strStopped += (strStopped.empty() ? u"" : u" ") +
                      FormatStoppedAsking(strLabel, pipeline.GetRequestsSent(), strRefusal,
                                          pipeline.HasStoppedForTimeOuts(), nLeft);
    };
    noteStopped(lookups, recordLookups.GetPrimaryLabel());
    if (pFallbackLookups != nullptr)
        noteStopped(*pFallbackLookups, recordLookups.GetFallbackLabel());

    // The encoding, when not the fallback code page, opens the line, then the selection; the
    // service's own count of today's lookups closes it, when one came.
    auto showFinal = [this, nLookupsToday, &strStopped](const std::u16string& strCounts) {
        std::u16string strText = m_strEncodingNote;
        auto append = [&strText](const std::u16string& strMore) {
            if (strMore.empty())
                return;
            if (!strText.empty())
                strText += strText.back() == u'.' ? u" " : u". ";
            strText += strMore;
        };
        if (!m_options.m_selection.SelectsEverything())
            append(FormatSelectedCount(m_nSelected, m_nRecords));
        append(GetLotwNote());
        append(strCounts);
        append(strStopped);
        append(m_readNotices.GetNote());
        // What the guards kept.
        append(m_pFiller->GetNote());
        if (nLookupsToday >= 0)
            append(u"QRZ.com lookups today: " + CountToText(nLookupsToday));
        m_strFinalMessage = strText;
    };
    const std::u16string strReason = GetReasonInBrackets(lookups.GetLastFailure());
    if (m_nNothingFilledFrom != 0) {
        showFinal(u"Nothing was filled from record " + CountToText(m_nNothingFilledFrom) +
                  u" on: the callbook session lapsed and the new login got no key" + strReason +
                  u".");
        return -1;
    }
    const std::u16string strFailure = m_options.m_bOffline
                                          ? u"no saved answer, and the run is offline"
                                          : u"no answer from the service";
    // The fallback's counts: lookups it failed, and those it had no login for.
    std::u16string strFallback;
    if (pFallbackLookups != nullptr &&
        (pFallbackLookups->GetFailed() != 0 || recordLookups.GetFallbackMissed() != 0)) {
        const int64_t nMissed = recordLookups.GetFallbackMissed();
        strFallback =
            u"Fallback " + recordLookups.GetFallbackLabel() + u": " +
            CountToText(pFallbackLookups->GetLookupsDone()) + u" looked up, " +
            CountToText(pFallbackLookups->GetNotFound()) + u" not found, " +
            CountToText(pFallbackLookups->GetFailed() + nMissed) + u" failed: " +
            (nMissed != 0 ? u"no login, so those records got the primary's answer alone"
                          : strFailure + GetReasonInBrackets(pFallbackLookups->GetLastFailure()));
    }
    const std::u16string strSaved =
        lookups.GetFromSaved() == 0
            ? u""
            : CountToText(lookups.GetFromSaved()) + u" from saved answers, ";
    const std::u16string strCounts = CountToText(lookups.GetLookupsDone()) + u" looked up, " +
                                     strSaved + CountToText(lookups.GetNotFound()) + u" not found";
    const bool bNotAsked = !strStopped.empty();
    // Every run gives its counts, "1,180 looked up, 12 not found." when nothing failed.
    if (lookups.GetFailed() == 0 && strFallback.empty() && !bNotAsked) {
        showFinal(strCounts + u".");
        return 0;
    }
    std::u16string strMessage = strCounts;
    if (lookups.GetNotAsked() != 0)
        strMessage += u", " + CountToText(lookups.GetNotAsked()) + u" not asked (limit)";
    if (lookups.GetFailed() != 0) {
        strMessage += u", " + CountToText(lookups.GetFailed()) + u" failed: " + strFailure +
                      (m_options.m_bOffline ? u"" : strReason);
    }
    if (!strFallback.empty())
        strMessage += u"; " + strFallback;
    showFinal(strMessage);
    return -2;
}

bool CAutofillRun::ReportUnreadText(CADIFile& input) {
    // A stop that left text with a tag unread would silently drop the rest of the log.
    uint64_t nOffset = 0;
    uint64_t nLine = 0;
    if (!input.FindUnreadTag(nOffset, nLine))
        return false;
    m_strFinalMessage = u"Reading stopped at byte " + CountToText(static_cast<int64_t>(nOffset)) +
                        u" (line " + CountToText(static_cast<int64_t>(nLine)) +
                        u"): the text there cannot be read as an ADIF field. The records "
                        u"after it were not copied.";
    return true;
}

void CAutofillRun::ReportNoAdifData(CADIFile& input) {
    platform::SFileInfo info;
    const int64_t nBytes = platform::GetFileInfo(input.GetDescriptor(), info) == 0
                               ? static_cast<int64_t>(info.m_nSize)
                               : 0;
    m_strFinalMessage = GetDisplayName(m_u8InputPath) + u" holds no ADIF data: " +
                        (nBytes == 0 ? std::u16string(u"it is empty")
                                     : u"no tag such as <eoh> or <call:5> in its " +
                                           CountToText(nBytes) + u" bytes") +
                        u".";
}

}  // namespace corvane
