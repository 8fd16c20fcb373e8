/*
 * Tells whether a path is absolute, what it comes to once links are followed, and where a link
 * points. ResolvePath and ReadLinkTarget both open the path, ask the system through the handle,
 * save the last error before closing it, and strip the long-path prefix from a full path.
 * FILE_FLAG_OPEN_REPARSE_POINT makes ReadLinkTarget see the link itself instead of what it leads
 * to; FILE_FLAG_BACKUP_SEMANTICS lets both open folders.
 */
#include "platform/paths.h"

#include <windows.h>
#include <winioctl.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/win32/file_support.h"

namespace corvane::platform {

using win32::FailWithLastError;
using win32::Narrow;
using win32::Widen;

namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// The reparse data of a symbolic link or a junction, as the file system keeps it (the
// user-mode headers do not declare it).
struct SReparseData {
    DWORD m_nTag;
    WORD m_nDataBytes;
    WORD m_nReserved;
    WORD m_nSubstituteOffset;
    WORD m_nSubstituteBytes;
    WORD m_nPrintOffset;
    WORD m_nPrintBytes;
};
constexpr ULONG kSymlinkRelative = 1;

// "\\?\C:\x" is "C:\x", "\\?\UNC\server\x" is "\\server\x".
std::wstring WithoutLongPrefix(std::wstring path) {
    // The UNC form is tried first, since the plain prefix matches it too. Position 7 is the
    // backslash after UNC, so one more in front makes the two that begin a server path.
    if (path.rfind(L"\\\\?\\UNC\\", 0) == 0)
        return L"\\" + path.substr(7);
    if (path.rfind(L"\\\\?\\", 0) == 0 || path.rfind(L"\\??\\", 0) == 0)
        return path.substr(4);
    return path;
}

}  // namespace

// A leading slash is enough, even with no drive named. "C:/x" passes, but "C:x" does not: it is
// relative to the current folder of its drive.
bool IsAbsolutePath(const std::string& u8Path) {
    if (!u8Path.empty() && (u8Path[0] == '/' || u8Path[0] == '\\'))
        return true;
    return u8Path.size() >= 3 && u8Path[1] == ':' && (u8Path[2] == '/' || u8Path[2] == '\\');
}

int ResolvePath(const std::string& u8Path, std::string& u8Resolved) {
    const HANDLE hFile = ::CreateFileW(Widen(u8Path).c_str(), FILE_READ_ATTRIBUTES, kShareAll,
                                       nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (hFile == INVALID_HANDLE_VALUE)
        return FailWithLastError();
    std::wstring path(MAX_PATH, L'\0');
    DWORD nChars = 0;
    for (;;) {
        // A buffer that is large enough gives the length without the terminator, a small one the
        // size needed with it, so only a count below the buffer's size is a finished path. The
        // loop asks again after growing, as the path may have become longer meanwhile.
        nChars = ::GetFinalPathNameByHandleW(hFile, path.data(), static_cast<DWORD>(path.size()),
                                             FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        if (nChars == 0 || nChars < path.size())
            break;
        path.resize(nChars + 1);
    }
    const DWORD nError = ::GetLastError();
    ::CloseHandle(hFile);
    if (nChars == 0) {
        errno = win32::ToErrno(nError);
        return -1;
    }
    path.resize(nChars);
    u8Resolved = Narrow(WithoutLongPrefix(path));
    return 0;
}

int ReadLinkTarget(const std::string& u8Path, std::string& u8Target) {
    const HANDLE hLink = ::CreateFileW(
        Widen(u8Path).c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
        FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (hLink == INVALID_HANDLE_VALUE)
        return FailWithLastError();
    std::vector<unsigned char> vecData(MAXIMUM_REPARSE_DATA_BUFFER_SIZE);
    DWORD nBytes = 0;
    const BOOL bRead = ::DeviceIoControl(hLink, FSCTL_GET_REPARSE_POINT, nullptr, 0, vecData.data(),
                                         static_cast<DWORD>(vecData.size()), &nBytes, nullptr);
    const DWORD nError = ::GetLastError();
    ::CloseHandle(hLink);
    if (!bRead) {
        // A plain file or folder is reported as EINVAL, as POSIX readlink does.
        errno = nError == ERROR_NOT_A_REPARSE_POINT ? EINVAL : win32::ToErrno(nError);
        return -1;
    }
    SReparseData head{};
    if (nBytes < sizeof head) {
        errno = EINVAL;
        return -1;
    }
    std::memcpy(&head, vecData.data(), sizeof head);
    // A symbolic link has a flags word before its names, a junction none.
    size_t nNames = sizeof head;
    bool bRelative = false;
    if (head.m_nTag == IO_REPARSE_TAG_SYMLINK) {
        ULONG nFlags = 0;
        std::memcpy(&nFlags, vecData.data() + nNames, sizeof nFlags);
        bRelative = (nFlags & kSymlinkRelative) != 0;
        nNames += sizeof nFlags;
    } else if (head.m_nTag != IO_REPARSE_TAG_MOUNT_POINT) {
        errno = EINVAL;  // a reparse point of another kind is no link
        return -1;
    }
    const bool bPrint = head.m_nPrintBytes != 0;
    // The offsets count bytes from where the names begin: byte 16 for a junction, byte 20 for a
    // symbolic link. A symbolic link's print name of 8 bytes at offset 0 is bytes 20 to 27, which
    // make 4 characters.
    const size_t nOffset = nNames + (bPrint ? head.m_nPrintOffset : head.m_nSubstituteOffset);
    const size_t nNameBytes = bPrint ? head.m_nPrintBytes : head.m_nSubstituteBytes;
    // The offset and length come from the reparse data itself, so they are held against the bytes
    // returned before anything is copied.
    if (nOffset + nNameBytes > nBytes) {
        errno = EINVAL;
        return -1;
    }
    std::wstring target(nNameBytes / sizeof(wchar_t), L'\0');
    std::memcpy(target.data(), vecData.data() + nOffset, target.size() * sizeof(wchar_t));
    u8Target = Narrow(bRelative ? target : WithoutLongPrefix(target));
    return 0;
}

}  // namespace corvane::platform
