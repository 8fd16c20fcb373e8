// Linked into every test program: each test runs with XDG_CACHE_HOME set to an empty folder of
// its own, removed after it, so no run of a test reads or writes the user's saved answers, and
// no test sees answers an earlier test saved.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

namespace {

class CPrivateCacheHome : public ::testing::EmptyTestEventListener {
public:
    void OnTestStart(const ::testing::TestInfo&) override {
        std::string u8Template =
            (std::filesystem::temp_directory_path() / "corvane-cache-XXXXXX").string();
        if (::mkdtemp(u8Template.data()) == nullptr)
            return;
        m_u8Path = u8Template;
        ::setenv("XDG_CACHE_HOME", m_u8Path.c_str(), 1);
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
    ::setenv("XDG_CACHE_HOME", "/proc/corvane-no-cache", 1);
    ::testing::UnitTest::GetInstance()->listeners().Append(new CPrivateCacheHome);
    return true;
}();

}  // namespace
