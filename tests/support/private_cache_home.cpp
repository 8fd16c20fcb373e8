// Linked into every test program: each test runs with its cache home set to an empty folder of
// its own, removed after it, so no run of a test reads or writes the user's saved answers, and
// no test sees answers an earlier test saved. The cache home is XDG_CACHE_HOME on Linux and
// LOCALAPPDATA on Windows; both are set on both systems.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/environment.h"
#include "support/temp_dir.h"

namespace {

void SetCacheHome(const std::string& u8Path) {
    corvane::test::SetEnvironment("XDG_CACHE_HOME", u8Path);
#ifdef _WIN32
    corvane::test::SetEnvironment("LOCALAPPDATA", u8Path);
#endif
}

class CPrivateCacheHome : public ::testing::EmptyTestEventListener {
public:
    void OnTestStart(const ::testing::TestInfo&) override {
        m_u8Path = MakeTempFolder("corvane-cache-");
        if (!m_u8Path.empty())
            SetCacheHome(m_u8Path);
    }
    void OnTestEnd(const ::testing::TestInfo&) override {
        if (m_u8Path.empty())
            return;
        std::error_code ec;
        std::filesystem::remove_all(m_u8Path, ec);
        m_u8Path.clear();
    }

private:
    std::string m_u8Path;
};

// Before any test: a folder that cannot be written, so a test that escapes the listener fails
// to save instead of touching the user's cache.
const bool s_bRegistered = [] {
#ifdef _WIN32
    // Below a file, where no folder can be made.
    const char* pszWindows = std::getenv("SystemRoot");
    SetCacheHome(std::string(pszWindows ? pszWindows : "C:\\Windows") +
                 "\\win.ini\\corvane-no-cache");
#else
    SetCacheHome("/proc/corvane-no-cache");
#endif
    ::testing::UnitTest::GetInstance()->listeners().Append(new CPrivateCacheHome);
    return true;
}();

}  // namespace
