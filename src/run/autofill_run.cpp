#include "run/autofill_run.h"

#include "adif/file_exception.h"
#include "adif/text.h"
#include "callbook/callbook_session.h"
#include "corvane_version.h"
#include "fill/fill_record.h"
#include "run/lookup_pipeline.h"
#include "run/output_target.h"
#include "run/read_ahead.h"
#include "run/record_count.h"
#include "run/run_files.h"
#include "run/saved_answers.h"
#include "run/service_counters.h"

namespace corvane {

namespace {

// Records read ahead per lookup in flight: enough that repeats and records without a call
// between the new calls do not leave a lookup slot idle.
constexpr size_t kLookAheadPerLookup = 16;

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

}  // namespace

CAutofillRun::CAutofillRun(const CRunOptions& options, IRunUi& ui, IProfileStore& profile)
    : m_options(options), m_ui(ui), m_profile(profile) {}

int CAutofillRun::Run(const std::string& u8InputPath, const std::string& u8OutputPath) {
    CADIFile input(*m_options.m_pCodePage);
    CADIFile output(*m_options.m_pCodePage);
    COutputTarget target;
    m_nRecordTotal = m_options.m_bCountRecords ? CountRecordEnds(u8InputPath) : 0;
    if (OpenFiles(u8InputPath, u8OutputPath, input, output, target, m_ui) != 0)
        return -1;
    // The output takes the run's file when the run completed or wrote records, except that a
    // failed write never replaces an existing file; otherwise the output path stays as it was.
    auto keepOutput = [&output, &target](bool bCompleted) {
        return bCompleted || (output.GetRecordsWritten() > 0 &&
                              !(output.HasWriteFailed() && target.ReplacesFile()));
    };
    int nResult = -1;
    try {
        nResult = ProcessFile(input, output);
        // The last records may still wait in the output: written out here, a failure (a full
        // disk) leaves the run as a failed write, where closing would ignore it.
        output.Flush();
    } catch (...) {
        target.Finish(output, keepOutput(false));
        CloseFiles(input, output);
        throw;
    }
    const int nFinished = target.Finish(output, keepOutput(nResult == 0));
    const int nErrno = errno;
    CloseFiles(input, output);
    if (nFinished != 0)
        throw CFileException("cannot move the output file into place", nErrno);
    return nResult;
}

int CAutofillRun::ProcessFile(CADIFile& input, CADIFile& output) {
    CCallbookSession session(m_profile, m_ui);
    CServiceCounters counters;
    const bool bReuse = m_options.m_bReuseLookups || m_options.m_bOffline;
    const int nCacheDays = m_options.m_nCacheDays >= 0
                               ? m_options.m_nCacheDays
                               : ReadSetting(m_profile, settings::kCacheDays);
    CSavedAnswers::SOptions savedOptions;
    savedOptions.m_nFoundDays = nCacheDays;
    savedOptions.m_nNotFoundDays = ReadSetting(m_profile, settings::kCacheNotFoundDays);
    savedOptions.m_bRefresh = m_options.m_bRefresh;
    savedOptions.m_bOffline = m_options.m_bOffline;
    savedOptions.m_fnNow = m_options.m_fnNow;
    CSavedAnswers saved(savedOptions);
    // Off (0 days, or every record asked anew): nothing is taken or saved; offline, the calls
    // without a saved answer then all fail.
    const bool bUseSaved = bReuse && nCacheDays > 0;
    if (bUseSaved) {
        saved.Open(m_options.m_u8CachePath.empty() ? CAnswerCache::GetDefaultPath()
                                                   : m_options.m_u8CachePath);
        ShowRunNotices(saved, counters);
    }
    if (!m_options.m_bOffline) {
        if (session.Login() != 0)
            return -1;
        counters.Observe(session.GetSite(), session.GetLastAnswer());
        ShowRunNotices(saved, counters);
    }
    std::u16string strHeader;
    input.ReadHeader(strHeader);
    output.WriteText(kUpdateLineUtf16, true);
    output.WriteText(strHeader, true);
    output.WriteText(u"<eoh>", true);
    // From here the output may hold finished records a little while; it writes them out
    // before every wait for the network or the user, and at the end however the run ends.
    output.SetFlushInterval(kRunFlushInterval);

    CLookupPipeline::SOptions lookupOptions;
    lookupOptions.m_nConcurrency = GetConcurrency(m_options, m_profile);
    lookupOptions.m_bReuse = bReuse;
    lookupOptions.m_pSaved = bUseSaved || m_options.m_bOffline ? &saved : nullptr;
    lookupOptions.m_pCounters = &counters;
    CLookupPipeline lookups(session, lookupOptions);
    lookups.SetBeforeWait([&output, &saved] {
        output.Flush();
        saved.Commit();
    });

    // Records are read ahead so that their calls can be fetched while earlier records are
    // processed; they are processed, asked about and written strictly in order.
    const size_t nAhead =
        lookups.FetchesAhead()
            ? kLookAheadPerLookup * static_cast<size_t>(lookupOptions.m_nConcurrency) - 1
            : 0;
    CReadAhead records(input, nAhead, [&lookups](const CADIFRecord& record) {
        if (const CADIFField* pCall = record.FindField(u"call"))
            lookups.Announce(pCall->m_strValue);
    });

    int64_t nDone = 0;
    bool bEndOfInput = false;
    while (!bEndOfInput) {
        CADIFRecord& record = records.Next(bEndOfInput);
        ProcessRecord(record, nDone + 1, output, lookups, saved);
        saved.CommitIfDue();
        ShowRunNotices(saved, counters);
        if (bEndOfInput)
            break;
        m_ui.SetLookupsDone(lookups.GetLookupsDone());
        m_ui.SetProgress(++nDone, m_nRecordTotal);
        if (m_ui.IsStopRequested())
            throw CRunAbort{};
    }
    m_ui.SetLookupsDone(lookups.GetLookupsDone());
    m_ui.SetProgress(nDone, m_nRecordTotal);
    // A fault of the last commit is said before the counts.
    saved.Commit();
    ShowRunNotices(saved, counters);
    if (ReportUnreadText(input))
        return -1;
    return ReportLookupFailures(lookups, counters.GetLookupsToday());
}

void CAutofillRun::ShowRunNotices(CSavedAnswers& saved, CServiceCounters& counters) {
    const std::u16string strNotice = saved.TakeNotice();
    if (!strNotice.empty())
        m_ui.SetMessageLine(strNotice);
    if (counters.TakeNonSubscriberNotice())
        m_ui.SetMessageLine(kNonSubscriberWarning);
}

void CAutofillRun::ProcessRecord(CADIFRecord& record, int64_t nRecord, CADIFile& output,
                                 CLookupPipeline& lookups, CSavedAnswers& saved) {
    if (record.GetCount() == 0)
        return;
    m_ui.SetStatusLine(record.GetSummary());
    std::u16string strType;
    std::u16string strCall;
    if (record.GetField(u"call", strType, strCall) == 0) {
        std::unique_ptr<CLookupData> pData;
        const int nResult = lookups.Lookup(strCall, pData);
        if (nResult == 0) {
            CFlushBeforeAsking ui(m_ui, output, saved);
            FillRecord(*pData, record, m_options.m_fill, ui);
        } else if (nResult == -2 && m_nNothingFilledFrom == 0) {
            // No more logins or questions: the rest of the log is copied as it is.
            m_nNothingFilledFrom = nRecord;
        }
    }
    record.WriteTo(output);
}

int CAutofillRun::ReportLookupFailures(const CLookupPipeline& lookups, int64_t nLookupsToday) {
    std::u16string strReason = Trim(lookups.GetLastFailure());
    while (!strReason.empty() && strReason.back() == u'.')
        strReason.pop_back();
    // The service's own count of today's lookups closes the line, when one came.
    auto showFinal = [this, nLookupsToday](std::u16string strText) {
        if (nLookupsToday >= 0) {
            if (!strText.empty())
                strText += strText.back() == u'.' ? u" " : u". ";
            strText += u"QRZ.com lookups today: " + CountToText(nLookupsToday);
        }
        if (!strText.empty())
            m_ui.SetMessageLine(strText);
    };
    if (m_nNothingFilledFrom != 0) {
        showFinal(u"Nothing was filled from record " + CountToText(m_nNothingFilledFrom) +
                  u" on: the callbook session lapsed and the new login got no key" +
                  (strReason.empty() ? u"" : u" (" + strReason + u")") + u".");
        return -1;
    }
    const std::u16string strSaved =
        lookups.GetFromSaved() == 0
            ? u""
            : CountToText(lookups.GetFromSaved()) + u" from saved answers, ";
    if (lookups.GetFailed() == 0) {
        showFinal(strSaved.empty()
                      ? u""
                      : CountToText(lookups.GetLookupsDone()) + u" looked up, " + strSaved +
                            CountToText(lookups.GetNotFound()) + u" not found.");
        return 0;
    }
    const std::u16string strFailure =
        m_options.m_bOffline
            ? u"no saved answer, and the run is offline"
            : u"no answer from the service" + (strReason.empty() ? u"" : u" (" + strReason + u")");
    showFinal(CountToText(lookups.GetLookupsDone()) + u" looked up, " + strSaved +
              CountToText(lookups.GetNotFound()) + u" not found, " +
              CountToText(lookups.GetFailed()) + u" failed: " + strFailure);
    return -2;
}

bool CAutofillRun::ReportUnreadText(CADIFile& input) {
    // A stop that left text with a tag unread would silently drop the rest of the log.
    uint64_t nOffset = 0;
    uint64_t nLine = 0;
    if (!input.FindUnreadTag(nOffset, nLine))
        return false;
    m_ui.SetMessageLine(u"Reading stopped at byte " + IntToText(static_cast<int64_t>(nOffset)) +
                        u" (line " + IntToText(static_cast<int64_t>(nLine)) +
                        u"): the text there cannot be read as an ADIF field. The records "
                        u"after it were not copied.");
    return true;
}

}  // namespace corvane
