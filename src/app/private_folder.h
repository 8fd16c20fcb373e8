#pragma once

#include <filesystem>

namespace corvane {

// Makes the folder and every missing folder above it with mode 0700; folders that exist keep
// their mode. 0 when the folder exists on return.
int CreatePrivateFolder(const std::filesystem::path& pathFolder);

}  // namespace corvane
