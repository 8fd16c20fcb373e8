/*
 * Turns Windows error codes into UTF-8 text that can stand inside a longer message.
 */
#include "platform/system_error.h"

#include "platform/win32/file_support.h"

#include <windows.h>

namespace corvane::platform {

std::string LastErrorText() {
    // Must come before any other system call that could replace the last error.
    return ErrorText(static_cast<int>(::GetLastError()));
}

std::string ErrorText(int nCode) {
    wchar_t* pText = nullptr;
    // With ALLOCATE_BUFFER the system stores a pointer to its own buffer, hence the cast.
    // IGNORE_INSERTS leaves placeholders such as %1 alone, as there are no arguments for them.
    const DWORD nChars = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, static_cast<DWORD>(nCode), 0, reinterpret_cast<wchar_t*>(&pText), 0, nullptr);
    std::wstring text(pText ? pText : L"", nChars);
    if (pText)
        ::LocalFree(pText);
    // "Access is denied.\r\n" becomes "Access is denied".
    while (!text.empty() && (text.back() == L'\r' || text.back() == L'\n' || text.back() == L'.'))
        text.pop_back();
    if (text.empty())
        return "Windows error " + std::to_string(nCode);
    return win32::Narrow(text);
}

}  // namespace corvane::platform
