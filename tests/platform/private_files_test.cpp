#include "platform/private_files.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/file.h"
#include "platform/scratch_folder.h"
#include "platform/under_wine.h"
#include "platform/user_folders.h"

namespace corvane::platform {
namespace {

class PrivateFilesTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_folder.IsMade()); }
    CScratchFolder m_folder;
};

// What the program makes for the user alone is the user's own and open to nobody else; a
// second folder of the same name is refused and leaves the first as it was.
TEST_F(PrivateFilesTest, MadePrivateIsTheUsersOwn) {
    const std::string u8Folder = m_folder.Path("Corvane");
    ASSERT_EQ(MakePrivateFolder(u8Folder), 0);
    errno = 0;
    EXPECT_NE(MakePrivateFolder(u8Folder), 0);
    EXPECT_EQ(errno, EEXIST);
    EOwnership eFolder = EOwnership::kOtherUser;
    ASSERT_EQ(GetOwnership(u8Folder, eFolder), 0);
    EXPECT_EQ(eFolder, EOwnership::kOwn);

    const int nFd =
        OpenFile(u8Folder + "/answers.sqlite", kOpenReadWrite | kOpenCreate | kOpenExclusive, 0600);
    ASSERT_GE(nFd, 0);
    EOwnership eFile = EOwnership::kOtherUser;
    ASSERT_EQ(GetOwnership(nFd, eFile), 0);
    EXPECT_EQ(eFile, EOwnership::kOwn);
    EXPECT_FALSE(IsOpenToOthers(nFd));
    EXPECT_EQ(CloseFile(nFd), 0);

    errno = 0;
    EOwnership eMissing = EOwnership::kOwn;
    EXPECT_NE(GetOwnership(u8Folder + "/missing", eMissing), 0);
    EXPECT_EQ(errno, ENOENT);
}

// A file and a folder that others may write are seen as such, and narrowing them makes them
// the user's own again.
TEST_F(PrivateFilesTest, NarrowingShutsOthersOut) {
    const std::string u8File = m_folder.Path("Corvane.key");
    const std::string u8Folder = m_folder.Path("Pellan");
    std::ofstream(ToPath(u8File)) << "key";
    std::filesystem::create_directory(ToPath(u8Folder));
    std::filesystem::permissions(ToPath(u8File), std::filesystem::perms::all);
    std::filesystem::permissions(ToPath(u8Folder), std::filesystem::perms::all);

    const int nFd = OpenFile(u8File, kOpenReadWrite);
    ASSERT_GE(nFd, 0);
    EOwnership eWide = EOwnership::kOwn;
    ASSERT_EQ(GetOwnership(nFd, eWide), 0);
    const bool bWidened = IsOpenToOthers(nFd);
#ifndef _WIN32
    // std::filesystem sets modes on POSIX only (on Windows it changes read-only alone).
    EXPECT_TRUE(bWidened);
    EXPECT_EQ(eWide, EOwnership::kOthersMayWrite);
#endif
    ASSERT_EQ(MakeFilePrivate(nFd), 0);
    if (IsUnderWine() && IsOpenToOthers(nFd)) {
        CloseFile(nFd);
        GTEST_SKIP() << "Wine keeps the permissions a file was made with when its DACL changes";
    }
    EXPECT_FALSE(IsOpenToOthers(nFd)) << "open to others before: " << bWidened;
    EOwnership eNarrow = EOwnership::kOtherUser;
    ASSERT_EQ(GetOwnership(nFd, eNarrow), 0);
    EXPECT_EQ(eNarrow, EOwnership::kOwn);
    EXPECT_EQ(CloseFile(nFd), 0);

    ASSERT_EQ(MakePathPrivate(u8Folder), 0);
    EOwnership eFolder = EOwnership::kOtherUser;
    ASSERT_EQ(GetOwnership(u8Folder, eFolder), 0);
    EXPECT_EQ(eFolder, EOwnership::kOwn);
    // Narrowed already: nothing to do, and nothing fails.
    EXPECT_EQ(MakePathPrivate(u8Folder), 0);
    EXPECT_EQ(MakePathPrivate(u8File), 0);
}

void SetVariable(const char* pszName, const std::string& u8Value) {
#ifdef _WIN32
    ::_putenv_s(pszName, u8Value.c_str());
#else
    ::setenv(pszName, u8Value.c_str(), 1);
#endif
}

// The cache home is the absolute folder the variable names; a relative one is not taken.
TEST_F(PrivateFilesTest, CacheHomeFollowsTheVariable) {
    const char* pszOld = std::getenv("XDG_CACHE_HOME");
    const std::string u8Old = pszOld ? pszOld : "";
    SetVariable("XDG_CACHE_HOME", m_folder.GetPath());
    EXPECT_EQ(GetCacheHome(), m_folder.GetPath());
    SetVariable("XDG_CACHE_HOME", "relative/cache");
    EXPECT_NE(GetCacheHome(), "relative/cache");
    SetVariable("XDG_CACHE_HOME", u8Old);
}

}  // namespace
}  // namespace corvane::platform
