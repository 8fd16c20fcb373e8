#include "run/run_files.h"

#include <cerrno>
#include <cstring>

#include "adif/file_exception.h"
#include "adif/text.h"
#include "corvane_version.h"
#include "platform/file.h"

namespace corvane {

namespace {

// Whether the output path names the file the input is open on (through links, hard links
// included): creating the output would empty the user's log.
bool NamesInputFile(const CADIFile& input, const std::string& u8OutputPath) {
    platform::SFileInfo inputInfo;
    platform::SFileInfo outputInfo;
    if (platform::GetFileInfo(input.GetDescriptor(), inputInfo) != 0)
        return false;
    if (platform::GetPathInfo(u8OutputPath, outputInfo) != 0)
        return false;
    return platform::IsSameFile(inputInfo, outputInfo);
}

// The system's text for an error number, as the user reads it.
std::u16string GetErrnoText(int nErrno) {
    return FromUtf8(std::strerror(nErrno));
}

}  // namespace

std::u16string GetDisplayName(const std::string& u8Path) {
    const std::u16string strWide = FromUtf8(u8Path);
    const size_t nSlash = strWide.find_last_of(u"/\\");
    return nSlash == std::u16string::npos ? strWide : strWide.substr(nSlash + 1);
}

int CheckOutputPath(const std::string& u8OutputPath, IRunUi& ui) {
    platform::SFileInfo info;
    if (u8OutputPath.empty() || platform::GetPathInfo(u8OutputPath, info) != 0)
        return 0;
    const int nError = CADIFile::GetNotRegularError(info.m_eKind);
    if (nError == 0)
        return 0;
    ui.SetMessageLine(nError == EISDIR ? u"The output file cannot be written: it is a folder."
                                       : u"The output file cannot be written: it is not a "
                                         u"regular file (a device or a pipe).");
    return -1;
}

bool OutputPathExists(const std::string& u8Path) {
    // A link counts even when dangling: writing through it creates or replaces a file.
    return !u8Path.empty() && platform::PathExists(u8Path);
}

std::u16string GetFileExistsQuestion(const char* pszWhat, const std::string& u8Path) {
    return u"The " + FromUtf8(pszWhat) + u" " + GetDisplayName(u8Path) +
           u" already exists.\r\n\r\nOK to overwrite?";
}

int OpenInput(const std::string& u8InputPath, CADIFile& input, IRunUi& ui) {
    if (u8InputPath.empty()) {
        ui.SetMessageLine(u"Choose an input file.");
        return -1;
    }
    if (!input.Open(u8InputPath, CADIFile::EMode::kRead)) {
        ui.SetMessageLine(u"The input file cannot be read: " + GetErrnoText(errno) + u".");
        return -1;
    }
    return 0;
}

int OpenFiles(const std::string& u8InputPath, const std::string& u8OutputPath, CADIFile& input,
              CADIFile& output, COutputTarget& target, IRunUi& ui) {
    if (OpenInput(u8InputPath, input, ui) != 0)
        return -1;
    // Refused before the "File Exists" question: the user is never asked to overwrite the log.
    if (u8OutputPath.empty()) {
        ui.SetMessageLine(u"Choose an output file.");
        input.Close();
        return -2;
    }
    if (CheckOutputPath(u8OutputPath, ui) != 0) {
        input.Close();
        return -2;
    }
    if (NamesInputFile(input, u8OutputPath)) {
        ui.SetMessageLine(u"The output file is the input file; choose another output file.");
        input.Close();
        return -2;
    }
    if (OutputPathExists(u8OutputPath)) {
        if (!ui.AskOverwrite(GetFileExistsQuestion("output file", u8OutputPath))) {
            input.Close();
            return -2;
        }
    }
    if (!target.Open(u8OutputPath, output)) {
        ui.SetMessageLine(u"The output file cannot be written: " + GetErrnoText(errno) + u".");
        input.Close();
        return -2;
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

bool CopyHeader(CADIFile& input, CADIFile& output) {
    std::u16string strHeader;
    const bool bHeader = input.ReadHeader(strHeader) == 0;
    if (input.HasByteOrderMark())
        output.WriteByteOrderMark();  // the output keeps the input's mark, at its start
    output.WriteText(kUpdateLineUtf16, true);
    output.WriteText(strHeader, true);
    output.WriteText(u"<eoh>", true);
    return bHeader;
}

int CloseFiles(CADIFile& input, CADIFile& output) {
    try {
        input.Close();
        output.Close();
    } catch (const CFileException&) {
        // Close failures are ignored; the run has written every record out before.
    }
    return 0;
}

}  // namespace corvane
