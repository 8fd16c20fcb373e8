#include "cli/stop_on_interrupt.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/end_request.h"
#include "run/partial_output.h"

namespace corvane {
namespace {

using platform::EEndRequest;

// The first Ctrl-C asks the run to stop; a new watch starts without it.
TEST(StopOnInterruptTest, FirstCtrlCAsksTheRunToStop) {
    {
        const CStopOnInterrupt stop;
        EXPECT_FALSE(CStopOnInterrupt::IsStopRequested());
        platform::DeliverEndRequest(EEndRequest::kInterrupt);
        EXPECT_TRUE(CStopOnInterrupt::IsStopRequested());
    }
    const CStopOnInterrupt stop;
    EXPECT_FALSE(CStopOnInterrupt::IsStopRequested());
}

// The second ends the program at once, as Ctrl-C does unwatched, after the notice of the first,
// and removes the named temporary output first.
TEST(StopOnInterruptDeathTest, SecondCtrlCEndsAtOnceWithoutTheTemporaryFile) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child runs this body again: a name of the build's own folder is the same there.
    const std::filesystem::path folder = std::filesystem::current_path() / "stop-on-interrupt";
    std::filesystem::create_directories(folder);
    const std::filesystem::path file = folder / "out.adi.partial";
    std::ofstream(file) << "<eoh>";
    const std::u8string u8Path = file.u8string();
    const auto Run = [&u8Path] {
        const CPartialOutputGuard guard(std::string(u8Path.begin(), u8Path.end()));
        const CStopOnInterrupt stop;
        platform::DeliverEndRequest(EEndRequest::kInterrupt);
        platform::DeliverEndRequest(EEndRequest::kInterrupt);
    };
    const char* const kNotice = "Stopping after the current record \\(Ctrl-C again ends at once\\)";
#ifdef _WIN32
    EXPECT_EXIT(Run(), testing::ExitedWithCode(130), kNotice);
#else
    EXPECT_EXIT(Run(), testing::KilledBySignal(2), kNotice);
#endif
    EXPECT_FALSE(std::filesystem::exists(file));
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace corvane
