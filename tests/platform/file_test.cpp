#include "platform/file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "platform/scratch_folder.h"

namespace corvane::platform {
namespace {

std::string ReadAll(const std::string& u8Path) {
    const int nFd = OpenFile(u8Path, kOpenRead);
    std::string u8Bytes;
    char aBuffer[7];  // small, so that reading takes several calls
    for (int64_t n = 0; nFd >= 0 && (n = ReadFrom(nFd, aBuffer, sizeof aBuffer)) > 0;)
        u8Bytes.append(aBuffer, static_cast<size_t>(n));
    if (nFd >= 0)
        CloseFile(nFd);
    return u8Bytes;
}

int WriteFile(const std::string& u8Path, const std::string& u8Bytes, unsigned nFlags) {
    const int nFd = OpenFile(u8Path, kOpenWrite | kOpenCreate | nFlags);
    if (nFd < 0)
        return -1;
    const int64_t n = WriteTo(nFd, u8Bytes.data(), u8Bytes.size());
    const int nClosed = CloseFile(nFd);
    return n == static_cast<int64_t>(u8Bytes.size()) && nClosed == 0 ? 0 : -1;
}

class FileTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_folder.IsMade()); }
    CScratchFolder m_folder;
};

// Line ends, a Ctrl-Z and a zero byte come back as written: no text mode anywhere.
TEST_F(FileTest, BytesComeBackAsWritten) {
    const std::string u8Bytes("a\r\nb\nc\r\x1a\x00z\xff", 11);
    const std::string u8Path = m_folder.Path("bytes.adi");
    ASSERT_EQ(WriteFile(u8Path, u8Bytes, kOpenExclusive), 0);
    EXPECT_EQ(ReadAll(u8Path), u8Bytes);

    const int nFd = OpenFile(u8Path, kOpenRead);
    ASSERT_GE(nFd, 0);
    SFileInfo info;
    ASSERT_EQ(GetFileInfo(nFd, info), 0);
    EXPECT_EQ(info.m_eKind, EFileKind::kRegular);
    EXPECT_EQ(info.m_nSize, u8Bytes.size());
    char aAt[3] = {};
    EXPECT_EQ(ReadAt(nFd, aAt, sizeof aAt, 2), 3);
    EXPECT_EQ(std::string(aAt, 3), "\nb\n");
    EXPECT_EQ(ReadAt(nFd, aAt, sizeof aAt, 10), 1);
    EXPECT_EQ(ReadAt(nFd, aAt, sizeof aAt, 11), 0);
    EXPECT_EQ(CloseFile(nFd), 0);
}

// Creating, emptying and refusing: what each way of opening does to a file that exists and to
// a name that does not.
TEST_F(FileTest, OpenModesTreatExistingFilesAsAsked) {
    const std::string u8Path = m_folder.Path("log.adi");
    errno = 0;
    EXPECT_LT(OpenFile(u8Path, kOpenRead), 0);
    EXPECT_EQ(errno, ENOENT);
    EXPECT_FALSE(PathExists(u8Path));

    ASSERT_EQ(WriteFile(u8Path, "first", kOpenExclusive), 0);
    EXPECT_TRUE(PathExists(u8Path));
    EXPECT_TRUE(MayWrite(u8Path));
    errno = 0;
    EXPECT_LT(OpenFile(u8Path, kOpenWrite | kOpenCreate | kOpenExclusive), 0);
    EXPECT_EQ(errno, EEXIST);
    EXPECT_EQ(ReadAll(u8Path), "first");

    ASSERT_EQ(WriteFile(u8Path, "2nd", kOpenTruncate), 0);
    EXPECT_EQ(ReadAll(u8Path), "2nd");

    EXPECT_EQ(RemoveFile(u8Path), 0);
    EXPECT_FALSE(PathExists(u8Path));
    errno = 0;
    EXPECT_NE(RemoveFile(u8Path), 0);
    EXPECT_EQ(errno, ENOENT);
}

// Offsets past 4 GiB reach the file: a sparse file of 5 GiB, read near its end.
TEST_F(FileTest, OffsetsPastFourGibibytes) {
    const std::string u8Path = m_folder.Path("big.adi");
    const uint64_t nSize = (uint64_t{5} << 30) + 3;
    const int nFd = OpenFile(u8Path, kOpenReadWrite | kOpenCreate | kOpenExclusive);
    ASSERT_GE(nFd, 0);
    if (ResizeFile(nFd, nSize) != 0) {
        CloseFile(nFd);
        GTEST_SKIP() << "the temporary folder's file system holds no 5 GiB file";
    }
    SFileInfo info;
    ASSERT_EQ(GetFileInfo(nFd, info), 0);
    EXPECT_EQ(info.m_nSize, nSize);
    char aTail[8] = {'x', 'x', 'x', 'x', 'x', 'x', 'x', 'x'};
    EXPECT_EQ(ReadAt(nFd, aTail, sizeof aTail, nSize - 2), 2);
    EXPECT_EQ(aTail[0], '\0');
    EXPECT_EQ(aTail[1], '\0');
    EXPECT_EQ(aTail[2], 'x');
    ASSERT_EQ(ResizeFile(nFd, 4), 0);
    ASSERT_EQ(GetFileInfo(nFd, info), 0);
    EXPECT_EQ(info.m_nSize, 4u);
    EXPECT_EQ(CloseFile(nFd), 0);
}

// Kinds and identity: a folder is no regular file and cannot be opened for writing; two
// spellings of one path are the same file, two files are not.
TEST_F(FileTest, KindsAndIdentity) {
    const std::string u8One = m_folder.Path("one.adi");
    const std::string u8Two = m_folder.Path("two.adi");
    ASSERT_EQ(WriteFile(u8One, "1", 0), 0);
    ASSERT_EQ(WriteFile(u8Two, "2", 0), 0);

    SFileInfo folder;
    ASSERT_EQ(GetPathInfo(m_folder.GetPath(), folder), 0);
    EXPECT_EQ(folder.m_eKind, EFileKind::kFolder);
    errno = 0;
    EXPECT_LT(OpenFile(m_folder.GetPath(), kOpenWrite), 0);
    EXPECT_EQ(errno, EISDIR);

    SFileInfo one;
    SFileInfo oneAgain;
    SFileInfo two;
    ASSERT_EQ(GetPathInfo(u8One, one), 0);
    ASSERT_EQ(GetPathInfo(m_folder.GetPath() + "/./one.adi", oneAgain), 0);
    ASSERT_EQ(GetLinkInfo(u8Two, two), 0);
    EXPECT_EQ(one.m_eKind, EFileKind::kRegular);
    EXPECT_EQ(two.m_eKind, EFileKind::kRegular);
    EXPECT_EQ(one.m_nLinks, 1u);
    EXPECT_TRUE(IsSameFile(one, oneAgain));
    EXPECT_FALSE(IsSameFile(one, two));

    const int nFd = OpenFile(u8One, kOpenRead);
    ASSERT_GE(nFd, 0);
    SFileInfo opened;
    ASSERT_EQ(GetFileInfo(nFd, opened), 0);
    EXPECT_TRUE(IsSameFile(one, opened));
    CloseFile(nFd);
}

// A symbolic link is seen as one without following it, and opening it without following
// links is refused; following it reaches its target.
TEST_F(FileTest, LinksAreSeenAndRefusedWhenAsked) {
    const std::string u8Target = m_folder.Path("target.adi");
    const std::string u8Link = m_folder.Path("link.adi");
    ASSERT_EQ(WriteFile(u8Target, "t", 0), 0);
    std::error_code error;
    std::filesystem::create_symlink("target.adi", u8Link, error);
    if (error)
        GTEST_SKIP() << "this user may not make symbolic links here: " << error.message();

    SFileInfo link;
    SFileInfo through;
    SFileInfo target;
    ASSERT_EQ(GetLinkInfo(u8Link, link), 0);
    ASSERT_EQ(GetPathInfo(u8Link, through), 0);
    ASSERT_EQ(GetPathInfo(u8Target, target), 0);
    EXPECT_EQ(link.m_eKind, EFileKind::kLink);
    EXPECT_EQ(through.m_eKind, EFileKind::kRegular);
    EXPECT_TRUE(IsSameFile(through, target));
    EXPECT_EQ(ReadAll(u8Link), "t");
    errno = 0;
    EXPECT_LT(OpenFile(u8Link, kOpenRead | kOpenNoFollow), 0);
    EXPECT_EQ(errno, ELOOP);
    // A new file is never made at the target of a link, even a dangling one.
    EXPECT_EQ(RemoveFile(u8Target), 0);
    EXPECT_TRUE(PathExists(u8Link));
    errno = 0;
    EXPECT_LT(OpenFile(u8Link, kOpenWrite | kOpenCreate | kOpenExclusive), 0);
    EXPECT_EQ(errno, EEXIST);
    EXPECT_FALSE(PathExists(u8Target));
}

}  // namespace
}  // namespace corvane::platform
