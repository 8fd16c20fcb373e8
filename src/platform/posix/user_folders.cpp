/*
 * Chooses the cache folder from the environment.
 */
#include "platform/user_folders.h"

#include <cstdlib>

namespace corvane::platform {

std::string GetCacheHome() {
    const char* pszCache = std::getenv("XDG_CACHE_HOME");
    // A relative value is passed over, since its meaning would change with the working directory.
    if (pszCache != nullptr && pszCache[0] == '/')
        return pszCache;
    const char* pszHome = std::getenv("HOME");
    if (pszHome == nullptr || pszHome[0] == '\0')
        return "";
    return std::string(pszHome) + "/.cache";
}

}  // namespace corvane::platform
