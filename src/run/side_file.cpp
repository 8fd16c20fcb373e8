/*
 * Keeps a side file from landing on a file the run is using, and writes it so that the target
 * changes only when the content is complete. PrepareSideFile runs the path check, the overwrite
 * question and Open in that order and stops at the first refusal. After that Write collects text
 * in a temporary file and remembers the first error, and Commit flushes, closes and moves it.
 * Reopening, committing and destruction share Discard as their cleanup.
 */
#include "run/side_file.h"

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "adif/text.h"
#include "platform/file.h"
#include "platform/paths.h"
#include "platform/placement.h"
#include "run/autofill.h"
#include "run/output_target.h"
#include "run/run_files.h"

namespace corvane {

namespace {

// What a path reaches: the file (device and inode) when one exists, and the absolute,
// normalised path a write reaches, for files not made yet.
struct SFileIdentity {
    // m_info has a meaning only when this is true.
    bool m_bExists = false;
    platform::SFileInfo m_info;
    std::string m_u8Normal;
};

SFileIdentity Identify(const std::string& u8Path) {
    SFileIdentity identity;
    identity.m_bExists = platform::GetPathInfo(u8Path, identity.m_info) == 0;
    std::error_code error;
    const std::filesystem::path path =
        std::filesystem::absolute(platform::Utf8ToPath(ResolveOutputPath(u8Path)), error);
    // Resolves links in the part of the path that exists and appends the rest, so a file not made
    // yet still gets a comparable path. On an error the absolute path is used instead.
    const std::filesystem::path normal = std::filesystem::weakly_canonical(path, error);
    identity.m_u8Normal = platform::PathToUtf8((error ? path : normal).lexically_normal());
    return identity;
}

bool IsSameFile(const SFileIdentity& a, const SFileIdentity& b) {
    // Two hard links have different paths but one inode, so paths are compared only when a file is
    // missing.
    if (a.m_bExists && b.m_bExists)
        return platform::IsSameFile(a.m_info, b.m_info);
    // Two paths that could not be worked out are both empty and must not count as equal.
    return !a.m_u8Normal.empty() && a.m_u8Normal == b.m_u8Normal;
}

}  // namespace

int CheckSidePath(const std::string& u8Path, const char* pszWhat,
                  const std::vector<SGuardedPath>& vecGuarded, std::string& u8Reason) {
    const SFileIdentity side = Identify(u8Path);
    for (const SGuardedPath& guarded : vecGuarded) {
        if (guarded.m_u8Path.empty() || !IsSameFile(side, Identify(guarded.m_u8Path)))
            continue;
        u8Reason = "The " + std::string(pszWhat) + " is the same file as the " + guarded.m_pszRole +
                   ": " + u8Path;
        return -1;
    }
    return 0;
}

CSideFile::~CSideFile() {
    Discard();
}

// The guard goes after the removal, so a signal before that still finds it in place. Once Commit
// has moved the file, m_u8TempPath is empty and nothing is removed.
void CSideFile::Discard() {
    if (m_nFd >= 0)
        platform::CloseFile(m_nFd);
    m_nFd = -1;
    if (!m_u8TempPath.empty())
        platform::RemoveFile(m_u8TempPath);
    m_u8TempPath.clear();
    m_pGuard.reset();
    m_nErrno = 0;
}

int CSideFile::Open(const std::string& u8Path) {
    // Opening again drops a file that was not committed.
    Discard();
    m_u8FinalPath = ResolveOutputPath(u8Path);
    platform::SFileInfo info;
    if (platform::GetLinkInfo(m_u8FinalPath, info) == 0 &&
        info.m_eKind == platform::EFileKind::kLink) {
        errno = ELOOP;  // still a link after following as many as the kernel would
        return -1;
    }
    const bool bExists = platform::GetPathInfo(m_u8FinalPath, info) == 0;
    if (bExists && info.m_eKind != platform::EFileKind::kRegular) {
        // m_u8TempPath stays empty here, which makes Commit skip the flush and the move.
        m_nFd = platform::OpenFile(m_u8FinalPath, platform::kOpenWrite);
        return m_nFd < 0 ? -1 : 0;
    }
    // A file the user may not write stays refused, as writing over it would be.
    if (bExists && !platform::MayWrite(m_u8FinalPath))
        return -1;
    // A path that ends in '/' has no file name to build the temporary name from.
    if (m_u8FinalPath.empty() || m_u8FinalPath.back() == '/') {
        errno = m_u8FinalPath.empty() ? ENOENT : EISDIR;
        return -1;
    }
    const std::filesystem::path final = platform::Utf8ToPath(m_u8FinalPath);
    // "plan.txt" gives ".plan.txt.corvane-partial-XXXXXX". Staying in the target's folder keeps
    // the final move within one file system.
    std::string u8Temp = platform::PathToUtf8(
        final.parent_path() / platform::Utf8ToPath("." + platform::PathToUtf8(final.filename()) +
                                                   ".corvane-partial-XXXXXX"));
    const int nFd = platform::CreateTempFile(u8Temp);
    if (nFd < 0)
        return -1;
    // The members are set only after the file was created, so Discard never removes a path this
    // object did not make.
    m_nFd = nFd;
    m_u8TempPath = u8Temp;
    m_pGuard = std::make_unique<CPartialOutputGuard>(u8Temp);
    return 0;
}

void CSideFile::Write(std::string_view text) {
    while (m_nErrno == 0 && !text.empty()) {
        // A write may take part of the text: with 4 of 10 bytes written, the loop goes on with the
        // other 6.
        const int64_t n = m_nFd < 0 ? -1 : platform::WriteTo(m_nFd, text.data(), text.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            m_nErrno = m_nFd < 0 ? EBADF : errno;
        else
            text.remove_prefix(static_cast<size_t>(n));
    }
}

int CSideFile::Commit() {
    // Starts from the error Write remembered. The flush and the move run only while there is none,
    // so the first error is the one reported.
    int nErrno = m_nFd < 0 ? EBADF : m_nErrno;
    // What the file holds must be on the disk before it replaces anything (file systems
    // without the call answer EINVAL).
    if (nErrno == 0 && !m_u8TempPath.empty() && platform::FlushToDisk(m_nFd) != 0 &&
        errno != EINVAL)
        nErrno = errno;
    // The descriptor is closed even after an error. Closing can itself report a failed write,
    // which must stop the move.
    if (m_nFd >= 0 && platform::CloseFile(m_nFd) != 0 && nErrno == 0)
        nErrno = errno;
    m_nFd = -1;
    if (nErrno == 0 && !m_u8TempPath.empty() &&
        platform::MoveReplacing(m_u8TempPath, m_u8FinalPath) != 0)
        nErrno = errno;
    // Cleared after the move so that Discard has nothing to remove; after a failure it stays set
    // and Discard deletes the temporary file.
    if (nErrno == 0)
        m_u8TempPath.clear();
    Discard();
    // Set last, because the calls in Discard may change errno.
    errno = nErrno;
    return nErrno == 0 ? 0 : -1;
}

int PrepareSideFile(CSideFile& file, const std::string& u8Path, const char* pszWhat,
                    const std::vector<SGuardedPath>& vecGuarded, IRunUi& ui) {
    std::string u8Reason;
    // Checked before the question, so the user is never asked to overwrite a guarded file.
    if (CheckSidePath(u8Path, pszWhat, vecGuarded, u8Reason) != 0) {
        ui.SetMessageLine(FromUtf8(u8Reason));
    } else if (OutputPathExists(u8Path) &&
               !ui.AskOverwrite(GetFileExistsQuestion(pszWhat, u8Path))) {
        // Cancel keeps the file; the question said which.
    } else if (file.Open(u8Path) != 0) {
        ui.SetMessageLine(FromUtf8(std::string("The ") + pszWhat +
                                   " cannot be written: " + std::strerror(errno) + "."));
    } else {
        return 0;
    }
    // Reached by all three refusals. After Cancel the status changes but no message is set.
    ui.SetStatusLine(kStatusFailed);
    return -1;
}

}  // namespace corvane
