#include "platform/private_memory.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace corvane::platform {
namespace {

// Kept for the rest of the process's life, so tried in a child: private afterwards, and not
// before (a test program starts as every other one does).
TEST(PrivateMemoryDeathTest, KeepsTheProcessPrivateFromThenOn) {
#if !defined(__linux__) && !defined(_WIN32)
    GTEST_SKIP() << "only Linux and Windows have a switch for it";
#endif
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto Run = [] {
        const bool bBefore = IsMemoryPrivate();
        const int nResult = KeepMemoryPrivate();
        std::_Exit(!bBefore && nResult == 0 && IsMemoryPrivate() ? 0 : 1);
    };
    EXPECT_EXIT(Run(), testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace corvane::platform
