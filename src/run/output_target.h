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
// existing output that is no regular file (a folder, a device, a pipe) is refused.
class COutputTarget {
public:
    // What Finish does with the run's file.
    enum class EFinish {
        kDrop,   // removed: the output path stays as it was
        kPlace,  // takes the output's name, replacing what stood there
        // A run that did not complete: its whole records take the output's name when nothing
        // stood there, else a free name of their own beside it (GetPartialPath), which
        // replaces nothing; without a whole record, dropped.
        kKeepBeside,
    };

    COutputTarget();
    // Removes the temporary file unless Finish moved it into place.
    ~COutputTarget();
    COutputTarget(const COutputTarget&) = delete;
    COutputTarget& operator=(const COutputTarget&) = delete;

    // Opens the file the run writes for the output path: true, or false with errno set (the
    // folder does not exist or is not writable, the path names a folder or a link loop).
    bool Open(const std::string& u8OutputPath, CADIFile& output);
    // Writes out what the output holds and closes it (write and close failures ignored: a
    // file kept after a failed write is cut back to its last whole record), then does what
    // eFinish says. 0, or -1 with errno when the file could not be given its name (it is then
    // removed too).
    int Finish(CADIFile& output, EFinish eFinish);

    // Whether a file stood at the final path when the output was opened.
    bool ReplacesFile() const { return m_bReplacesFile; }
    // The named temporary file's path; empty when the output has no name yet, is written
    // directly, or after Finish.
    const std::string& GetTempPath() const { return m_u8TempPath; }
    // After Finish: where kKeepBeside put the records when a file stood at the output path;
    // empty when they took the output's name or nothing was kept.
    const std::string& GetPartialPath() const { return m_u8PartialPath; }
    // After Finish: the whole records the kept file holds.
    int64_t GetRecordsKept() const { return m_nRecordsKept; }

    // Tests only: files without a name are refused from now on, as a file system without them
    // refuses them, so the named temporary file is used.
    static void RefuseUnnamedFiles(bool bRefuse);

private:
    // Opens the output as a file without a name in the final path's folder: false (errno set)
    // when that cannot be done here.
    bool OpenUnnamed(CADIFile& output);
    // Gives the file without a name its final name: 0, or -1 with errno.
    int LinkUnnamed();
    // Gives the run's file the first free partial name beside the output (never replacing a
    // file) and notes it: 0, or -1 with errno.
    int KeepBeside();

    std::string m_u8FinalPath;
    std::string m_u8TempPath;
    std::string m_u8PartialPath;
    int64_t m_nRecordsKept = 0;
    int m_nUnnamed = -1;  // the file without a name, until Finish
    std::unique_ptr<CPartialOutputGuard> m_pGuard;
    bool m_bReplacesFile = false;
};

// The n-th name (from 1) for an unfinished run's records beside the output: "log.partial.adi",
// then "log.partial-2.adi" and so on ("log.partial" for a name without an extension).
std::string GetPartialName(const std::string& u8OutputPath, int n);

// The path a write to u8Path reaches: the path itself unless it is a symbolic link, else the
// file the links lead to (for a dangling link, the path its last link names).
std::string ResolveOutputPath(const std::string& u8Path);

}  // namespace corvane
