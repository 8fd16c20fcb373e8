#pragma once

#include <cstdint>
#include <ctime>

namespace corvane::platform {

// The calendar parts of a moment given in seconds since 1970-01-01 00:00 UTC: in UTC, and in the
// user's local time zone. A moment the system cannot represent gives all parts zero.
std::tm UtcParts(int64_t nTime);
std::tm LocalParts(int64_t nTime);

}  // namespace corvane::platform
