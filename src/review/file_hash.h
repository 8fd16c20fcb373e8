#pragma once

#include <string>

namespace corvane {

// The SHA-256 of the file's bytes as 64 lower-case hex digits; 0, or -1 when the file cannot
// be read (errno set).
int HashFile(const std::string& u8Path, std::string& u8Hex);

}  // namespace corvane
