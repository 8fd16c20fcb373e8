#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace corvane::platform {

// Files are reached through the C runtime's integer descriptors on both systems. Every file is
// opened in binary mode (no line-end translation) and is not handed to programs this one starts.
// Offsets and sizes are 64-bit everywhere, also where the system's own offset type is 32-bit.
// On failure the calls return -1 and leave the reason in errno (on Windows the errno nearest to
// the system's code), so that callers say it with std::strerror as before.
using FileOffset = int64_t;
static_assert(sizeof(FileOffset) == 8, "file offsets must reach past 2 GiB");

// How OpenFile opens: one access flag, any of the others.
enum EOpenFlags : unsigned {
    kOpenRead = 0,
    kOpenWrite = 1,
    kOpenReadWrite = 2,
    kOpenCreate = 4,     // a missing file is created, with the permissions given
    kOpenExclusive = 8,  // with kOpenCreate: EEXIST when the name is taken (a link included)
    kOpenTruncate = 16,  // an existing file is emptied
    kOpenNoFollow = 32,  // a symbolic link as the last part of the path is refused (ELOOP)
    kOpenNoWait = 64,    // opening a pipe does not wait for its other end
};

// A descriptor of the file at the path; -1 with errno. nMode: the permissions of a created file
// (before the umask on POSIX; without the owner's write bit it is read-only on Windows).
int OpenFile(const std::string& u8Path, unsigned nFlags, unsigned nMode = 0666);
// 0, or -1 with errno (what was written may not have reached the file).
int CloseFile(int nFd);

// At most nBytes from the descriptor's position: the count, 0 at the end, -1 with errno (EINTR
// included: the caller tries again).
int64_t ReadFrom(int nFd, void* pDest, size_t nBytes);
// At most nBytes from the offset, the descriptor's position left alone as far as the reader
// cares (on Windows it moves: do not mix it with ReadFrom on one descriptor).
int64_t ReadAt(int nFd, void* pDest, size_t nBytes, uint64_t nOffset);
// At most nBytes written at the descriptor's position: the count, -1 with errno.
int64_t WriteTo(int nFd, const void* pSource, size_t nBytes);
// What was written reaches the disk before this returns; EINVAL where the file cannot be.
int FlushToDisk(int nFd);
// The file is cut (or grown) to the size.
int ResizeFile(int nFd, uint64_t nSize);
int ResizeFile(const std::string& u8Path, uint64_t nSize);

enum class EFileKind { kRegular, kFolder, kLink, kOther };

// What the system says about one file.
struct SFileInfo {
    EFileKind m_eKind = EFileKind::kOther;
    uint64_t m_nSize = 0;
    // The device and the file on it: two names with the same pair name the same file.
    uint64_t m_nDevice = 0;
    uint64_t m_nInode = 0;
    uint64_t m_nLinks = 0;  // its names (hard links)
    // Permission bits as POSIX has them (07777); on Windows 0666, or 0444 for a read-only file.
    unsigned m_nMode = 0;
    // Owner and group (POSIX user and group ids; 0 on Windows, where the owner is a SID).
    uint32_t m_nOwner = 0;
    uint32_t m_nGroup = 0;
};

// The open file's information.
int GetFileInfo(int nFd, SFileInfo& info);
// The information of what the path names, links followed.
int GetPathInfo(const std::string& u8Path, SFileInfo& info);
// The same without following a link at the end: kLink for a symbolic link.
int GetLinkInfo(const std::string& u8Path, SFileInfo& info);

inline bool IsSameFile(const SFileInfo& a, const SFileInfo& b) {
    return a.m_nDevice == b.m_nDevice && a.m_nInode == b.m_nInode;
}

// Whether the path names anything (a dangling link included).
bool PathExists(const std::string& u8Path);
// Whether this user may write the existing file at the path; errno says why not.
bool MayWrite(const std::string& u8Path);
// Removes the name (a file, or a link itself); -1 with errno.
int RemoveFile(const std::string& u8Path);

}  // namespace corvane::platform
