#include "ui/corvane_app.h"

// Windows has no session runtime folder: Qt keeps its runtime files elsewhere there.
#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace {

// Without a session runtime folder Qt warns on every start and then uses /tmp/runtime-<user>.
// The same folder is named here when it is the user's own and private (mode 0700), so the
// program starts without the warning; otherwise Qt's own handling stays in charge.
void NameRuntimeFolder() {
    const char* pszRuntime = std::getenv("XDG_RUNTIME_DIR");
    if (pszRuntime != nullptr && *pszRuntime != '\0')
        return;
    const std::string u8Folder = "/tmp/runtime-" + std::to_string(::getuid());
    ::mkdir(u8Folder.c_str(), 0700);
    struct stat st {};
    if (::lstat(u8Folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid() &&
        (st.st_mode & 0777) == 0700)
        ::setenv("XDG_RUNTIME_DIR", u8Folder.c_str(), 1);
}

}  // namespace
#endif

int main(int argc, char** argv) {
#ifndef _WIN32
    NameRuntimeFolder();
#endif
    corvane::CCorvaneApp app(argc, argv);
    return app.InitInstance();
}
