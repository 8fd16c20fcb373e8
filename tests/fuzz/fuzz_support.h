#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

// Helpers shared by the fuzz targets. A broken invariant prints what broke and aborts, which
// libFuzzer reports as a crash with the input that caused it.
#define FUZZ_CHECK(condition, ...)                                                      \
    do {                                                                                \
        if (!(condition)) {                                                             \
            std::fprintf(stderr, "invariant broken at %s:%d: %s\n", __FILE__, __LINE__, \
                         #condition);                                                   \
            std::fprintf(stderr, "" __VA_ARGS__);                                       \
            std::fprintf(stderr, "\n");                                                 \
            std::abort();                                                               \
        }                                                                               \
    } while (false)

namespace corvane::fuzz {

// A folder of this process for the files of each input; in memory when /dev/shm is there.
inline const std::string& GetWorkDir() {
    static const std::string s_strDir = [] {
        std::string strTemplate = access("/dev/shm", W_OK) == 0 ? "/dev/shm/corvane-fuzz-XXXXXX"
                                                                : "/tmp/corvane-fuzz-XXXXXX";
        if (mkdtemp(strTemplate.data()) == nullptr)
            std::abort();
        // The folder goes when the process ends normally (a crash leaves it for inspection).
        static struct SRemove {
            std::string m_strDir;
            ~SRemove() {
                // Only files of the targets' own making are in it.
                for (const char* pszName : {"in.adi", "out.adi", "straddle.adi"})
                    unlink((m_strDir + "/" + pszName).c_str());
                rmdir(m_strDir.c_str());
            }
        } s_remove{strTemplate};
        return strTemplate;
    }();
    return s_strDir;
}

inline void WriteFileBytes(const std::string& strPath, const void* pData, size_t nSize) {
    const int nFd = open(strPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    FUZZ_CHECK(nFd >= 0, "cannot create %s", strPath.c_str());
    size_t nDone = 0;
    while (nDone < nSize) {
        const ssize_t n = write(nFd, static_cast<const char*>(pData) + nDone, nSize - nDone);
        FUZZ_CHECK(n > 0, "cannot write %s", strPath.c_str());
        nDone += static_cast<size_t>(n);
    }
    close(nFd);
}

inline std::string ReadFileBytes(const std::string& strPath) {
    std::string strBytes;
    const int nFd = open(strPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (nFd < 0)
        return strBytes;
    char buffer[65536];
    for (;;) {
        const ssize_t n = read(nFd, buffer, sizeof buffer);
        if (n <= 0)
            break;
        strBytes.append(buffer, static_cast<size_t>(n));
    }
    close(nFd);
    return strBytes;
}

}  // namespace corvane::fuzz
