/*
 * Builds a folder path from the top down by recursing into the parent first.
 */
#include "app/private_folder.h"

#include <sys/stat.h>

#include <cerrno>

namespace corvane {

int CreatePrivateFolder(const std::filesystem::path& pathFolder) {
    std::error_code ec;
    if (std::filesystem::is_directory(pathFolder, ec)) {
        return 0;
    }
    std::filesystem::path pathParent = pathFolder.parent_path();
    if (!pathParent.empty() && pathParent != pathFolder && CreatePrivateFolder(pathParent) != 0) {
        return -1;
    }
    if (mkdir(pathFolder.c_str(), 0700) != 0 && errno != EEXIST) {
        return -1;
    }
    // EEXIST also comes back when a plain file has the name, so the type is checked again.
    return std::filesystem::is_directory(pathFolder, ec) ? 0 : -1;
}

}  // namespace corvane
