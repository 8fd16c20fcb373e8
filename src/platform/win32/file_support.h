#pragma once

// Helpers shared by the Win32 implementations of the file calls; not part of the layer's
// interface.

#include <windows.h>

#include <string>

namespace corvane::platform::win32 {

// UTF-8 inside the program, UTF-16 for the system's W calls.
std::wstring Widen(const std::string& u8Text);
std::string Narrow(const std::wstring& text);

// The errno nearest to a Windows error code (EIO for one without a near errno).
int ToErrno(DWORD nError);
// errno set from GetLastError(); returns -1 for the caller to pass on.
int FailWithLastError();

// The system handle behind a descriptor, INVALID_HANDLE_VALUE (errno EBADF) for none.
HANDLE GetHandle(int nFd);

}  // namespace corvane::platform::win32
