#include "run/autofill_options.h"

#include <sys/stat.h>

#include "adif/adif_record.h"
#include "adif/file_exception.h"
#include "adif/text.h"
#include "callbook/callbook_session.h"
#include "fill/fill_record.h"
#include "run/record_count.h"

namespace corvane {

namespace {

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
    CloseFiles(input, output);
    return nResult;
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
    int64_t nDone = 0;
    while (ProcessRecord(input, output, session) == 0) {
        m_ui.SetProgress(++nDone, m_nRecordTotal);
        if (m_ui.IsStopRequested())
            throw CRunAbort{};
    }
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

int CAutofillOptions::ProcessRecord(CADIFile& input, CADIFile& output, CCallbookSession& session) {
    CADIFRecord record;
    const int nResult = ReadRecord(input, record);
    if (record.GetCount() == 0)
        return nResult;
    m_ui.SetStatusLine(record.GetSummary());
    std::u16string strType;
    std::u16string strCall;
    if (record.GetField(u"call", strType, strCall) == 0 && session.Lookup(strCall) == 0)
        FillRecord(*session.GetLookupData(), record, *this, m_ui);
    record.WriteTo(output);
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
        // Close failures are ignored; every record was written out at its end-of-record tag.
    }
    return 0;
}

}  // namespace corvane
