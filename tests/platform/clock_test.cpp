#include "platform/clock.h"

#include <gtest/gtest.h>

namespace corvane::platform {
namespace {

// Known moments, a leap day and one after 2038 among them (a 32-bit time would wrap there).
TEST(ClockTest, UtcPartsOfKnownMoments) {
    struct SCase {
        int64_t nTime;
        int nYear, nMonth, nDay, nHour, nMinute, nSecond, nWeekDay;
    };
    const SCase aCases[] = {
        {0, 1970, 1, 1, 0, 0, 0, 4},
        {951825599, 2000, 2, 29, 11, 59, 59, 2},
        {1798761599, 2026, 12, 31, 23, 59, 59, 4},
        {4102444800, 2100, 1, 1, 0, 0, 0, 5},
    };
    for (const SCase& c : aCases) {
        SCOPED_TRACE(c.nTime);
        const std::tm parts = UtcParts(c.nTime);
        EXPECT_EQ(parts.tm_year + 1900, c.nYear);
        EXPECT_EQ(parts.tm_mon + 1, c.nMonth);
        EXPECT_EQ(parts.tm_mday, c.nDay);
        EXPECT_EQ(parts.tm_hour, c.nHour);
        EXPECT_EQ(parts.tm_min, c.nMinute);
        EXPECT_EQ(parts.tm_sec, c.nSecond);
        EXPECT_EQ(parts.tm_wday, c.nWeekDay);
    }
}

// Whatever the machine's time zone, the local parts name the same moment again.
TEST(ClockTest, LocalPartsNameTheSameMoment) {
    for (const int64_t nTime : {int64_t{86400 * 365}, int64_t{1700000000}, int64_t{1720000000}}) {
        std::tm local = LocalParts(nTime);
        EXPECT_GE(local.tm_year, 70) << nTime;
        EXPECT_EQ(static_cast<int64_t>(std::mktime(&local)), nTime);
    }
}

}  // namespace
}  // namespace corvane::platform
