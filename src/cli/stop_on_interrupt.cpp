#include "cli/stop_on_interrupt.h"

#include <atomic>

#include "run/partial_output.h"

namespace corvane {

namespace {

std::atomic<bool> s_bInterrupted{false};
static_assert(std::atomic<bool>::is_always_lock_free);

// Reset before the watch starts, so that the first Ctrl-C of this watch is the first.
platform::EndRequestHandler ResetInterrupted(platform::EndRequestHandler fnHandler) {
    s_bInterrupted.store(false);
    return fnHandler;
}

void OnInterrupt(platform::EEndRequest eRequest) {
    if (s_bInterrupted.exchange(true)) {
        // Ends at once, but leaves no named temporary output behind.
        RemovePartialOutputs();
        platform::EndAsRequested(eRequest);
        return;
    }
    static const char kNotice[] =
        "\nStopping after the current record (Ctrl-C again ends at once).\n";
    platform::WriteErrorWhileEnding(kNotice, sizeof kNotice - 1);
}

}  // namespace

// A question waiting for its answer goes on waiting; the stop comes at the record's end.
CStopOnInterrupt::CStopOnInterrupt()
    : m_watch({platform::EEndRequest::kInterrupt}, ResetInterrupted(OnInterrupt),
              platform::kWatchRestartCalls) {}

bool CStopOnInterrupt::IsStopRequested() {
    return s_bInterrupted.load();
}

}  // namespace corvane
