/*
 * Creates missing folders from the top down, recursing up to the nearest one that exists.
 */
#include "app/private_folder.h"

#include <cerrno>

#include "platform/paths.h"
#include "platform/private_files.h"

namespace corvane {

int CreatePrivateFolder(const std::filesystem::path& pathFolder) {
    std::error_code ec;
    if (std::filesystem::is_directory(pathFolder, ec)) {
        return 0;
    }
    std::filesystem::path pathParent = pathFolder.parent_path();
    // A relative "a" has an empty parent and "/" is its own: both end the recursion.
    if (!pathParent.empty() && pathParent != pathFolder && CreatePrivateFolder(pathParent) != 0) {
        return -1;
    }
    // EEXIST may mean another process made it first; the last check still rejects a non-folder
    // there.
    if (platform::MakePrivateFolder(platform::PathToUtf8(pathFolder)) != 0 && errno != EEXIST) {
        return -1;
    }
    return std::filesystem::is_directory(pathFolder, ec) ? 0 : -1;
}

}  // namespace corvane
