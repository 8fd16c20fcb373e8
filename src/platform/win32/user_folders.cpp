#include "platform/user_folders.h"

// shlobj.h brings windows.h and the known folders' ids in the order they need.
#include <shlobj.h>

#include <cstdlib>

#include "platform/paths.h"
#include "platform/win32/file_support.h"

namespace corvane::platform {

std::string GetCacheHome() {
    // The variable in UTF-16, as the environment holds it.
    if (const wchar_t* pszCache = ::_wgetenv(L"XDG_CACHE_HOME")) {
        const std::string u8Cache = win32::Narrow(pszCache);
        if (IsAbsolutePath(u8Cache))
            return u8Cache;
    }
    PWSTR pszFolder = nullptr;
    std::string u8Folder;
    if (SUCCEEDED(
            ::SHGetKnownFolderPath(FOLDERID_LocalAppData, KF_FLAG_CREATE, nullptr, &pszFolder)))
        u8Folder = win32::Narrow(pszFolder);
    ::CoTaskMemFree(pszFolder);
    return u8Folder;
}

}  // namespace corvane::platform
