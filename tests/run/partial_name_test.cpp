#include <gtest/gtest.h>

#include <string>

#include "run/output_target.h"

namespace corvane {
namespace {

// The records of an unfinished run go beside the output, in its folder, under the output's
// name with ".partial" before the extension. The folder part ends at the system's separators:
// "\" is one on Windows and part of a name on POSIX.
TEST(PartialNameTest, BesideTheOutputInItsFolder) {
    struct SCase {
        const char* m_pszOutput;
        int m_n;
        const char* m_pszPartial;
    };
    const SCase kCases[] = {
        {"out.adi", 1, "out.partial.adi"},
        {"logs/out.adi", 2, "logs/out.partial-2.adi"},
        {"logs.d/out", 1, "logs.d/out.partial"},
        {"logs/.adi", 1, "logs/.adi.partial"},
#ifdef _WIN32
        {"C:\\logs.d\\out.adi", 1, "C:\\logs.d\\out.partial.adi"},
        {"C:\\logs.d\\out", 3, "C:\\logs.d\\out.partial-3"},
        {"C:/logs\\sub.d/out", 1, "C:/logs\\sub.d/out.partial"},
#else
        {"logs.d\\out", 1, "logs.partial.d\\out"},
#endif
    };
    for (const SCase& c : kCases)
        EXPECT_EQ(GetPartialName(c.m_pszOutput, c.m_n), c.m_pszPartial) << c.m_pszOutput;
}

}  // namespace
}  // namespace corvane
