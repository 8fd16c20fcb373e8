#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace corvane::platform {

// The characters that end a folder's name in a path: "/" on POSIX, where "\" may be part of a
// name, and both "/" and "\" on Windows.
#ifdef _WIN32
inline constexpr std::string_view kPathSeparators = "/\\";
#else
inline constexpr std::string_view kPathSeparators = "/";
#endif

// Paths are UTF-8 strings inside the program; std::filesystem::path holds UTF-16 on Windows,
// where its narrow strings are the ANSI code page's. These convert without that detour (on
// POSIX the bytes stay as they are).
inline std::string PathToUtf8(const std::filesystem::path& path) {
    const std::u8string u8Text = path.u8string();
    return std::string(u8Text.begin(), u8Text.end());
}
inline std::filesystem::path Utf8ToPath(const std::string& u8Path) {
    return std::filesystem::path(std::u8string(u8Path.begin(), u8Path.end()));
}

// Whether the path starts at a root ("/x" on POSIX; "C:\x", "\\server\x" or "\x" on Windows)
// rather than at the current folder.
bool IsAbsolutePath(const std::string& u8Path);

// The absolute path of what the path names, with every link resolved and no "." or ".." left;
// -1 with errno when it names nothing (a dangling link included).
int ResolvePath(const std::string& u8Path, std::string& u8Resolved);

// The target a symbolic link holds, as written in it (maybe relative to the link's folder);
// -1 with errno (EINVAL for a path that is no link).
int ReadLinkTarget(const std::string& u8Path, std::string& u8Target);

}  // namespace corvane::platform
