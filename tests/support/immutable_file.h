/*
 * Sets the immutable flag on a file through Linux inode-flag ioctls and clears it on destruction,
 * while the Windows variant keeps the same interface and only reports a reason.
 */
#pragma once

#ifndef _WIN32
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#endif

#include <string>

#include "support/system_limits.h"

namespace corvane {

#ifdef _WIN32
// Windows has no immutable files: the reason is always set.
class CImmutableFile {
public:
    explicit CImmutableFile(const std::string&) {}
    const std::string& GetReason() const { return m_u8Reason; }

private:
    std::string m_u8Reason = test::kNoImmutableFiles;
};
#else

// Makes a file immutable (chattr +i) for its lifetime; an empty reason when it did.
class CImmutableFile {
public:
    explicit CImmutableFile(const std::string& u8Path) {
        // The descriptor stays open until destruction, so the flag is cleared on this same file
        // without resolving the path again.
        m_nFd = ::open(u8Path.c_str(), O_RDONLY | O_CLOEXEC);
        int nFlags = 0;
        // SETFLAGS replaces the whole set, so the current flags are read first and the bit is
        // added to them.
        if (m_nFd < 0 || ::ioctl(m_nFd, FS_IOC_GETFLAGS, &nFlags) != 0 ||
            (nFlags |= FS_IMMUTABLE_FL, ::ioctl(m_nFd, FS_IOC_SETFLAGS, &nFlags)) != 0) {
            m_u8Reason = std::string("cannot make a file immutable here (") + std::strerror(errno) +
                         "): this needs root and a file system with it";
        }
    }
    ~CImmutableFile() {
        int nFlags = 0;
        // An empty reason means the constructor set the flag; otherwise the file's flags stay
        // untouched.
        if (m_u8Reason.empty() && ::ioctl(m_nFd, FS_IOC_GETFLAGS, &nFlags) == 0) {
            nFlags &= ~FS_IMMUTABLE_FL;
            ::ioctl(m_nFd, FS_IOC_SETFLAGS, &nFlags);
        }
        // The descriptor can be open even when an ioctl failed.
        if (m_nFd >= 0)
            ::close(m_nFd);
    }
    const std::string& GetReason() const { return m_u8Reason; }

private:
    int m_nFd = -1;
    std::string m_u8Reason;
};
#endif

}  // namespace corvane
