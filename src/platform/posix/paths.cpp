/*
 * Answers questions about path names through the C library. The resolving calls write their out
 * string only on success.
 */
#include "platform/paths.h"

#include <limits.h>
#include <unistd.h>

#include <cstdlib>

namespace corvane::platform {

bool IsAbsolutePath(const std::string& u8Path) {
    return !u8Path.empty() && u8Path[0] == '/';
}

int ResolvePath(const std::string& u8Path, std::string& u8Resolved) {
    char* pszReal = ::realpath(u8Path.c_str(), nullptr);
    if (pszReal == nullptr)
        return -1;
    u8Resolved = pszReal;
    std::free(pszReal);
    return 0;
}

int ReadLinkTarget(const std::string& u8Path, std::string& u8Target) {
    char szTarget[PATH_MAX];
    // readlink writes no terminating NUL, so the length it returns marks where the target ends.
    const ssize_t n = ::readlink(u8Path.c_str(), szTarget, sizeof szTarget - 1);
    if (n < 0)
        return -1;
    u8Target.assign(szTarget, static_cast<size_t>(n));
    return 0;
}

}  // namespace corvane::platform
