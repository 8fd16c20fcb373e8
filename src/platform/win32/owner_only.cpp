/*
 * Reads the current user's SID from the process token and builds from it a security descriptor
 * whose DACL holds that user's entry alone. The constructor does all the building; GetAttributes
 * then serves the calls that create something, and ApplyTo puts the same DACL on something already
 * open. After a failed constructor GetAttributes gives null and ApplyTo returns -1, leaving the
 * constructor's errno in place.
 */
#include "platform/win32/owner_only.h"

#include <aclapi.h>

#include <cerrno>

#include "platform/win32/file_support.h"

namespace corvane::platform::win32 {

std::vector<unsigned char> GetUserSid() {
    HANDLE hToken = nullptr;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &hToken))
        return {};
    // The first call only asks for the size. TOKEN_USER points at a SID inside its own buffer, so
    // the SID is copied out to stand by itself.
    DWORD nBytes = 0;
    ::GetTokenInformation(hToken, TokenUser, nullptr, 0, &nBytes);
    std::vector<unsigned char> vecUser(nBytes);
    std::vector<unsigned char> vecSid;
    if (nBytes != 0 && ::GetTokenInformation(hToken, TokenUser, vecUser.data(), nBytes, &nBytes)) {
        const PSID pSid = reinterpret_cast<TOKEN_USER*>(vecUser.data())->User.Sid;
        vecSid.resize(::GetLengthSid(pSid));
        ::CopySid(static_cast<DWORD>(vecSid.size()), vecSid.data(), pSid);
    }
    ::CloseHandle(hToken);
    return vecSid;
}

COwnerOnlySecurity::COwnerOnlySecurity(bool bFolder) : m_vecSid(GetUserSid()) {
    if (m_vecSid.empty()) {
        errno = EACCES;
        return;
    }
    // ACCESS_ALLOWED_ACE already counts the SID's first four bytes as SidStart, hence the
    // subtraction: a 28-byte SID gives 8 + 12 - 4 + 28 = 44 bytes.
    const DWORD nAclBytes = static_cast<DWORD>(sizeof(ACL) + sizeof(ACCESS_ALLOWED_ACE) -
                                               sizeof(DWORD) + m_vecSid.size());
    m_vecAcl.resize(nAclBytes);
    const PACL pAcl = reinterpret_cast<PACL>(m_vecAcl.data());
    const DWORD nInherit = bFolder ? (OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE) : 0;
    if (!::InitializeAcl(pAcl, nAclBytes, ACL_REVISION) ||
        !::AddAccessAllowedAceEx(pAcl, ACL_REVISION, nInherit, FILE_ALL_ACCESS, m_vecSid.data()) ||
        !::InitializeSecurityDescriptor(&m_descriptor, SECURITY_DESCRIPTOR_REVISION) ||
        !::SetSecurityDescriptorDacl(&m_descriptor, TRUE, pAcl, FALSE) ||
        !::SetSecurityDescriptorControl(&m_descriptor, SE_DACL_PROTECTED, SE_DACL_PROTECTED)) {
        FailWithLastError();
        return;
    }
    m_attributes.nLength = sizeof m_attributes;
    // The attributes point at the descriptor and the descriptor at m_vecAcl, so this object must
    // outlive every use of them.
    m_attributes.lpSecurityDescriptor = &m_descriptor;
    m_attributes.bInheritHandle = FALSE;
    m_bValid = true;
}

int COwnerOnlySecurity::ApplyTo(HANDLE hFile) {
    if (!m_bValid)
        return -1;
    // SetSecurityInfo returns its error rather than setting the last error. The handle needs
    // WRITE_DAC.
    const DWORD nError = ::SetSecurityInfo(
        hFile, SE_FILE_OBJECT, DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION,
        nullptr, nullptr, reinterpret_cast<PACL>(m_vecAcl.data()), nullptr);
    if (nError != ERROR_SUCCESS) {
        errno = ToErrno(nError);
        return -1;
    }
    return 0;
}

}  // namespace corvane::platform::win32
