#pragma once

#include <string>

#include "adif/adif_file.h"

namespace corvane {

// Where a run writes its output. The run writes to a temporary file beside the final one
// (".<name>.corvane-partial-XXXXXX"), which Finish moves into place or removes, so a run that
// ends without records never touches an existing file and a crash leaves only that file.
// An output that is a symbolic link is written to the file it names (the link stays); an
// existing output that is no regular file (a device, a pipe) is written directly.
class COutputTarget {
public:
    COutputTarget() = default;
    // Removes the temporary file unless Finish moved it into place.
    ~COutputTarget();
    COutputTarget(const COutputTarget&) = delete;
    COutputTarget& operator=(const COutputTarget&) = delete;

    // Opens the file the run writes for the output path: true, or false with errno set (the
    // folder does not exist or is not writable, the path names a folder or a link loop).
    bool Open(const std::string& u8OutputPath, CADIFile& output);
    // Closes the output (close failures ignored, every record was written out before), then
    // moves the temporary file into place when bKeep, else removes it. 0, or -1 with errno
    // when the move failed (the temporary file is then removed too).
    int Finish(CADIFile& output, bool bKeep);

    // Whether a file stood at the final path when the output was opened.
    bool ReplacesFile() const { return m_bReplacesFile; }
    // The temporary file's path; empty when the output is written directly or after Finish.
    const std::string& GetTempPath() const { return m_u8TempPath; }

private:
    std::string m_u8FinalPath;
    std::string m_u8TempPath;
    bool m_bReplacesFile = false;
};

// The path a write to u8Path reaches: the path itself unless it is a symbolic link, else the
// file the links lead to (for a dangling link, the path its last link names).
std::string ResolveOutputPath(const std::string& u8Path);

}  // namespace corvane
