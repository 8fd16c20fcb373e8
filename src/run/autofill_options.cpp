#include "run/autofill_options.h"

#include <sys/stat.h>

#include <deque>
#include <exception>
#include <memory>
#include <vector>

#include "adif/adif_record.h"
#include "adif/file_exception.h"
#include "adif/text.h"
#include "callbook/callbook_session.h"
#include "fill/fill_record.h"
#include "run/lookup_pipeline.h"
#include "run/record_count.h"

namespace corvane {

namespace {

// Records read ahead per lookup in flight: enough that repeats and records without a call
// between the new calls do not leave a lookup slot idle.
constexpr size_t kLookAheadPerLookup = 16;

// The part of the path after its last backslash; the whole path when it has none.
std::u16string GetDisplayName(const std::string& strPath) {
    const std::u16string strWide = FromUtf8(strPath);
    const size_t nSlash = strWide.rfind(u'\\');
    return nSlash == std::u16string::npos ? strWide : strWide.substr(nSlash + 1);
}

// Whether the output path names the file the input is open on (through links, hard links
// included): creating the output would empty the user's log.
bool NamesInputFile(const CADIFile& input, const std::string& strOutputPath) {
    struct stat stInput {};
    struct stat stOutput {};
    if (::fstat(input.GetDescriptor(), &stInput) != 0)
        return false;
    if (::stat(strOutputPath.c_str(), &stOutput) != 0)
        return false;
    return stInput.st_dev == stOutput.st_dev && stInput.st_ino == stOutput.st_ino;
}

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

CAutofillOptions::CAutofillOptions(IRunUi& ui, IProfileStore& profile, const CCodePage& codePage)
    : m_ui(ui), m_profile(profile), m_codePage(codePage) {}

void CAutofillOptions::DeriveSeparator() {
    if (m_strMultiline == u"CR") {
        m_strSeparator = u"\r";
    } else if (m_strMultiline == u"LF") {
        m_strSeparator = u"\n";
    } else {
        m_strSeparator = u"\r\n";
    }
}

int CAutofillOptions::Run(std::string strInputPath, std::string strOutputPath) {
    CADIFile input(m_codePage);
    CADIFile output(m_codePage);
    m_nRecordTotal = m_bCountRecords ? CountRecordEnds(strInputPath) : 0;
    int nResult = OpenFiles(strInputPath, strOutputPath, input, output, m_ui);
    nResult = nResult != 0 ? -1 : ProcessFile(input, output);
    // The last records may still wait in the output: written out here, a failure (a full disk)
    // leaves the run as a failed write, where CloseFiles would ignore it as a close failure.
    if (output.IsOpen())
        output.Flush();
    CloseFiles(input, output);
    return nResult;
}

int CAutofillOptions::GetConcurrency() const {
    int nConcurrency = m_nConcurrency;
    if (nConcurrency <= 0)
        nConcurrency =
            m_profile.GetProfileInt(kSectionCorvane, kEntryConcurrency, kDefaultConcurrency);
    if (nConcurrency <= 0)
        nConcurrency = kDefaultConcurrency;
    return nConcurrency > kMaxConcurrency ? kMaxConcurrency : nConcurrency;
}

int CAutofillOptions::ProcessFile(CADIFile& input, CADIFile& output) {
    std::u16string strHeader;
    CCallbookSession session(m_profile, m_ui);
    if (session.Login() != 0)
        return -1;
    input.ReadHeader(strHeader);
    output.WriteText(kUpdateLine, true);
    output.WriteText(strHeader, true);
    output.WriteText(u"<eoh>", true);
    // From here the output may hold finished records a little while; it writes them out
    // before every wait for the network or the user, and at the end however the run ends.
    output.SetFlushInterval(kRunFlushInterval);

    CLookupPipeline::SOptions lookupOptions;
    lookupOptions.m_nConcurrency = GetConcurrency();
    lookupOptions.m_bReuse = m_bReuseLookups;
    CLookupPipeline lookups(session, lookupOptions);
    lookups.SetBeforeWait([&output] { output.Flush(); });

    // Records are read ahead so that their calls can be fetched while earlier records are
    // processed; they are processed, asked about and written strictly in order. A read that
    // fails ahead is raised when its record's turn comes.
    struct SAhead {
        CADIFRecord m_record;
        int m_nRead = 0;
        std::exception_ptr m_pError;
    };
    const size_t nWindow =
        lookups.FetchesAhead()
            ? kLookAheadPerLookup * static_cast<size_t>(lookupOptions.m_nConcurrency)
            : 1;
    std::deque<std::unique_ptr<SAhead>> deqAhead;
    std::vector<std::unique_ptr<SAhead>> vecSpare;
    bool bInputEnded = false;
    int64_t nDone = 0;
    for (;;) {
        while (!bInputEnded && deqAhead.size() < nWindow) {
            std::unique_ptr<SAhead> pAhead;
            if (vecSpare.empty()) {
                pAhead = std::make_unique<SAhead>();
            } else {
                pAhead = std::move(vecSpare.back());
                vecSpare.pop_back();
                pAhead->m_record.Clear();
            }
            try {
                pAhead->m_nRead = ReadRecord(input, pAhead->m_record);
            } catch (...) {
                pAhead->m_pError = std::current_exception();
            }
            bInputEnded = pAhead->m_nRead != 0 || pAhead->m_pError;
            if (!pAhead->m_pError && lookups.FetchesAhead()) {
                if (const CADIFField* pCall = pAhead->m_record.FindField(u"call"))
                    lookups.Announce(pCall->m_strValue);
            }
            deqAhead.push_back(std::move(pAhead));
        }
        if (deqAhead.empty())
            break;
        std::unique_ptr<SAhead> pAhead = std::move(deqAhead.front());
        deqAhead.pop_front();
        if (pAhead->m_pError)
            std::rethrow_exception(pAhead->m_pError);
        HandleRecord(pAhead->m_record, output, session, &lookups);
        const int nRead = pAhead->m_nRead;
        vecSpare.push_back(std::move(pAhead));
        if (nRead != 0)
            break;
        m_ui.SetLookupsDone(lookups.GetLookupsDone());
        m_ui.SetProgress(++nDone, m_nRecordTotal);
        if (m_ui.IsStopRequested())
            throw CRunAbort{};
    }
    m_ui.SetLookupsDone(lookups.GetLookupsDone());
    m_ui.SetProgress(nDone, m_nRecordTotal);
    // A stop that left text with a tag unread would silently drop the rest of the log.
    uint64_t nOffset = 0;
    uint64_t nLine = 0;
    if (input.FindUnreadTag(nOffset, nLine)) {
        m_ui.SetMessageLine(u"Reading stopped at byte " + IntToText(static_cast<int64_t>(nOffset)) +
                            u" (line " + IntToText(static_cast<int64_t>(nLine)) +
                            u"): the text there cannot be read as an ADIF field. The records "
                            u"after it were not copied.");
        return -1;
    }
    return 0;
}

int ReadRecord(CADIFile& input, CADIFRecord& record) {
    bool bEndOfRecord = false;
    while (!bEndOfRecord) {
        if (input.ReadFieldInto(record, bEndOfRecord) != 0)
            return -1;
    }
    return 0;
}

void CAutofillOptions::HandleRecord(CADIFRecord& record, CADIFile& output,
                                    CCallbookSession& session, CLookupPipeline* pLookups) {
    if (record.GetCount() == 0)
        return;
    m_ui.SetStatusLine(record.GetSummary());
    std::u16string strType;
    std::u16string strCall;
    if (record.GetField(u"call", strType, strCall) == 0) {
        int nResult = -1;
        if (pLookups) {
            std::unique_ptr<CLookupData> pData;
            nResult = pLookups->Lookup(strCall, pData);
            if (nResult == 0)
                session.SetLookupData(std::move(pData));
        } else {
            nResult = session.Lookup(strCall);
        }
        if (nResult == 0) {
            CFlushBeforeAsking ui(m_ui, output);
            FillRecord(*session.GetLookupData(), record, *this, ui);
        }
    }
    record.WriteTo(output);
}

int CAutofillOptions::ProcessRecord(CADIFile& input, CADIFile& output, CCallbookSession& session) {
    CADIFRecord record;
    const int nResult = ReadRecord(input, record);
    HandleRecord(record, output, session, nullptr);
    return nResult;
}

int OpenFiles(const std::string& strInputPath, const std::string& strOutputPath, CADIFile& input,
              CADIFile& output, IRunUi& ui) {
    if (!input.Open(strInputPath, CADIFile::EMode::kRead))
        return -1;
    struct stat st {};
    if (::stat(strOutputPath.c_str(), &st) == 0) {
        const std::u16string strMessage = u"The output file " + GetDisplayName(strOutputPath) +
                                          u" already exists.\r\n\r\nOK to overwrite?";
        if (!ui.AskOverwrite(strMessage)) {
            input.Close();
            return -2;
        }
    }
    if (NamesInputFile(input, strOutputPath)) {
        ui.SetMessageLine(u"The output file is the input file; choose another output file.");
        input.Close();
        return -2;
    }
    if (!output.Open(strOutputPath, CADIFile::EMode::kCreateWrite)) {
        input.Close();
        return -2;
    }
    return 0;
}

int CloseFiles(CADIFile& input, CADIFile& output) {
    try {
        input.Close();
        output.Close();
    } catch (const CFileException&) {
        // Close failures are ignored; Run has written every record out before.
    }
    return 0;
}

}  // namespace corvane
