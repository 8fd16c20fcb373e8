#include "run/run_files.h"

#include <sys/stat.h>

#include "adif/file_exception.h"
#include "adif/text.h"

namespace corvane {

namespace {

// The part of the path after its last backslash; the whole path when it has none.
std::u16string GetDisplayName(const std::string& u8Path) {
    const std::u16string strWide = FromUtf8(u8Path);
    const size_t nSlash = strWide.rfind(u'\\');
    return nSlash == std::u16string::npos ? strWide : strWide.substr(nSlash + 1);
}

// Whether the output path names the file the input is open on (through links, hard links
// included): creating the output would empty the user's log.
bool NamesInputFile(const CADIFile& input, const std::string& u8OutputPath) {
    struct stat stInput {};
    struct stat stOutput {};
    if (::fstat(input.GetDescriptor(), &stInput) != 0)
        return false;
    if (::stat(u8OutputPath.c_str(), &stOutput) != 0)
        return false;
    return stInput.st_dev == stOutput.st_dev && stInput.st_ino == stOutput.st_ino;
}

}  // namespace

int OpenFiles(const std::string& u8InputPath, const std::string& u8OutputPath, CADIFile& input,
              CADIFile& output, IRunUi& ui) {
    if (!input.Open(u8InputPath, CADIFile::EMode::kRead))
        return -1;
    struct stat st {};
    if (::stat(u8OutputPath.c_str(), &st) == 0) {
        const std::u16string strMessage = u"The output file " + GetDisplayName(u8OutputPath) +
                                          u" already exists.\r\n\r\nOK to overwrite?";
        if (!ui.AskOverwrite(strMessage)) {
            input.Close();
            return -2;
        }
    }
    if (NamesInputFile(input, u8OutputPath)) {
        ui.SetMessageLine(u"The output file is the input file; choose another output file.");
        input.Close();
        return -2;
    }
    if (!output.Open(u8OutputPath, CADIFile::EMode::kCreateWrite)) {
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
