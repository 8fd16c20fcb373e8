#pragma once

#include <string>

namespace corvane::platform {

// The folder under which the program keeps files it can make again (saved answers): the
// absolute path in XDG_CACHE_HOME when it holds one, on both systems; else ~/.cache on POSIX
// ("" when HOME is not set either) and the user's local application data on Windows
// (%LOCALAPPDATA%). The program's own folders, Pellan/Corvane, go under it.
std::string GetCacheHome();

}  // namespace corvane::platform
