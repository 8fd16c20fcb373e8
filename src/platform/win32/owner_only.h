#pragma once

// Owner-only access on Windows, where POSIX has modes 0600 and 0700: a protected DACL (nothing
// inherited from the folder above) with one entry that gives the current user full access.
// Not part of the layer's interface.

#include <windows.h>

#include <vector>

namespace corvane::platform::win32 {

// The current user's SID, from the process token; empty when it cannot be read.
std::vector<unsigned char> GetUserSid();

class COwnerOnlySecurity {
public:
    // bFolder: the entry is inherited by what is made in the folder.
    explicit COwnerOnlySecurity(bool bFolder);
    COwnerOnlySecurity(const COwnerOnlySecurity&) = delete;
    COwnerOnlySecurity& operator=(const COwnerOnlySecurity&) = delete;

    // false (errno set) when the user's SID or the DACL could not be made.
    bool IsValid() const { return m_bValid; }
    // For CreateFileW and CreateDirectoryW: the new file or folder gets the DACL.
    SECURITY_ATTRIBUTES* GetAttributes() { return m_bValid ? &m_attributes : nullptr; }
    // Sets the DACL on an open file or folder; 0, or -1 with errno.
    int ApplyTo(HANDLE hFile);

private:
    bool m_bValid = false;
    std::vector<unsigned char> m_vecSid;
    std::vector<unsigned char> m_vecAcl;
    SECURITY_DESCRIPTOR m_descriptor{};
    SECURITY_ATTRIBUTES m_attributes{};
};

}  // namespace corvane::platform::win32
