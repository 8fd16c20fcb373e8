#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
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
    static const std::string s_u8Dir = [] {
        std::string u8Template = access("/dev/shm", W_OK) == 0 ? "/dev/shm/corvane-fuzz-XXXXXX"
                                                               : "/tmp/corvane-fuzz-XXXXXX";
        if (mkdtemp(u8Template.data()) == nullptr)
            std::abort();
        // The folder goes when the process ends normally (a crash leaves it for inspection).
        static struct SRemove {
            std::string m_u8Dir;
            ~SRemove() {
                // Only files of the targets' own making are in it.
                for (const char* pszName : {"in.adi", "out.adi", "straddle.adi"})
                    unlink((m_u8Dir + "/" + pszName).c_str());
                rmdir(m_u8Dir.c_str());
            }
        } s_remove{u8Template};
        return u8Template;
    }();
    return s_u8Dir;
}

inline void WriteFileBytes(const std::string& u8Path, const void* pData, size_t nSize) {
    const int nFd = open(u8Path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    FUZZ_CHECK(nFd >= 0, "cannot create %s", u8Path.c_str());
    size_t nDone = 0;
    while (nDone < nSize) {
        const ssize_t n = write(nFd, static_cast<const char*>(pData) + nDone, nSize - nDone);
        FUZZ_CHECK(n > 0, "cannot write %s", u8Path.c_str());
        nDone += static_cast<size_t>(n);
    }
    close(nFd);
}

// The bytes as raw UTF-16 units, little-endian (every unit value: lone surrogates, zeros); an
// odd last byte is left out.
inline std::u16string AsUnits(const uint8_t* pData, size_t nSize) {
    std::u16string units(nSize / 2, u'\0');
    for (size_t i = 0; i < units.size(); ++i)
        units[i] = static_cast<char16_t>(pData[2 * i] | (pData[2 * i + 1] << 8));
    return units;
}

}  // namespace corvane::fuzz
