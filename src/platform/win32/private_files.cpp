/*
 * Makes files and folders accessible to their user alone, and reports who owns them and whom their
 * DACL lets in. The setting side goes through COwnerOnlySecurity, either at creation or on an open
 * handle. The reporting side goes through InspectAccess, which boils the owner and the DACL down
 * to an SAccess; OwnershipOf and IsOpenToOthers read their answers from that. MakePathPrivate
 * joins the two: it inspects first and sets a new DACL only where needed. Functions that open a
 * handle of their own close it and carry errno over the close.
 */
#include "platform/private_files.h"

#include <aclapi.h>
#include <windows.h>

#include <cerrno>
#include <vector>

#include "platform/win32/file_support.h"
#include "platform/win32/owner_only.h"

namespace corvane::platform {

using win32::FailWithLastError;
using win32::GetHandle;
using win32::Widen;

namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
// What lets an account change a file or folder, or what is in it, or who may.
constexpr DWORD kWriteRights = FILE_WRITE_DATA | FILE_APPEND_DATA | FILE_WRITE_EA |
                               FILE_WRITE_ATTRIBUTES | FILE_DELETE_CHILD | DELETE | WRITE_DAC |
                               WRITE_OWNER | GENERIC_WRITE | GENERIC_ALL;

// Who is trusted with a file of the user's besides the user: the system itself and the
// administrators, who may take any file anyway.
bool IsTrusted(PSID pSid, PSID pUser) {
    // CREATOR OWNER is a placeholder that inheritance replaces with the SID of whoever makes the
    // new object, so an entry naming it does not stand for another account.
    return ::EqualSid(pSid, pUser) || ::IsWellKnownSid(pSid, WinLocalSystemSid) ||
           ::IsWellKnownSid(pSid, WinBuiltinAdministratorsSid) ||
           ::IsWellKnownSid(pSid, WinCreatorOwnerSid);
}

// Whether the owner is this user, or a group of this user's (the administrators own what an
// elevated program makes).
bool IsOwnedByUser(PSID pOwner, PSID pUser) {
    // Only a group enabled in the token counts. A file owned by the administrators is therefore
    // the user's own in an elevated process, but not in one whose token has that group for denials
    // only.
    BOOL bMember = FALSE;
    return ::EqualSid(pOwner, pUser) ||
           (::CheckTokenMembership(nullptr, pOwner, &bMember) && bMember);
}

// What InspectAccess finds. m_bOthersMayWrite is the narrower finding: an entry that sets it sets
// m_bOpenToOthers as well.
struct SAccess {
    bool m_bOwn = false;
    bool m_bOthersMayWrite = false;
    bool m_bOpenToOthers = false;
};

// The owner and the DACL's allowed entries of an open file or folder (opened with READ_CONTROL).
int InspectAccess(HANDLE hFile, SAccess& access) {
    std::vector<unsigned char> vecUser = win32::GetUserSid();
    if (vecUser.empty()) {
        errno = EACCES;
        return -1;
    }
    const PSID pUser = vecUser.data();
    PSID pOwner = nullptr;
    PACL pDacl = nullptr;
    PSECURITY_DESCRIPTOR pDescriptor = nullptr;
    // pOwner and pDacl point into pDescriptor, so it is freed only after the last entry has been
    // looked at.
    const DWORD nError = ::GetSecurityInfo(hFile, SE_FILE_OBJECT,
                                           OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
                                           &pOwner, nullptr, &pDacl, nullptr, &pDescriptor);
    if (nError != ERROR_SUCCESS) {
        errno = win32::ToErrno(nError);
        return -1;
    }
    access = SAccess();
    // Settled before the loop, which passes over the owner's entries only when the owner counts as
    // this user.
    access.m_bOwn = pOwner != nullptr && IsOwnedByUser(pOwner, pUser);
    if (pDacl == nullptr) {
        // No DACL at all: everyone may do everything.
        access.m_bOthersMayWrite = true;
        access.m_bOpenToOthers = true;
    }
    // An empty DACL, unlike an absent one, lets nobody in and leaves both flags false. Entries
    // that deny are not weighed against those that allow, and inherit-only ones do not apply to
    // this object. A read-only entry for another account sets m_bOpenToOthers alone; one that
    // includes DELETE sets both flags.
    for (DWORD i = 0; pDacl != nullptr && i < pDacl->AceCount; ++i) {
        void* pAce = nullptr;
        if (!::GetAce(pDacl, i, &pAce))
            continue;
        const ACE_HEADER* pHeader = static_cast<const ACE_HEADER*>(pAce);
        if (pHeader->AceType != ACCESS_ALLOWED_ACE_TYPE || (pHeader->AceFlags & INHERIT_ONLY_ACE))
            continue;
        ACCESS_ALLOWED_ACE* pAllowed = static_cast<ACCESS_ALLOWED_ACE*>(pAce);
        const PSID pSid = &pAllowed->SidStart;
        if (IsTrusted(pSid, pUser) || (access.m_bOwn && ::EqualSid(pSid, pOwner)))
            continue;
        if (pAllowed->Mask != 0)
            access.m_bOpenToOthers = true;
        if (pAllowed->Mask & kWriteRights)
            access.m_bOthersMayWrite = true;
    }
    ::LocalFree(pDescriptor);
    return 0;
}

int OwnershipOf(HANDLE hFile, EOwnership& eOwnership) {
    SAccess access;
    if (InspectAccess(hFile, access) != 0)
        return -1;
    // A foreign owner outranks the rest: such a file is kOtherUser whatever its entries allow.
    eOwnership = !access.m_bOwn             ? EOwnership::kOtherUser
                 : access.m_bOthersMayWrite ? EOwnership::kOthersMayWrite
                                            : EOwnership::kOwn;
    return 0;
}

}  // namespace

int MakePrivateFolder(const std::string& u8Path) {
    win32::COwnerOnlySecurity security(true);
    if (!security.IsValid())
        return -1;
    // The DACL goes in with the creation, so the folder does not exist for a moment with inherited
    // access. A name already taken is a failure, and the existing folder keeps its DACL.
    return ::CreateDirectoryW(Widen(u8Path).c_str(), security.GetAttributes())
               ? 0
               : FailWithLastError();
}

int MakeFilePrivate(int nFd) {
    const HANDLE hFile = GetHandle(nFd);
    if (hFile == INVALID_HANDLE_VALUE)
        return -1;
    // The descriptor's own handle may lack the right to change the DACL: one more handle that
    // has it.
    const HANDLE hControl = ::ReOpenFile(hFile, READ_CONTROL | WRITE_DAC, kShareAll, 0);
    if (hControl == INVALID_HANDLE_VALUE)
        return FailWithLastError();
    win32::COwnerOnlySecurity security(false);
    const int nResult = security.ApplyTo(hControl);
    // Taken before the close, so that the caller gets the errno of ApplyTo or of the security
    // object's constructor.
    const int nErrno = errno;
    ::CloseHandle(hControl);
    errno = nErrno;
    return nResult;
}

int MakePathPrivate(const std::string& u8Path) {
    // The flags open folders too, and a link itself rather than its target. A reparse point is
    // then left as it is, with 0 as the result.
    const HANDLE hFile = ::CreateFileW(
        Widen(u8Path).c_str(), READ_CONTROL | WRITE_DAC, kShareAll, nullptr, OPEN_EXISTING,
        FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (hFile == INVALID_HANDLE_VALUE)
        return FailWithLastError();
    BY_HANDLE_FILE_INFORMATION data{};
    int nResult = 0;
    if (!::GetFileInformationByHandle(hFile, &data)) {
        nResult = FailWithLastError();
    } else if ((data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
        SAccess access;
        // A DACL that lets no others in stays untouched. When the access cannot be read, the new
        // DACL is set anyway, and the result is that of ApplyTo.
        if (InspectAccess(hFile, access) != 0 || access.m_bOpenToOthers) {
            win32::COwnerOnlySecurity security((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) !=
                                               0);
            nResult = security.ApplyTo(hFile);
        }
    }
    const int nErrno = errno;
    ::CloseHandle(hFile);
    errno = nErrno;
    return nResult;
}

int GetOwnership(int nFd, EOwnership& eOwnership) {
    const HANDLE hFile = GetHandle(nFd);
    if (hFile == INVALID_HANDLE_VALUE)
        return -1;
    // The handle belongs to the descriptor, so it is not closed here.
    return OwnershipOf(hFile, eOwnership);
}

int GetOwnership(const std::string& u8Path, EOwnership& eOwnership) {
    // A link is opened itself, so the answer is about the link and not its target.
    const HANDLE hFile =
        ::CreateFileW(Widen(u8Path).c_str(), READ_CONTROL, kShareAll, nullptr, OPEN_EXISTING,
                      FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (hFile == INVALID_HANDLE_VALUE)
        return FailWithLastError();
    const int nResult = OwnershipOf(hFile, eOwnership);
    const int nErrno = errno;
    ::CloseHandle(hFile);
    errno = nErrno;
    return nResult;
}

bool IsOpenToOthers(int nFd) {
    const HANDLE hFile = GetHandle(nFd);
    SAccess access;
    // The result is also false when the descriptor has no handle or the access cannot be read.
    return hFile != INVALID_HANDLE_VALUE && InspectAccess(hFile, access) == 0 &&
           access.m_bOpenToOthers;
}

}  // namespace corvane::platform
