/*
 * Offers POSIX-like file calls over Win32, with C runtime descriptors on the outside and errors in
 * errno. OpenFile translates its flags for CreateFileW and wraps the handle in a descriptor, from
 * which later calls get the handle back through GetHandle or which they pass to the runtime.
 * Questions about a file end in FillInfo, reached from a descriptor or through PathInfo, which
 * opens the path just for that.
 */
#include "platform/file.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cerrno>
#include <climits>
#include <memory>

#include "platform/win32/file_support.h"
#include "platform/win32/owner_only.h"

namespace corvane::platform {

using win32::FailWithLastError;
using win32::GetHandle;
using win32::Widen;

namespace {

// Sharing deletion as well lets others rename or remove a file while it is open here, as POSIX
// does; without it they would meet a sharing violation.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// Other reparse tags mark things that are not links, so those files and folders are reported by
// their ordinary kind.
bool IsLinkTag(DWORD nTag) {
    return nTag == IO_REPARSE_TAG_SYMLINK || nTag == IO_REPARSE_TAG_MOUNT_POINT;
}

// Whether the handle, opened without following a reparse point, is a symbolic link or a
// junction.
bool IsLinkHandle(HANDLE hFile) {
    FILE_ATTRIBUTE_TAG_INFO tag{};
    return ::GetFileInformationByHandleEx(hFile, FileAttributeTagInfo, &tag, sizeof tag) &&
           (tag.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 && IsLinkTag(tag.ReparseTag);
}

// bLinkItself has an effect only on a handle opened with FILE_FLAG_OPEN_REPARSE_POINT; otherwise
// the handle is already the target's.
int FillInfo(HANDLE hFile, bool bLinkItself, SFileInfo& info) {
    info = SFileInfo();
    const DWORD nType = ::GetFileType(hFile);
    if (nType != FILE_TYPE_DISK) {
        // FILE_TYPE_UNKNOWN is both a valid answer and the sign of failure; only the last error
        // tells them apart.
        if (nType == FILE_TYPE_UNKNOWN && ::GetLastError() != NO_ERROR)
            return FailWithLastError();
        info.m_eKind = EFileKind::kOther;  // a console, a device or a pipe
        info.m_nMode = 0666;
        info.m_nLinks = 1;
        return 0;
    }
    BY_HANDLE_FILE_INFORMATION data{};
    if (!::GetFileInformationByHandle(hFile, &data))
        return FailWithLastError();
    if (bLinkItself && IsLinkHandle(hFile))
        info.m_eKind = EFileKind::kLink;
    else if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        info.m_eKind = EFileKind::kFolder;
    else
        info.m_eKind = EFileKind::kRegular;
    info.m_nSize = (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    info.m_nDevice = data.dwVolumeSerialNumber;
    // The index identifies a file only within its volume, so two files are the same when both
    // m_nDevice and m_nInode match.
    info.m_nInode = (static_cast<uint64_t>(data.nFileIndexHigh) << 32) | data.nFileIndexLow;
    info.m_nLinks = data.nNumberOfLinks;
    // Only the read-only attribute is consulted, not the access list. A writable folder comes out
    // as 0666 | 0111 = 0777, a read-only file as 0444.
    info.m_nMode = (data.dwFileAttributes & FILE_ATTRIBUTE_READONLY) ? 0444 : 0666;
    if (info.m_eKind == EFileKind::kFolder)
        info.m_nMode |= 0111;
    return 0;
}

int PathInfo(const std::string& u8Path, bool bLinkItself, SFileInfo& info) {
    // Without backup semantics CreateFileW refuses to open a folder.
    const DWORD nFlags =
        FILE_FLAG_BACKUP_SEMANTICS | (bLinkItself ? FILE_FLAG_OPEN_REPARSE_POINT : 0);
    const HANDLE hFile = ::CreateFileW(Widen(u8Path).c_str(), FILE_READ_ATTRIBUTES, kShareAll,
                                       nullptr, OPEN_EXISTING, nFlags, nullptr);
    if (hFile == INVALID_HANDLE_VALUE)
        return FailWithLastError();
    const int nResult = FillInfo(hFile, bLinkItself, info);
    // Kept across the close, so the caller sees the reason FillInfo failed.
    const int nErrno = errno;
    ::CloseHandle(hFile);
    errno = nErrno;
    return nResult;
}

bool IsFolder(const std::wstring& path) {
    const DWORD nAttributes = ::GetFileAttributesW(path.c_str());
    return nAttributes != INVALID_FILE_ATTRIBUTES && (nAttributes & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace

int OpenFile(const std::string& u8Path, unsigned nFlags, unsigned nMode) {
    const std::wstring path = Widen(u8Path);
    // The access mode is a value in the low two bits, hence compared whole and not tested bit by
    // bit.
    const unsigned nAccessFlag = nFlags & 3u;
    DWORD nAccess = GENERIC_READ;
    if (nAccessFlag == kOpenWrite)
        nAccess = GENERIC_WRITE;
    else if (nAccessFlag == kOpenReadWrite)
        nAccess = GENERIC_READ | GENERIC_WRITE;
    DWORD nDisposition = OPEN_EXISTING;
    // Exclusive is tested before truncate: with create, exclusive and truncate together, an
    // existing file makes the call fail and keeps its contents.
    if ((nFlags & kOpenCreate) && (nFlags & kOpenExclusive))
        nDisposition = CREATE_NEW;
    else if ((nFlags & kOpenCreate) && (nFlags & kOpenTruncate))
        nDisposition = CREATE_ALWAYS;
    else if (nFlags & kOpenCreate)
        nDisposition = OPEN_ALWAYS;
    else if (nFlags & kOpenTruncate)
        nDisposition = TRUNCATE_EXISTING;
    // The owner's write bit decides the attribute of a newly created file: 0644 gives a normal
    // file, 0444 a read-only one.
    DWORD nAttributes = (nMode & 0200) ? FILE_ATTRIBUTE_NORMAL : FILE_ATTRIBUTE_READONLY;
    // A folder opens for reading only, as on POSIX, where reading it then fails.
    if (nAccessFlag == kOpenRead)
        nAttributes |= FILE_FLAG_BACKUP_SEMANTICS;
    // Not following the last link also keeps a new file from being made at a link's target.
    if ((nFlags & kOpenNoFollow) || nDisposition == CREATE_NEW)
        nAttributes |= FILE_FLAG_OPEN_REPARSE_POINT;
    // A file created for this user alone (no permission for group or others, as 0600) gets a
    // DACL that admits the user alone. The handle is not inherited either way.
    std::unique_ptr<win32::COwnerOnlySecurity> pOwnerOnly;
    // 0600 & 077 is 0 and takes this branch; 0644 & 077 is 044 and does not. The object must
    // outlive CreateFileW, which reads the attributes from it.
    if ((nFlags & kOpenCreate) && (nMode & 077) == 0) {
        pOwnerOnly = std::make_unique<win32::COwnerOnlySecurity>(false);
        if (!pOwnerOnly->IsValid())
            return -1;
    }
    const HANDLE hFile = ::CreateFileW(path.c_str(), nAccess, kShareAll,
                                       pOwnerOnly ? pOwnerOnly->GetAttributes() : nullptr,
                                       nDisposition, nAttributes, nullptr);
    if (hFile == INVALID_HANDLE_VALUE) {
        // Taken before IsFolder, whose own system call may overwrite it. Windows answers an
        // attempt to write a folder with access denied, where POSIX says EISDIR.
        const DWORD nError = ::GetLastError();
        errno = nError == ERROR_ACCESS_DENIED && nAccessFlag != kOpenRead && IsFolder(path)
                    ? EISDIR
                    : win32::ToErrno(nError);
        return -1;
    }
    // The reparse flag opens the link itself instead of failing, so a link has to be recognised
    // here and refused.
    if ((nFlags & kOpenNoFollow) && IsLinkHandle(hFile)) {
        ::CloseHandle(hFile);
        errno = ELOOP;
        return -1;
    }
    // On success the descriptor owns the handle and _close ends both; on failure the handle is
    // still ours to close. Binary mode keeps line ends unchanged.
    const int nFd = ::_open_osfhandle(reinterpret_cast<intptr_t>(hFile),
                                      _O_BINARY | (nAccessFlag == kOpenRead ? _O_RDONLY : 0));
    if (nFd < 0) {
        ::CloseHandle(hFile);
        errno = EMFILE;
    }
    return nFd;
}

int CloseFile(int nFd) {
    return ::_close(nFd);
}

int64_t ReadFrom(int nFd, void* pDest, size_t nBytes) {
    // The runtime returns the count as an int, so a larger request is cut to INT_MAX and callers
    // must be ready for a short read.
    const unsigned nChunk = nBytes > INT_MAX ? INT_MAX : static_cast<unsigned>(nBytes);
    return ::_read(nFd, pDest, nChunk);
}

int64_t ReadAt(int nFd, void* pDest, size_t nBytes, uint64_t nOffset) {
    const HANDLE hFile = GetHandle(nFd);
    if (hFile == INVALID_HANDLE_VALUE)
        return -1;
    // The offset goes along with the read, so no separate seek is needed. It is split in halves:
    // 0x100000010 becomes OffsetHigh 1 and Offset 0x10.
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(nOffset & 0xffffffffu);
    at.OffsetHigh = static_cast<DWORD>(nOffset >> 32);
    const DWORD nChunk = nBytes > 0x40000000u ? 0x40000000u : static_cast<DWORD>(nBytes);
    DWORD nRead = 0;
    if (!::ReadFile(hFile, pDest, nChunk, &nRead, &at)) {
        const DWORD nError = ::GetLastError();
        // With an offset given, the end of the file arrives as an error, as does a pipe whose
        // writer has gone; both become the 0 of a POSIX read.
        if (nError == ERROR_HANDLE_EOF || nError == ERROR_BROKEN_PIPE)
            return 0;
        errno = win32::ToErrno(nError);
        return -1;
    }
    return nRead;
}

int64_t WriteTo(int nFd, const void* pSource, size_t nBytes) {
    const unsigned nChunk = nBytes > INT_MAX ? INT_MAX : static_cast<unsigned>(nBytes);
    return ::_write(nFd, pSource, nChunk);
}

int FlushToDisk(int nFd) {
    const HANDLE hFile = GetHandle(nFd);
    if (hFile == INVALID_HANDLE_VALUE)
        return -1;
    if (::GetFileType(hFile) != FILE_TYPE_DISK) {
        errno = EINVAL;  // a console or a pipe has no disk to reach
        return -1;
    }
    return ::FlushFileBuffers(hFile) ? 0 : FailWithLastError();
}

int ResizeFile(int nFd, uint64_t nSize) {
    // Returns the error code itself, which is therefore copied to errno.
    const errno_t nError = ::_chsize_s(nFd, static_cast<__int64>(nSize));
    if (nError != 0) {
        errno = nError;
        return -1;
    }
    return 0;
}

int ResizeFile(const std::string& u8Path, uint64_t nSize) {
    // Opened without kOpenCreate, so a missing file is an error and is not created.
    const int nFd = OpenFile(u8Path, kOpenWrite);
    if (nFd < 0)
        return -1;
    const int nResult = ResizeFile(nFd, nSize);
    const int nErrno = errno;
    ::_close(nFd);
    errno = nErrno;
    return nResult;
}

int GetFileInfo(int nFd, SFileInfo& info) {
    const HANDLE hFile = GetHandle(nFd);
    if (hFile == INVALID_HANDLE_VALUE)
        return -1;
    return FillInfo(hFile, false, info);
}

int GetPathInfo(const std::string& u8Path, SFileInfo& info) {
    return PathInfo(u8Path, false, info);
}

int GetLinkInfo(const std::string& u8Path, SFileInfo& info) {
    return PathInfo(u8Path, true, info);
}

bool PathExists(const std::string& u8Path) {
    return ::GetFileAttributesW(Widen(u8Path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool MayWrite(const std::string& u8Path) {
    // Asks by really opening for writing, which takes the access list into account; nothing is
    // written, and backup semantics admits folders.
    const HANDLE hFile = ::CreateFileW(Widen(u8Path).c_str(), GENERIC_WRITE, kShareAll, nullptr,
                                       OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    // FailWithLastError returns -1, so the comparison yields false while errno is set on the way.
    if (hFile == INVALID_HANDLE_VALUE)
        return FailWithLastError() == 0;
    ::CloseHandle(hFile);
    return true;
}

int RemoveFile(const std::string& u8Path) {
    return ::DeleteFileW(Widen(u8Path).c_str()) ? 0 : FailWithLastError();
}

}  // namespace corvane::platform
