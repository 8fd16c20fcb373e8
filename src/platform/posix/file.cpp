/*
 * Maps the file calls onto POSIX descriptors, mostly one system call each, whose -1 and errno pass
 * straight to the caller. Nothing is retried here, so short counts and EINTR are the caller's to
 * handle. ToOpenFlags translates the open flags, and FillInfo turns a struct stat into SFileInfo
 * for the three information calls, which differ in how they reach the file and leave the info
 * untouched on failure.
 */
#include "platform/file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace corvane::platform {

// With a 32-bit off_t the casts below would cut offsets past 2 GiB.
static_assert(sizeof(off_t) == 8, "build with 64-bit file offsets");

namespace {

int ToOpenFlags(unsigned nFlags) {
    // Close-on-exec is set by open itself, so a program started from another thread cannot inherit
    // the descriptor in between.
    int nOpen = O_CLOEXEC;
    // The low two bits hold one access value, not flags to combine: kOpenWrite | kOpenCreate is 5,
    // which gives 1 here and O_CREAT below.
    switch (nFlags & 3u) {
        case kOpenWrite:
            nOpen |= O_WRONLY;
            break;
        case kOpenReadWrite:
            nOpen |= O_RDWR;
            break;
        default:
            nOpen |= O_RDONLY;
            break;
    }
    if (nFlags & kOpenCreate)
        nOpen |= O_CREAT;
    if (nFlags & kOpenExclusive)
        nOpen |= O_EXCL;
    if (nFlags & kOpenTruncate)
        nOpen |= O_TRUNC;
    if (nFlags & kOpenNoFollow)
        nOpen |= O_NOFOLLOW;
    // O_NONBLOCK stays on the descriptor after opening, so a later read of an empty pipe can fail
    // with EAGAIN.
    if (nFlags & kOpenNoWait)
        nOpen |= O_NONBLOCK;
    return nOpen;
}

void FillInfo(const struct stat& st, SFileInfo& info) {
    if (S_ISREG(st.st_mode))
        info.m_eKind = EFileKind::kRegular;
    else if (S_ISDIR(st.st_mode))
        info.m_eKind = EFileKind::kFolder;
    else if (S_ISLNK(st.st_mode))
        info.m_eKind = EFileKind::kLink;
    else
        info.m_eKind = EFileKind::kOther;
    info.m_nSize = static_cast<uint64_t>(st.st_size);
    info.m_nDevice = static_cast<uint64_t>(st.st_dev);
    info.m_nInode = static_cast<uint64_t>(st.st_ino);
    info.m_nLinks = static_cast<uint64_t>(st.st_nlink);
    // The mask drops the file type and keeps the set-id and sticky bits: 0100644 becomes 0644.
    info.m_nMode = static_cast<unsigned>(st.st_mode & 07777);
    info.m_nOwner = static_cast<uint32_t>(st.st_uid);
    info.m_nGroup = static_cast<uint32_t>(st.st_gid);
}

}  // namespace

int OpenFile(const std::string& u8Path, unsigned nFlags, unsigned nMode) {
    return ::open(u8Path.c_str(), ToOpenFlags(nFlags), static_cast<mode_t>(nMode));
}

int CloseFile(int nFd) {
    return ::close(nFd);
}

int64_t ReadFrom(int nFd, void* pDest, size_t nBytes) {
    return ::read(nFd, pDest, nBytes);
}

int64_t ReadAt(int nFd, void* pDest, size_t nBytes, uint64_t nOffset) {
    return ::pread(nFd, pDest, nBytes, static_cast<off_t>(nOffset));
}

int64_t WriteTo(int nFd, const void* pSource, size_t nBytes) {
    return ::write(nFd, pSource, nBytes);
}

int FlushToDisk(int nFd) {
    return ::fsync(nFd);
}

int ResizeFile(int nFd, uint64_t nSize) {
    return ::ftruncate(nFd, static_cast<off_t>(nSize));
}

int ResizeFile(const std::string& u8Path, uint64_t nSize) {
    return ::truncate(u8Path.c_str(), static_cast<off_t>(nSize));
}

int GetFileInfo(int nFd, SFileInfo& info) {
    struct stat st {};
    if (::fstat(nFd, &st) != 0)
        return -1;
    FillInfo(st, info);
    return 0;
}

int GetPathInfo(const std::string& u8Path, SFileInfo& info) {
    struct stat st {};
    if (::stat(u8Path.c_str(), &st) != 0)
        return -1;
    FillInfo(st, info);
    return 0;
}

int GetLinkInfo(const std::string& u8Path, SFileInfo& info) {
    struct stat st {};
    if (::lstat(u8Path.c_str(), &st) != 0)
        return -1;
    FillInfo(st, info);
    return 0;
}

bool PathExists(const std::string& u8Path) {
    struct stat st {};
    // Any failure counts as absent, including a parent folder that may not be searched.
    return ::lstat(u8Path.c_str(), &st) == 0;
}

bool MayWrite(const std::string& u8Path) {
    // access checks the real user id, not the effective one, which differ in a set-user-ID
    // program.
    return ::access(u8Path.c_str(), W_OK) == 0;
}

int RemoveFile(const std::string& u8Path) {
    return ::unlink(u8Path.c_str());
}

}  // namespace corvane::platform
