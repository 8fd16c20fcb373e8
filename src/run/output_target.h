#pragma once

#include <memory>
#include <string>

#include "adif/adif_file.h"

namespace corvane {

class CPartialOutputGuard;

// Where a run writes its output. The run writes to a file without a name in the output's
// folder (O_TMPFILE), which Finish links in under a temporary name and renames over the final
// one, or drops: a run that ends without records never touches an existing file, and a run that
// is killed, however, leaves nothing (the system frees a file without a name). Where the file
// system refuses files without a name, the run writes a named temporary file beside the final
// one (".<name>.corvane-partial-XXXXXX"), which SIGTERM, SIGHUP and SIGINT remove before they end
// the program (CPartialOutputGuard); only SIGKILL or a crash then leaves it. The output is
// created with mode 0666 less the umask; a replaced file's mode and (where allowed) owner are
// kept. An output that is a symbolic link is written to the file it names (the link stays); an
// existing output that is no regular file (a device, a pipe) is written directly.
class COutputTarget {
public:
    COutputTarget();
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
    // The named temporary file's path; empty when the output has no name yet, is written
    // directly, or after Finish.
    const std::string& GetTempPath() const { return m_u8TempPath; }

    // Tests only: files without a name are refused from now on, as a file system without them
    // refuses them, so the named temporary file is used.
    static void RefuseUnnamedFiles(bool bRefuse);

private:
    // Opens the output as a file without a name in the final path's folder: false (errno set)
    // when that cannot be done here.
    bool OpenUnnamed(CADIFile& output);
    // Gives the file without a name its final name: 0, or -1 with errno.
    int LinkUnnamed();

    std::string m_u8FinalPath;
    std::string m_u8TempPath;
    int m_nUnnamed = -1;  // the file without a name, until Finish
    std::unique_ptr<CPartialOutputGuard> m_pGuard;
    bool m_bReplacesFile = false;
};

// The path a write to u8Path reaches: the path itself unless it is a symbolic link, else the
// file the links lead to (for a dangling link, the path its last link names).
std::string ResolveOutputPath(const std::string& u8Path);

}  // namespace corvane
