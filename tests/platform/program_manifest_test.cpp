#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#endif

#include <cstdio>
#include <filesystem>

#include "support/temp_dir.h"

namespace {

// Every program of the Windows build carries the manifest that makes UTF-8 its code page: a
// narrow file name in UTF-8 then names the file it spells. Elsewhere UTF-8 is the file names'
// encoding anyway.
TEST(ProgramManifestTest, NarrowFileNamesAreUtf8) {
#ifdef _WIN32
    EXPECT_EQ(::GetACP(), 65001u);
#endif
    CTempDir temp;
    const std::string u8Path = temp.GetPath() + "/\xc3\xa9t\xc3\xa9-\xd0\x96.adi";
    std::FILE* pFile = std::fopen(u8Path.c_str(), "wb");
    ASSERT_NE(pFile, nullptr);
    std::fclose(pFile);
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(temp.GetPath()) / u8"été-Ж.adi"));
}

}  // namespace
