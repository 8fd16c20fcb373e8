#include "run/autofill_run.h"

#include "adif/file_exception.h"
#include "adif/text.h"
#include "callbook/callbook_session.h"
#include "corvane_version.h"
#include "fill/fill_record.h"
#include "fill/transliteration.h"
#include "run/lookup_pipeline.h"
#include "run/output_target.h"
#include "run/read_ahead.h"
#include "run/record_count.h"
#include "run/run_files.h"

namespace corvane {

namespace {

// Records read ahead per lookup in flight: enough that repeats and records without a call
// between the new calls do not leave a lookup slot idle.
constexpr size_t kLookAheadPerLookup = 16;

// The replacement questions of one record: finished records are written out before each, as
// the user may look at the output while asked.
class CFlushBeforeAsking : public IReplacementUi {
public:
    CFlushBeforeAsking(IReplacementUi& ui, CADIFile& output) : m_ui(ui), m_output(output) {}

    int ShowReplacement(const std::u16string& strSummary, const std::u16string& strField,
                        const std::u16string& strLogged,
                        const std::u16string& strSiteValue) override {
        m_output.Flush();
        return m_ui.ShowReplacement(strSummary, strField, strLogged, strSiteValue);
    }
    int ConfirmAbort() override {
        m_output.Flush();
        return m_ui.ConfirmAbort();
    }

private:
    IReplacementUi& m_ui;
    CADIFile& m_output;
};

}  // namespace

CAutofillRun::CAutofillRun(const CRunOptions& options, IRunUi& ui, IProfileStore& profile)
    : m_options(options), m_ui(ui), m_profile(profile) {}

int CAutofillRun::Run(const std::string& u8InputPath, const std::string& u8OutputPath) {
    // One pass counts the records and, under auto, decides the encoding.
    const bool bAuto = m_options.m_eEncoding == EEncodingChoice::kAuto;
    SInputScan scan;
    if (m_options.m_bCountRecords || bAuto)
        scan = ScanInput(u8InputPath);
    m_nRecordTotal = m_options.m_bCountRecords ? scan.m_nRecordEnds : 0;
    m_encoding = m_options.m_eEncoding == EEncodingChoice::kUtf8 || (bAuto && scan.m_bUtf8)
                     ? CFileEncoding::Utf8()
                     : CFileEncoding::SingleByte(*m_options.m_pCodePage);
    CADIFile input(m_encoding);
    CADIFile output(m_encoding);
    COutputTarget target;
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
    if (session.Login() != 0)
        return -1;
    std::u16string strHeader;
    input.ReadHeader(strHeader);
    if (input.HasByteOrderMark())
        output.WriteByteOrderMark();  // the output keeps the input's mark, at its start
    output.WriteText(kUpdateLineUtf16, true);
    output.WriteText(strHeader, true);
    output.WriteText(u"<eoh>", true);
    if (m_encoding.IsUtf8())
        m_ui.SetMessageLine(input.HasByteOrderMark()
                                ? u"Read and written as UTF-8, with the byte-order mark."
                                : u"Read and written as UTF-8.");
    // From here the output may hold finished records a little while; it writes them out
    // before every wait for the network or the user, and at the end however the run ends.
    output.SetFlushInterval(kRunFlushInterval);

    CLookupPipeline::SOptions lookupOptions;
    lookupOptions.m_nConcurrency = GetConcurrency(m_options, m_profile);
    lookupOptions.m_bReuse = m_options.m_bReuseLookups;
    CLookupPipeline lookups(session, lookupOptions);
    lookups.SetBeforeWait([&output] { output.Flush(); });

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
        ProcessRecord(record, nDone + 1, output, lookups);
        if (bEndOfInput)
            break;
        m_ui.SetLookupsDone(lookups.GetLookupsDone());
        m_ui.SetProgress(++nDone, m_nRecordTotal);
        if (m_ui.IsStopRequested())
            throw CRunAbort{};
    }
    m_ui.SetLookupsDone(lookups.GetLookupsDone());
    m_ui.SetProgress(nDone, m_nRecordTotal);
    return ReportUnreadText(input) ? -1 : ReportLookupFailures(lookups);
}

void CAutofillRun::ProcessRecord(CADIFRecord& record, int64_t nRecord, CADIFile& output,
                                 CLookupPipeline& lookups) {
    if (record.GetCount() == 0)
        return;
    m_ui.SetStatusLine(record.GetSummary());
    std::u16string strType;
    std::u16string strCall;
    if (record.GetField(u"call", strType, strCall) == 0) {
        std::unique_ptr<CLookupData> pData;
        const int nResult = lookups.Lookup(strCall, pData);
        if (nResult == 0) {
            // What the output cannot hold is transliterated before it is compared or written.
            FitLookupData(*pData, m_encoding);
            CFlushBeforeAsking ui(m_ui, output);
            FillRecord(*pData, record, m_options.m_fill, ui);
        } else if (nResult == -2 && m_nNothingFilledFrom == 0) {
            // No more logins or questions: the rest of the log is copied as it is.
            m_nNothingFilledFrom = nRecord;
        }
    }
    record.WriteTo(output);
}

int CAutofillRun::ReportLookupFailures(const CLookupPipeline& lookups) {
    std::u16string strReason = Trim(lookups.GetLastFailure());
    while (!strReason.empty() && strReason.back() == u'.')
        strReason.pop_back();
    if (m_nNothingFilledFrom != 0) {
        m_ui.SetMessageLine(u"Nothing was filled from record " + CountToText(m_nNothingFilledFrom) +
                            u" on: the callbook session lapsed and the new login got no key" +
                            (strReason.empty() ? u"" : u" (" + strReason + u")") + u".");
        return -1;
    }
    if (lookups.GetFailed() == 0)
        return 0;
    m_ui.SetMessageLine(CountToText(lookups.GetLookupsDone()) + u" looked up, " +
                        CountToText(lookups.GetNotFound()) + u" not found, " +
                        CountToText(lookups.GetFailed()) + u" failed: no answer from the service" +
                        (strReason.empty() ? u"" : u" (" + strReason + u")"));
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
