/*
 * Turns errno values into message text with the C library's strerror.
 */
#include "platform/system_error.h"

#include <cerrno>
#include <cstring>

namespace corvane::platform {

std::string LastErrorText() {
    return ErrorText(errno);
}

std::string ErrorText(int nCode) {
    return std::strerror(nCode);
}

}  // namespace corvane::platform
