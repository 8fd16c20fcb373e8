/*
 * Moves and links files, and makes new ones that get their final name late. An unnamed file is
 * opened in a folder, written through its descriptor and then linked to a path by way of its /proc
 * entry; CreateTempFile gives a named file instead.
 */
#include "platform/placement.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace corvane::platform {

int MoveReplacing(const std::string& u8From, const std::string& u8To) {
    return ::rename(u8From.c_str(), u8To.c_str());
}

int MoveWithoutReplacing(const std::string& u8From, const std::string& u8To) {
    if (::renameat2(AT_FDCWD, u8From.c_str(), AT_FDCWD, u8To.c_str(), RENAME_NOREPLACE) == 0)
        return 0;
    // Where the file system has no such rename: a new link and the old one removed.
    if (errno != EINVAL && errno != ENOSYS)
        return -1;
    // link fails with EEXIST when the name is taken, so this way replaces nothing either.
    if (::link(u8From.c_str(), u8To.c_str()) != 0)
        return -1;
    ::unlink(u8From.c_str());
    return 0;
}

int LinkFile(const std::string& u8Existing, const std::string& u8New) {
    return ::link(u8Existing.c_str(), u8New.c_str());
}

void KeepModeAndOwner(int nFd, const SFileInfo& replaced) {
    // The owner goes first, because a change of owner may clear the set-ID bits that the mode then
    // puts back.
    [[maybe_unused]] const int nOwned =
        ::fchown(nFd, static_cast<uid_t>(replaced.m_nOwner), static_cast<gid_t>(replaced.m_nGroup));
    ::fchmod(nFd, static_cast<mode_t>(replaced.m_nMode & 07777));
}

int OpenUnnamedFile(const std::string& u8Folder) {
#ifdef O_TMPFILE
    return ::open(u8Folder.empty() ? "." : u8Folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC,
                  0666);
#else
    (void)u8Folder;
    errno = EOPNOTSUPP;
    return -1;
#endif
}

std::string GetUnnamedFilePath(int nFd) {
    return "/proc/self/fd/" + std::to_string(nFd);
}

int NameUnnamedFile(int nFd, const std::string& u8Path) {
    return ::linkat(AT_FDCWD, GetUnnamedFilePath(nFd).c_str(), AT_FDCWD, u8Path.c_str(),
                    AT_SYMLINK_FOLLOW);
}

int CreateTempFile(std::string& u8Template) {
    // The generated name is written into the caller's string, which afterwards holds the real
    // path.
    const int nFd = ::mkostemp(u8Template.data(), O_CLOEXEC);
    if (nFd >= 0)
        ::fchmod(nFd, 0600);  // exactly that, whatever the umask
    return nFd;
}

}  // namespace corvane::platform
