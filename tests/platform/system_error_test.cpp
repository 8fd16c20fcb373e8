#include "platform/system_error.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>

namespace corvane::platform {
namespace {

// Code 2 is "file not found" on both systems (ENOENT, ERROR_FILE_NOT_FOUND): the text is the
// system's own sentence, without a trailing line end.
TEST(SystemErrorTest, SaysTheSystemsOwnWords) {
    std::string u8Text = ErrorText(2);
    ASSERT_FALSE(u8Text.empty());
    EXPECT_NE(u8Text.back(), '\n');
    std::transform(u8Text.begin(), u8Text.end(), u8Text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    EXPECT_NE(u8Text.find("file"), std::string::npos) << u8Text;
}

}  // namespace
}  // namespace corvane::platform
