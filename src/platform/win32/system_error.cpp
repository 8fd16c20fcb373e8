#include "platform/system_error.h"

#include <windows.h>

namespace corvane::platform {

std::string LastErrorText() {
    return ErrorText(static_cast<int>(::GetLastError()));
}

std::string ErrorText(int nCode) {
    wchar_t* pText = nullptr;
    const DWORD nChars = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, static_cast<DWORD>(nCode), 0, reinterpret_cast<wchar_t*>(&pText), 0, nullptr);
    std::wstring text(pText ? pText : L"", nChars);
    if (pText)
        ::LocalFree(pText);
    while (!text.empty() && (text.back() == L'\r' || text.back() == L'\n' || text.back() == L'.'))
        text.pop_back();
    if (text.empty())
        return "Windows error " + std::to_string(nCode);
    const int nBytes = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                             nullptr, 0, nullptr, nullptr);
    std::string u8Text(static_cast<size_t>(nBytes), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), u8Text.data(),
                          nBytes, nullptr, nullptr);
    return u8Text;
}

}  // namespace corvane::platform
