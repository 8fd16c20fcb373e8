#include "platform/placement.h"

#include <windows.h>

#include <cerrno>
#include <random>

#include "platform/win32/file_support.h"

namespace corvane::platform {

using win32::FailWithLastError;
using win32::Widen;

int MoveReplacing(const std::string& u8From, const std::string& u8To) {
    const std::wstring from = Widen(u8From);
    const std::wstring to = Widen(u8To);
    // The replace call keeps the replaced file's security and attributes; it needs a file to
    // replace, and refuses some (another volume): a move that replaces does the rest.
    if (::GetFileAttributesW(to.c_str()) != INVALID_FILE_ATTRIBUTES &&
        ::ReplaceFileW(to.c_str(), from.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr,
                       nullptr))
        return 0;
    return ::MoveFileExW(from.c_str(), to.c_str(),
                         MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)
               ? 0
               : FailWithLastError();
}

int MoveWithoutReplacing(const std::string& u8From, const std::string& u8To) {
    // Without MOVEFILE_REPLACE_EXISTING the move fails when the name is taken.
    return ::MoveFileExW(Widen(u8From).c_str(), Widen(u8To).c_str(), MOVEFILE_WRITE_THROUGH)
               ? 0
               : FailWithLastError();
}

int LinkFile(const std::string& u8Existing, const std::string& u8New) {
    return ::CreateHardLinkW(Widen(u8New).c_str(), Widen(u8Existing).c_str(), nullptr)
               ? 0
               : FailWithLastError();
}

void KeepModeAndOwner(int, const SFileInfo&) {
    // MoveReplacing's replace call keeps the replaced file's owner, DACL and attributes; a
    // read-only file is refused before it comes to that.
}

int OpenUnnamedFile(const std::string&) {
    errno = EOPNOTSUPP;  // Windows has no files without a name
    return -1;
}

std::string GetUnnamedFilePath(int) {
    return std::string();
}

int NameUnnamedFile(int, const std::string&) {
    errno = EOPNOTSUPP;
    return -1;
}

int CreateTempFile(std::string& u8Template) {
    static constexpr char kLetters[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    constexpr size_t kRandomLetters = 6;
    if (u8Template.size() < kRandomLetters ||
        u8Template.compare(u8Template.size() - kRandomLetters, kRandomLetters, "XXXXXX") != 0) {
        errno = EINVAL;
        return -1;
    }
    std::random_device device;
    for (int nTry = 0; nTry < 100; ++nTry) {
        for (size_t i = u8Template.size() - kRandomLetters; i < u8Template.size(); ++i)
            u8Template[i] = kLetters[device() % (sizeof kLetters - 1)];
        const int nFd = OpenFile(u8Template, kOpenReadWrite | kOpenCreate | kOpenExclusive, 0600);
        if (nFd >= 0 || errno != EEXIST)
            return nFd;
    }
    errno = EEXIST;
    return -1;
}

}  // namespace corvane::platform
