#include "platform/placement.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/file.h"
#include "platform/paths.h"
#include "platform/scratch_folder.h"

namespace corvane::platform {
namespace {

void Put(const std::string& u8Path, const std::string& u8Bytes) {
    std::ofstream(ToPath(u8Path), std::ios::binary) << u8Bytes;
}

std::string Get(const std::string& u8Path) {
    std::ifstream file(ToPath(u8Path), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

class PlacementTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_folder.IsMade()); }
    CScratchFolder m_folder;
};

// The finished file takes the final name whole, whether a file stood there or not; the name it
// was written under is gone.
TEST_F(PlacementTest, MoveReplacingPutsTheFileInPlace) {
    const std::string u8Final = m_folder.Path("out.adi");
    const std::string u8Temp = m_folder.Path(".out.adi.part");
    Put(u8Temp, "new");
    ASSERT_EQ(MoveReplacing(u8Temp, u8Final), 0);
    EXPECT_EQ(Get(u8Final), "new");
    EXPECT_FALSE(PathExists(u8Temp));

    Put(u8Final, "old, longer than the new one");
    Put(u8Temp, "newer");
    ASSERT_EQ(MoveReplacing(u8Temp, u8Final), 0);
    EXPECT_EQ(Get(u8Final), "newer");
    EXPECT_FALSE(PathExists(u8Temp));

    errno = 0;
    EXPECT_NE(MoveReplacing(u8Temp, u8Final), 0);
    EXPECT_EQ(errno, ENOENT);
    EXPECT_EQ(Get(u8Final), "newer");
}

// Moving and linking without replacing leave a name that is taken as it was.
TEST_F(PlacementTest, NoReplacingWhereANameIsTaken) {
    const std::string u8From = m_folder.Path("from.adi");
    const std::string u8Taken = m_folder.Path("taken.adi");
    const std::string u8Free = m_folder.Path("free.adi");
    Put(u8From, "from");
    Put(u8Taken, "taken");

    errno = 0;
    EXPECT_NE(MoveWithoutReplacing(u8From, u8Taken), 0);
    EXPECT_EQ(errno, EEXIST);
    errno = 0;
    EXPECT_NE(LinkFile(u8From, u8Taken), 0);
    EXPECT_EQ(errno, EEXIST);
    EXPECT_EQ(Get(u8Taken), "taken");
    EXPECT_EQ(Get(u8From), "from");

    ASSERT_EQ(LinkFile(u8From, u8Free), 0);
    SFileInfo from;
    SFileInfo linked;
    ASSERT_EQ(GetPathInfo(u8From, from), 0);
    ASSERT_EQ(GetPathInfo(u8Free, linked), 0);
    EXPECT_TRUE(IsSameFile(from, linked));
    EXPECT_EQ(linked.m_nLinks, 2u);

    ASSERT_EQ(RemoveFile(u8Free), 0);
    ASSERT_EQ(MoveWithoutReplacing(u8From, u8Free), 0);
    EXPECT_EQ(Get(u8Free), "from");
    EXPECT_FALSE(PathExists(u8From));
}

// Each temporary file gets a name of its own, made from the pattern, and is a new empty file.
TEST_F(PlacementTest, TempFilesGetNewNames) {
    const std::string u8Pattern = m_folder.Path(".side.csv.corvane-partial-XXXXXX");
    std::string u8First = u8Pattern;
    std::string u8Second = u8Pattern;
    const int nFirst = CreateTempFile(u8First);
    const int nSecond = CreateTempFile(u8Second);
    ASSERT_GE(nFirst, 0);
    ASSERT_GE(nSecond, 0);
    EXPECT_NE(u8First, u8Second);
    for (const std::string& u8Name : {u8First, u8Second}) {
        EXPECT_EQ(u8Name.size(), u8Pattern.size());
        EXPECT_EQ(u8Name.compare(0, u8Pattern.size() - 6, u8Pattern, 0, u8Pattern.size() - 6), 0);
        EXPECT_EQ(u8Name.find("XXXXXX"), std::string::npos) << u8Name;
    }
    EXPECT_EQ(WriteTo(nFirst, "a\r\n", 3), 3);
    EXPECT_EQ(CloseFile(nFirst), 0);
    EXPECT_EQ(CloseFile(nSecond), 0);
    EXPECT_EQ(Get(u8First), "a\r\n");
    EXPECT_EQ(Get(u8Second), "");

    std::string u8NoPattern = m_folder.Path("plain");
    errno = 0;
    EXPECT_LT(CreateTempFile(u8NoPattern), 0);
    EXPECT_EQ(errno, EINVAL);
}

// A file without a name shows nowhere until it is given one; where the system has none, the
// refusal says so and the caller writes a named file instead.
TEST_F(PlacementTest, UnnamedFileAppearsOnlyWhenNamed) {
    const int nFd = OpenUnnamedFile(m_folder.GetPath());
    if (nFd < 0)
        GTEST_SKIP() << "no files without a name here: " << std::strerror(errno);
    const int nWriter = OpenFile(GetUnnamedFilePath(nFd), kOpenWrite);
    ASSERT_GE(nWriter, 0);
    EXPECT_EQ(WriteTo(nWriter, "whole", 5), 5);
    EXPECT_EQ(CloseFile(nWriter), 0);
    EXPECT_TRUE(std::filesystem::is_empty(ToPath(m_folder.GetPath())));
    const std::string u8Final = m_folder.Path("out.adi");
    Put(u8Final, "taken");
    errno = 0;
    EXPECT_NE(NameUnnamedFile(nFd, u8Final), 0);
    EXPECT_EQ(errno, EEXIST);
    ASSERT_EQ(RemoveFile(u8Final), 0);
    ASSERT_EQ(NameUnnamedFile(nFd, u8Final), 0);
    EXPECT_EQ(CloseFile(nFd), 0);
    EXPECT_EQ(Get(u8Final), "whole");
}

// Paths resolve to one absolute spelling without "." or ".."; what names nothing does not.
TEST_F(PlacementTest, PathsResolveToOneSpelling) {
    Put(m_folder.Path("log.adi"), "x");
    std::filesystem::create_directory(ToPath(m_folder.Path("sub")));
    std::string u8Direct;
    std::string u8Roundabout;
    ASSERT_EQ(ResolvePath(m_folder.Path("log.adi"), u8Direct), 0);
    ASSERT_EQ(ResolvePath(m_folder.GetPath() + "/sub/../././log.adi", u8Roundabout), 0);
    EXPECT_EQ(u8Direct, u8Roundabout);
    EXPECT_TRUE(IsAbsolutePath(u8Direct)) << u8Direct;
    EXPECT_EQ(u8Direct.find(".."), std::string::npos) << u8Direct;
    EXPECT_FALSE(IsAbsolutePath("log.adi"));

    std::string u8None;
    errno = 0;
    EXPECT_NE(ResolvePath(m_folder.Path("missing/log.adi"), u8None), 0);
    EXPECT_EQ(errno, ENOENT);
    std::string u8Target;
    errno = 0;
    EXPECT_NE(ReadLinkTarget(m_folder.Path("log.adi"), u8Target), 0);
    EXPECT_EQ(errno, EINVAL);
}

// A link's target reads as written in it, a dangling one too.
TEST_F(PlacementTest, LinkTargetsReadAsWritten) {
    const std::string u8Link = m_folder.Path("link.adi");
    std::error_code error;
    std::filesystem::create_symlink("sub/missing.adi", ToPath(u8Link), error);
    if (error)
        GTEST_SKIP() << "this user may not make symbolic links here: " << error.message();
    std::string u8Target;
    ASSERT_EQ(ReadLinkTarget(u8Link, u8Target), 0);
    EXPECT_EQ(ToPath(u8Target), ToPath("sub/missing.adi"));
    std::string u8Resolved;
    EXPECT_NE(ResolvePath(u8Link, u8Resolved), 0);
}

}  // namespace
}  // namespace corvane::platform
