#pragma once

#include <string>

#include "adif/adif_file.h"
#include "adif/adif_record.h"
#include "run/output_target.h"
#include "run/run_ui.h"

namespace corvane {

// Whether something, a dangling symbolic link included, stands at the output path: the run
// then asks "File Exists", and the window shows its warning.
bool OutputPathExists(const std::string& u8Path);
// The "File Exists" question for a file about to be written, pszWhat naming it ("output file"):
// "The output file NAME already exists. OK to overwrite?", with the path's last part as NAME.
std::u16string GetFileExistsQuestion(const char* pszWhat, const std::string& u8Path);
// The part of the path after its last "/" or backslash, as messages name a file.
std::u16string GetDisplayName(const std::string& u8Path);
// 0 when nothing stands at the output path or a regular file does (through links); -1, the
// message line saying why, when it is a folder, a device or a pipe: no log is written there,
// and opening a pipe would wait for a reader for good. Nothing is opened or read.
int CheckOutputPath(const std::string& u8OutputPath, IRunUi& ui);
// 0 the input is open; -1 the path is empty or the input cannot be opened (the message line
// says which).
int OpenInput(const std::string& u8InputPath, CADIFile& input, IRunUi& ui);
// 0 both open, the output through the target (see COutputTarget); -1 the input cannot be
// opened; -2 the output path names the input file (through any link), the overwrite was
// refused, or the output cannot be opened.
int OpenFiles(const std::string& u8InputPath, const std::string& u8OutputPath, CADIFile& input,
              CADIFile& output, COutputTarget& target, IRunUi& ui);
// Reads fields into the record until one named "eor" (not stored) or until the input gives no
// further field. 0 when the record ended with its end-of-record tag; -1 when the input ended.
int ReadRecord(CADIFile& input, CADIFRecord& record);

// Reads the input's header and writes the output's: the input's byte-order mark (when it has
// one), the update line, the header text and "<eoh>". Whether the input has a header ending in
// "<eoh>" or starts with a tag (false: the records are read from its start).
bool CopyHeader(CADIFile& input, CADIFile& output);

// Closes both files, ignoring close failures. Always 0.
int CloseFiles(CADIFile& input, CADIFile& output);

}  // namespace corvane
