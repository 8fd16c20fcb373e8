#include "platform/private_memory.h"

#include <windows.h>
// windows.h first: the access-control headers need its types.
#include <aclapi.h>

#include <vector>

namespace corvane::platform {

namespace {

// What the user keeps on the process: seeing it, waiting for it, ending it.
constexpr DWORD kAllowedAccess =
    PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE | PROCESS_TERMINATE;

// The rights that reach into the process's memory or threads.
constexpr DWORD kMemoryAccess = PROCESS_VM_READ | PROCESS_VM_WRITE | PROCESS_VM_OPERATION |
                                PROCESS_CREATE_THREAD | PROCESS_DUP_HANDLE;

// The user the process runs as, from its token; empty when the system does not say.
std::vector<BYTE> GetTokenUser() {
    HANDLE hToken = nullptr;
    if (::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &hToken) == 0)
        return {};
    DWORD nBytes = 0;
    ::GetTokenInformation(hToken, TokenUser, nullptr, 0, &nBytes);
    std::vector<BYTE> vecUser(nBytes);
    if (nBytes == 0 ||
        ::GetTokenInformation(hToken, TokenUser, vecUser.data(), nBytes, &nBytes) == 0)
        vecUser.clear();
    ::CloseHandle(hToken);
    return vecUser;
}

}  // namespace

int KeepMemoryPrivate() {
    const std::vector<BYTE> vecUser = GetTokenUser();
    if (vecUser.empty())
        return -1;
    PSID pUser = reinterpret_cast<const TOKEN_USER*>(vecUser.data())->User.Sid;
    const DWORD nAclBytes = sizeof(ACL) + sizeof(ACCESS_ALLOWED_ACE) + ::GetLengthSid(pUser);
    std::vector<BYTE> vecAcl(nAclBytes);
    auto* pAcl = reinterpret_cast<PACL>(vecAcl.data());
    if (::InitializeAcl(pAcl, nAclBytes, ACL_REVISION) == 0 ||
        ::AddAccessAllowedAce(pAcl, ACL_REVISION, kAllowedAccess, pUser) == 0)
        return -1;
    // Protected: no entry is inherited from the process's parent or the system's defaults.
    const DWORD nResult =
        ::SetSecurityInfo(::GetCurrentProcess(), SE_KERNEL_OBJECT,
                          DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION, nullptr,
                          nullptr, pAcl, nullptr);
    return nResult == ERROR_SUCCESS ? 0 : -1;
}

bool IsMemoryPrivate() {
    PACL pAcl = nullptr;
    PSECURITY_DESCRIPTOR pDescriptor = nullptr;
    if (::GetSecurityInfo(::GetCurrentProcess(), SE_KERNEL_OBJECT, DACL_SECURITY_INFORMATION,
                          nullptr, nullptr, &pAcl, nullptr, &pDescriptor) != ERROR_SUCCESS)
        return false;
    // Private when an access list exists and none of its entries grants a memory right.
    bool bPrivate = pAcl != nullptr;
    for (DWORD i = 0; bPrivate && i < pAcl->AceCount; ++i) {
        void* pAce = nullptr;
        if (::GetAce(pAcl, i, &pAce) == 0) {
            bPrivate = false;
            break;
        }
        const auto* pHeader = static_cast<const ACE_HEADER*>(pAce);
        if (pHeader->AceType == ACCESS_ALLOWED_ACE_TYPE &&
            (static_cast<const ACCESS_ALLOWED_ACE*>(pAce)->Mask &
             (kMemoryAccess | GENERIC_ALL | GENERIC_WRITE)) != 0)
            bPrivate = false;
    }
    ::LocalFree(pDescriptor);
    return bPrivate;
}

}  // namespace corvane::platform
