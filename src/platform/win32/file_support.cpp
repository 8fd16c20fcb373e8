/*
 * Holds the conversions the Win32 file code relies on: text between UTF-8 and UTF-16, system error
 * codes to errno, and descriptors to handles. FailWithLastError combines the last error with
 * ToErrno, so it must directly follow the failed call, before another one replaces the code.
 */
#include "platform/win32/file_support.h"

#include <io.h>

#include <cerrno>

namespace corvane::platform::win32 {

std::wstring Widen(const std::string& u8Text) {
    if (u8Text.empty())
        return std::wstring();
    // The first call only counts, the second fills. The length is passed explicitly, so no
    // terminator is counted and embedded NULs survive; a length of 0 would be an error, hence the
    // early return. Two bytes of "é" become one wide character.
    const int nChars = ::MultiByteToWideChar(CP_UTF8, 0, u8Text.data(),
                                             static_cast<int>(u8Text.size()), nullptr, 0);
    std::wstring text(static_cast<size_t>(nChars), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, u8Text.data(), static_cast<int>(u8Text.size()), text.data(),
                          nChars);
    return text;
}

std::string Narrow(const std::wstring& text) {
    if (text.empty())
        return std::string();
    // Counts first and then fills, as Widen does; the single unit of "€" needs three bytes.
    const int nBytes = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                             nullptr, 0, nullptr, nullptr);
    std::string u8Text(static_cast<size_t>(nBytes), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), u8Text.data(),
                          nBytes, nullptr, nullptr);
    return u8Text;
}

// Several codes share one errno, so callers cannot tell a sharing violation from a denied
// permission: both are EACCES. A code not listed becomes EIO.
int ToErrno(DWORD nError) {
    switch (nError) {
        case ERROR_SUCCESS:
            return 0;
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_DRIVE:
        case ERROR_BAD_NETPATH:
        case ERROR_BAD_NET_NAME:
        case ERROR_BAD_PATHNAME:
            return ENOENT;
        case ERROR_ACCESS_DENIED:
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION:
        case ERROR_CANNOT_MAKE:
        case ERROR_PRIVILEGE_NOT_HELD:
            return EACCES;
        case ERROR_FILE_EXISTS:
        case ERROR_ALREADY_EXISTS:
            return EEXIST;
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL:
            return ENOSPC;
        case ERROR_INVALID_HANDLE:
            return EBADF;
        case ERROR_NOT_ENOUGH_MEMORY:
        case ERROR_OUTOFMEMORY:
            return ENOMEM;
        case ERROR_DIRECTORY:
            return ENOTDIR;
        case ERROR_DIR_NOT_EMPTY:
            return ENOTEMPTY;
        case ERROR_NOT_SAME_DEVICE:
            return EXDEV;
        case ERROR_WRITE_PROTECT:
            return EROFS;
        case ERROR_FILENAME_EXCED_RANGE:
            return ENAMETOOLONG;
        case ERROR_BROKEN_PIPE:
        case ERROR_NO_DATA:
            return EPIPE;
        case ERROR_CANT_RESOLVE_FILENAME:
            return ELOOP;
        case ERROR_NOT_SUPPORTED:
        case ERROR_CALL_NOT_IMPLEMENTED:
            return ENOSYS;
        case ERROR_INVALID_PARAMETER:
        case ERROR_INVALID_NAME:
        case ERROR_INVALID_FUNCTION:
            return EINVAL;
        default:
            return EIO;
    }
}

int FailWithLastError() {
    errno = ToErrno(::GetLastError());
    return -1;
}

// The handle still belongs to the descriptor, so callers must not close it. On failure errno is
// already set and they can return -1 directly.
HANDLE GetHandle(int nFd) {
    const intptr_t nHandle = ::_get_osfhandle(nFd);
    if (nHandle == -1) {
        errno = EBADF;
        return INVALID_HANDLE_VALUE;
    }
    return reinterpret_cast<HANDLE>(nHandle);
}

}  // namespace corvane::platform::win32
