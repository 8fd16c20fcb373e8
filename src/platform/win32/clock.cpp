#include "platform/clock.h"

namespace corvane::platform {

// time_t is 64 bits with mingw-w64 and MSVC, so moments after 2038 are kept.
static_assert(sizeof(std::time_t) == 8, "a 64-bit time_t");

std::tm UtcParts(int64_t nTime) {
    const std::time_t time = static_cast<std::time_t>(nTime);
    std::tm parts{};
    if (::gmtime_s(&parts, &time) != 0)
        parts = std::tm{};
    return parts;
}

std::tm LocalParts(int64_t nTime) {
    const std::time_t time = static_cast<std::time_t>(nTime);
    std::tm parts{};
    if (::localtime_s(&parts, &time) != 0)
        parts = std::tm{};
    return parts;
}

}  // namespace corvane::platform
