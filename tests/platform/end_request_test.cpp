#include "platform/end_request.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

namespace corvane::platform {
namespace {

std::atomic<int> s_nOuterCalls{0};
std::atomic<int> s_nInnerCalls{0};

void CountOuter(EEndRequest) {
    ++s_nOuterCalls;
}
void CountInner(EEndRequest) {
    ++s_nInnerCalls;
}

// The newest watch of a request is called; when it ends, the one before it is again.
TEST(EndRequestTest, NestedWatchesHandOverInTurn) {
    s_nOuterCalls = 0;
    s_nInnerCalls = 0;
    const CEndRequestWatch outer({EEndRequest::kInterrupt, EEndRequest::kTerminate}, CountOuter);
    EXPECT_TRUE(outer.IsWatching(EEndRequest::kInterrupt));
    EXPECT_FALSE(outer.IsWatching(EEndRequest::kHangUp));
    {
        const CEndRequestWatch inner({EEndRequest::kInterrupt}, CountInner);
        DeliverEndRequest(EEndRequest::kInterrupt);
        DeliverEndRequest(EEndRequest::kTerminate);
        EXPECT_EQ(s_nInnerCalls, 1);
        EXPECT_EQ(s_nOuterCalls, 1);
    }
    DeliverEndRequest(EEndRequest::kInterrupt);
    EXPECT_EQ(s_nInnerCalls, 1);
    EXPECT_EQ(s_nOuterCalls, 2);
}

// A watch that takes only default handling leaves a request another watch holds.
TEST(EndRequestTest, OnlyDefaultLeavesAHandledRequest) {
    s_nOuterCalls = 0;
    s_nInnerCalls = 0;
    const CEndRequestWatch outer({EEndRequest::kTerminate}, CountOuter);
    const CEndRequestWatch inner({EEndRequest::kTerminate, EEndRequest::kHangUp}, CountInner,
                                 kWatchOnlyDefault);
    EXPECT_FALSE(inner.IsWatching(EEndRequest::kTerminate));
    EXPECT_TRUE(inner.IsWatching(EEndRequest::kHangUp));
    DeliverEndRequest(EEndRequest::kTerminate);
    DeliverEndRequest(EEndRequest::kHangUp);
    EXPECT_EQ(s_nOuterCalls, 1);
    EXPECT_EQ(s_nInnerCalls, 1);
}

void End(EEndRequest eRequest) {
    EndAsRequested(eRequest);
}

// A handler that ends the program ends it as the request does unwatched: killed by the signal
// on POSIX, on Windows the status a POSIX shell shows for it.
TEST(EndRequestDeathTest, EndAsRequestedEndsAsTheRequestWould) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct SCase {
        EEndRequest eRequest;
        int nSignal;
    };
    const SCase aCases[] = {
        {EEndRequest::kInterrupt, 2}, {EEndRequest::kTerminate, 15}, {EEndRequest::kHangUp, 1}};
    for (const SCase& c : aCases) {
        SCOPED_TRACE(c.nSignal);
        const auto Run = [&c] {
            const CEndRequestWatch watch({c.eRequest}, End);
            DeliverEndRequest(c.eRequest);
        };
#ifdef _WIN32
        EXPECT_EXIT(Run(), testing::ExitedWithCode(128 + c.nSignal), "");
#else
        EXPECT_EXIT(Run(), testing::KilledBySignal(c.nSignal), "");
#endif
    }
}

// The removal a handler makes takes a UTF-8 name.
TEST(EndRequestTest, RemovesAFileByItsUtf8Name) {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() /
        ("corvane-end-request-" + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(folder);
    const std::filesystem::path file = folder / std::u8string(u8"Stra\u00dfe.partial");
    std::ofstream(file) << "x";
    ASSERT_TRUE(std::filesystem::exists(file));
    const std::u8string u8Path = file.u8string();
    RemoveFileWhileEnding(std::string(u8Path.begin(), u8Path.end()).c_str());
    EXPECT_FALSE(std::filesystem::exists(file));
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace corvane::platform
