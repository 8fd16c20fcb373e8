#include "run/partial_output.h"

#include <array>
#include <atomic>
#include <cstring>
#include <mutex>
#include <optional>

#include "platform/end_request.h"

namespace corvane {

namespace {

constexpr int kFree = 0;
constexpr int kFilling = 1;
constexpr int kGuarded = 2;

// The longest path a slot holds, with its terminating zero (PATH_MAX on Linux).
constexpr size_t kMaxPathBytes = 4096;

// Plain arrays and lock-free flags: a signal handler may read them at any moment.
struct SSlot {
    std::atomic<int> nState{kFree};
    char szPath[kMaxPathBytes] = {};
};

std::array<SSlot, CPartialOutputGuard::kSlots> s_aSlots;

// The watch while any file is guarded; changed under s_mutex only.
std::mutex s_mutex;
int s_nGuards = 0;
std::optional<platform::CEndRequestWatch> s_optWatch;

void OnEndRequest(platform::EEndRequest eRequest) {
    RemovePartialOutputs();
    platform::EndAsRequested(eRequest);
}

}  // namespace

CPartialOutputGuard::CPartialOutputGuard(const std::string& u8Path) {
    if (u8Path.size() >= kMaxPathBytes)
        return;
    for (int i = 0; i < kSlots; ++i) {
        int nExpected = kFree;
        if (s_aSlots[i].nState.compare_exchange_strong(nExpected, kFilling)) {
            std::memcpy(s_aSlots[i].szPath, u8Path.c_str(), u8Path.size() + 1);
            s_aSlots[i].nState.store(kGuarded);
            m_nSlot = i;
            break;
        }
    }
    if (m_nSlot < 0)
        return;
    const std::lock_guard<std::mutex> lock(s_mutex);
    if (s_nGuards++ == 0) {
        using platform::EEndRequest;
        s_optWatch.emplace({EEndRequest::kTerminate, EEndRequest::kHangUp, EEndRequest::kInterrupt},
                           OnEndRequest, platform::kWatchOnlyDefault);
    }
}

CPartialOutputGuard::~CPartialOutputGuard() {
    if (m_nSlot < 0)
        return;
    s_aSlots[static_cast<size_t>(m_nSlot)].nState.store(kFree);
    const std::lock_guard<std::mutex> lock(s_mutex);
    if (--s_nGuards == 0)
        s_optWatch.reset();
}

void RemovePartialOutputs() {
    for (SSlot& slot : s_aSlots) {
        if (slot.nState.load() == kGuarded)
            platform::RemoveFileWhileEnding(slot.szPath);
    }
}

}  // namespace corvane
