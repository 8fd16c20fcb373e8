#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "run/partial_output.h"
#include "run/run_ui.h"

namespace corvane {

// A file a side file must never be written over: the input or output log, or a plan being read
// or written in the same run.
struct SGuardedPath {
    const char* m_pszRole = "";  // as the refusal names it: "input log", "output log", "plan"
    std::string m_u8Path;        // empty: none in this run
};

// Whether u8Path reaches one of the guarded files: the same file after links (device and inode,
// so hard links count), or, where either file does not exist yet, the same absolute path after
// links (a dangling link counts as the path it names). 0 when it reaches none; -1 with the
// reason, e.g. "The report file is the same file as the input log: PATH", pszWhat naming the
// side file ("report file").
int CheckSidePath(const std::string& u8Path, const char* pszWhat,
                  const std::vector<SGuardedPath>& vecGuarded, std::string& u8Reason);

// A side file (a plan, a change report) written whole or not at all. Open creates a temporary
// file beside the file the path reaches (links followed, the link kept), mode 0600 because the
// file holds names, addresses and e-mail addresses; Commit moves it into place. SIGTERM, SIGHUP
// and SIGINT remove the temporary file before they end the program, as the output's own
// (CPartialOutputGuard). An existing path that is no regular file (a device, a pipe) is
// written directly.
class CSideFile {
public:
    CSideFile() = default;
    // Removes the temporary file unless Commit moved it into place.
    ~CSideFile();
    CSideFile(const CSideFile&) = delete;
    CSideFile& operator=(const CSideFile&) = delete;

    // 0, or -1 with errno: the folder is missing or not writable, the path names a folder, a
    // link loop, or an existing file the user may not write.
    int Open(const std::string& u8Path);
    // Appends the text; after the first failure nothing more is written and Commit fails with
    // its errno.
    void Write(std::string_view text);
    // Writes the file out and moves it into place: 0, or -1 with errno (the temporary file is
    // then removed and the path stays as it was).
    int Commit();

private:
    void Discard();

    int m_nFd = -1;
    int m_nErrno = 0;
    std::string m_u8FinalPath;
    std::string m_u8TempPath;
    std::unique_ptr<CPartialOutputGuard> m_pGuard;  // while the temporary file exists
};

// Readies a side file before a run: refused when it reaches a guarded file, "File Exists" asked
// when something stands at the path, then opened. 0, or -1 with the reason on the message line
// and the status "Autofill failed." (the run is then not started).
int PrepareSideFile(CSideFile& file, const std::string& u8Path, const char* pszWhat,
                    const std::vector<SGuardedPath>& vecGuarded, IRunUi& ui);

}  // namespace corvane
