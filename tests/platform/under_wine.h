#pragma once

#ifdef _WIN32
#include <windows.h>
#endif

namespace corvane::platform {

// Whether the test runs under Wine, which lacks some of what Windows does (it keeps the
// permissions a file was made with when its DACL is changed later).
inline bool IsUnderWine() {
#ifdef _WIN32
    const HMODULE hNtdll = ::GetModuleHandleW(L"ntdll.dll");
    return hNtdll != nullptr && ::GetProcAddress(hNtdll, "wine_get_version") != nullptr;
#else
    return false;
#endif
}

}  // namespace corvane::platform
