#include "cache/answer_cache.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "support/temp_dir.h"

namespace corvane {
namespace {

constexpr char kService[] = "https://xmldata.qrz.com/xml/current/";
constexpr int64_t kNow = 1765700000;

int ModeOf(const std::string& u8Path) {
    struct stat info {};
    return ::stat(u8Path.c_str(), &info) == 0 ? static_cast<int>(info.st_mode & 0777) : -1;
}

TEST(AnswerCache, KeepsAnswersPrivatelyByServiceAndCallAsSent) {
    CTempDir dir;
    const std::string u8Path = dir.Path("a/b/answers.sqlite");
    {
        CAnswerCache cache;
        ASSERT_EQ(cache.Open(u8Path, kNow), 0) << cache.GetLastError();
        EXPECT_EQ(cache.Save(kService, "W1AW", {"<call>W1AW</call>", kNow, true}), 0);
        EXPECT_EQ(cache.Save(kService, "w1aw ", {"<Error>Not found: w1aw </Error>", kNow, false}),
                  0);
        EXPECT_EQ(cache.Save("https://www.hamqth.com/xml.php", "W1AW", {"h", kNow - 5, true}), 0);
        // Replaced, not added.
        EXPECT_EQ(cache.Save(kService, "W1AW", {"<call>W1AW</call>2", kNow + 1, true}), 0);
    }
    EXPECT_EQ(ModeOf(dir.Path("a/b")), 0700);
    EXPECT_EQ(ModeOf(u8Path), 0600);

    CAnswerCache cache;
    ASSERT_EQ(cache.Open(u8Path, kNow), 0);
    SSavedAnswer answer;
    ASSERT_EQ(cache.Find(kService, "W1AW", answer), 0);
    EXPECT_EQ(answer.m_u8Text, "<call>W1AW</call>2");
    EXPECT_EQ(answer.m_nFetchedAt, kNow + 1);
    EXPECT_TRUE(answer.m_bFound);
    ASSERT_EQ(cache.Find(kService, "w1aw ", answer), 0);
    EXPECT_FALSE(answer.m_bFound);
    EXPECT_EQ(cache.Find(kService, "W1AW/P", answer), -1);
    EXPECT_EQ(cache.Find(kService, "w1aw", answer), -1);  // the call exactly as sent

    SAnswerCacheStats stats;
    ASSERT_EQ(cache.GetStats(stats), 0);
    EXPECT_EQ(stats.m_nEntries, 3);
    EXPECT_EQ(stats.m_nFound, 2);
    EXPECT_EQ(stats.m_nNotFound, 1);
    EXPECT_EQ(stats.m_nOldest, kNow - 5);
    EXPECT_GT(stats.m_nBytes, 0);

    // forget ignores the letter case and takes every service's entry.
    EXPECT_EQ(cache.Forget("W1aw"), 2);
    EXPECT_EQ(cache.DropFetchedBefore(kNow), 0);  // "w1aw " is not older
    ASSERT_EQ(cache.GetStats(stats), 0);
    EXPECT_EQ(stats.m_nEntries, 1);
    EXPECT_EQ(cache.Clear(), 0);
    ASSERT_EQ(cache.GetStats(stats), 0);
    EXPECT_EQ(stats.m_nEntries, 0);
    EXPECT_EQ(stats.m_nOldest, 0);
}

TEST(AnswerCache, ADamagedFileIsMovedAsideAndANewOneMade) {
    CTempDir dir;
    const std::string u8Path = dir.Path("answers.sqlite");
    const std::string u8Garbage(8192, 'x');
    dir.Write("answers.sqlite", u8Garbage);
    CAnswerCache cache;
    ASSERT_EQ(cache.Open(u8Path, 0), 0) << cache.GetLastError();
    EXPECT_EQ(cache.GetMovedAsidePath(), u8Path + ".damaged-19700101-000000");
    EXPECT_EQ(ReadBytes(cache.GetMovedAsidePath()), u8Garbage);
    EXPECT_EQ(cache.Save(kService, "W1AW", {"x", 1, true}), 0);
    SSavedAnswer answer;
    EXPECT_EQ(cache.Find(kService, "W1AW", answer), 0);
}

TEST(AnswerCache, AFolderThatCannotBeMadeSaysWhy) {
    CTempDir dir;
    dir.Write("file", "");
    CAnswerCache cache;
    EXPECT_EQ(cache.Open(dir.Path("file/answers.sqlite"), kNow), -1);
    EXPECT_NE(cache.GetLastError().find("Not a directory"), std::string::npos)
        << cache.GetLastError();
    SSavedAnswer answer;
    EXPECT_EQ(cache.Find(kService, "W1AW", answer), -2);
}

TEST(AnswerCache, TheDefaultPathFollowsXdgCacheHome) {
    const char* pszOld = std::getenv("XDG_CACHE_HOME");
    const std::string u8Old = pszOld ? pszOld : "";
    const char* pszOldHome = std::getenv("HOME");
    const std::string u8OldHome = pszOldHome ? pszOldHome : "";
    ::setenv("XDG_CACHE_HOME", "/x/cache", 1);
    EXPECT_EQ(CAnswerCache::GetDefaultPath(), "/x/cache/Pellan/Corvane/answers.sqlite");
    ::setenv("XDG_CACHE_HOME", "relative", 1);  // not absolute: ignored, as XDG says
    ::setenv("HOME", "/home/u", 1);
    EXPECT_EQ(CAnswerCache::GetDefaultPath(), "/home/u/.cache/Pellan/Corvane/answers.sqlite");
    ::setenv("XDG_CACHE_HOME", u8Old.c_str(), 1);
    ::setenv("HOME", u8OldHome.c_str(), 1);
}

}  // namespace
}  // namespace corvane
