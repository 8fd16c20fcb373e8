#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

// The corpus of real-world files (logs written by other programs, answers the services
// published) lives beside the clone, not in it: the suite's own data are in tests/data. Tests
// about that corpus run when it is there and are skipped otherwise, or fail where it must be:
//
//   CORVANE_FIXTURES_DIR       (environment) the corpus folder, over the configured one
//   CORVANE_REQUIRE_FIXTURES=1 (environment) an absent corpus fails the test instead
namespace corvane {

// The corpus folder: the environment's CORVANE_FIXTURES_DIR when set and not empty, else the
// one configured at build time.
inline std::filesystem::path GetCorpusRoot() {
    const char* pszDir = std::getenv("CORVANE_FIXTURES_DIR");
    if (pszDir != nullptr && *pszDir != '\0')
        return pszDir;
    return CORVANE_FIXTURES_DIR;
}

// Whether the environment requires the corpus (CORVANE_REQUIRE_FIXTURES=1).
inline bool IsCorpusRequired() {
    const char* pszRequired = std::getenv("CORVANE_REQUIRE_FIXTURES");
    return pszRequired != nullptr && std::string(pszRequired) == "1";
}

// Marks the running test skipped for want of the corpus folder dir, or failed when the corpus
// is required.
inline void ReportMissingCorpus(const std::filesystem::path& dir) {
    if (IsCorpusRequired())
        GTEST_FAIL() << "the fixture corpus is required here (CORVANE_REQUIRE_FIXTURES=1) but "
                        "absent at "
                     << dir.string();
    GTEST_SKIP() << "fixture corpus absent: no folder " << dir.string()
                 << " (set CORVANE_FIXTURES_DIR to the shared fixture folder to run this test)";
}

// The corpus subfolder u8Sub ("adif", "callbook"). When it is no folder: an empty path, and
// the running test is marked skipped (failed under CORVANE_REQUIRE_FIXTURES=1); the caller
// then returns at once.
inline std::filesystem::path GetCorpusDirOrSkip(const std::string& u8Sub) {
    const std::filesystem::path dir = GetCorpusRoot() / u8Sub;
    std::error_code ec;
    if (std::filesystem::is_directory(dir, ec))
        return dir;
    ReportMissingCorpus(dir);
    return {};
}

}  // namespace corvane
