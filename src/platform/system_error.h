#pragma once

#include <string>

namespace corvane::platform {

// The operating system's own words for the last failed call of this thread (errno on POSIX,
// GetLastError() on Windows), in UTF-8, e.g. "No such file or directory". Read it right after the
// call that failed: any later call may overwrite the code.
std::string LastErrorText();

// The same for an error code the caller kept (an errno value, or a Windows error code).
std::string ErrorText(int nCode);

}  // namespace corvane::platform
