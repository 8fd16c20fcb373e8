#pragma once

#include <fcntl.h>
#include <sys/mman.h>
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

// A folder of this process for the files a run writes; in memory when /dev/shm is there.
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
                unlink((m_u8Dir + "/out.adi").c_str());
                rmdir(m_u8Dir.c_str());
            }
        } s_remove{u8Template};
        return u8Template;
    }();
    return s_u8Dir;
}

// A file in memory (memfd) that the code under test opens by its path, "/proc/self/fd/N", as
// it opens any file: each input is written into it, without creating, opening or removing a
// file of the file system. One per use, made once per process.
class CMemoryFile {
public:
    explicit CMemoryFile(const char* pszName)
        : m_nFd(memfd_create(pszName, MFD_CLOEXEC)),
          m_u8Path("/proc/self/fd/" + std::to_string(m_nFd)) {
        FUZZ_CHECK(m_nFd >= 0, "no file in memory");
    }
    CMemoryFile(const CMemoryFile&) = delete;
    CMemoryFile& operator=(const CMemoryFile&) = delete;

    // The file made nSize bytes long, all zeros (a hole).
    void Clear(uint64_t nSize = 0) {
        FUZZ_CHECK(ftruncate(m_nFd, 0) == 0 && ftruncate(m_nFd, static_cast<off_t>(nSize)) == 0,
                   "cannot size the file in memory");
    }
    void WriteAt(uint64_t nOffset, const void* pData, size_t nSize) {
        size_t nDone = 0;
        while (nDone < nSize) {
            const ssize_t n = pwrite(m_nFd, static_cast<const char*>(pData) + nDone, nSize - nDone,
                                     static_cast<off_t>(nOffset + nDone));
            FUZZ_CHECK(n > 0, "cannot write the file in memory");
            nDone += static_cast<size_t>(n);
        }
    }
    // The file holding exactly these bytes.
    const std::string& Fill(const void* pData, size_t nSize) {
        Clear();
        WriteAt(0, pData, nSize);
        return m_u8Path;
    }
    const std::string& GetPath() const { return m_u8Path; }

private:
    int m_nFd;
    std::string m_u8Path;
};

// Writes the bytes as a file of the file system (the seeds a target makes for its corpus).
inline void WriteFileBytes(const std::string& u8Path, const void* pData, size_t nSize) {
    std::FILE* pFile = std::fopen(u8Path.c_str(), "wb");
    FUZZ_CHECK(pFile != nullptr, "cannot create %s", u8Path.c_str());
    const bool bWritten = std::fwrite(pData, 1, nSize, pFile) == nSize;
    FUZZ_CHECK(std::fclose(pFile) == 0 && bWritten, "cannot write %s", u8Path.c_str());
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
