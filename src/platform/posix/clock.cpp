/*
 * Breaks a time in seconds into calendar parts with the reentrant POSIX calls, which write into
 * the caller's own struct instead of shared static storage.
 */
#include "platform/clock.h"

namespace corvane::platform {

std::tm UtcParts(int64_t nTime) {
    const std::time_t time = static_cast<std::time_t>(nTime);
    std::tm parts{};
    if (::gmtime_r(&time, &parts) == nullptr)
        parts = std::tm{};
    return parts;
}

std::tm LocalParts(int64_t nTime) {
    const std::time_t time = static_cast<std::time_t>(nTime);
    std::tm parts{};
    if (::localtime_r(&time, &parts) == nullptr)
        parts = std::tm{};
    return parts;
}

}  // namespace corvane::platform
