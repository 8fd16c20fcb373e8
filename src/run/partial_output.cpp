/*
 * Keeps a fixed table of paths that a signal handler can unlink without taking a lock or
 * allocating memory. A guard claims a slot and copies its path there; the first counted guard
 * installs the handlers and the last one puts the previous handling back. The mutex covers only
 * that handler bookkeeping, since the slots rely on their atomic states.
 */
#include "run/partial_output.h"

#include <limits.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cstring>
#include <mutex>

namespace corvane {

namespace {

constexpr int kFree = 0;
constexpr int kFilling = 1;
constexpr int kGuarded = 2;

// Plain arrays and lock-free flags: a signal handler may read them at any moment.
struct SSlot {
    std::atomic<int> nState{kFree};
    char szPath[PATH_MAX] = {};
};

std::array<SSlot, CPartialOutputGuard::kSlots> s_aSlots;

constexpr std::array<int, 3> kSignals = {SIGTERM, SIGHUP, SIGINT};

// Installed handlers and the handling they replaced; changed under s_mutex only.
std::mutex s_mutex;
int s_nGuards = 0;
std::array<bool, kSignals.size()> s_abInstalled{};
std::array<struct sigaction, kSignals.size()> s_aPrevious{};

void OnEndingSignal(int nSignal) {
    RemovePartialOutputs();
    ::signal(nSignal, SIG_DFL);
    ::raise(nSignal);  // delivered, with its default action, when this handler returns
}

void InstallHandlers() {
    for (size_t i = 0; i < kSignals.size(); ++i) {
        struct sigaction current {};
        if (::sigaction(kSignals[i], nullptr, &current) != 0 || current.sa_handler != SIG_DFL ||
            (current.sa_flags & SA_SIGINFO) != 0)
            continue;
        struct sigaction action {};
        action.sa_handler = OnEndingSignal;
        sigemptyset(&action.sa_mask);
        s_abInstalled[i] = ::sigaction(kSignals[i], &action, &s_aPrevious[i]) == 0;
    }
}

void RestoreHandlers() {
    for (size_t i = 0; i < kSignals.size(); ++i) {
        // A signal that InstallHandlers skipped has no saved handling to put back.
        if (s_abInstalled[i])
            ::sigaction(kSignals[i], &s_aPrevious[i], nullptr);
        s_abInstalled[i] = false;
    }
}

}  // namespace

CPartialOutputGuard::CPartialOutputGuard(const std::string& u8Path) {
    // The copy also needs room for the ending zero, so a path of PATH_MAX bytes or more stays
    // unguarded.
    if (u8Path.size() >= PATH_MAX)
        return;
    for (int i = 0; i < kSlots; ++i) {
        int nExpected = kFree;
        // The exchange lets a single thread claim a free slot; kFilling keeps RemovePartialOutputs
        // away from the path until kGuarded is stored after the copy.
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
    if (s_nGuards++ == 0)
        InstallHandlers();
}

CPartialOutputGuard::~CPartialOutputGuard() {
    // A guard that got no slot was not counted, so it must not lower s_nGuards.
    if (m_nSlot < 0)
        return;
    s_aSlots[static_cast<size_t>(m_nSlot)].nState.store(kFree);
    const std::lock_guard<std::mutex> lock(s_mutex);
    if (--s_nGuards == 0)
        RestoreHandlers();
}

void RemovePartialOutputs() {
    for (SSlot& slot : s_aSlots) {
        if (slot.nState.load() == kGuarded)
            ::unlink(slot.szPath);
    }
}

}  // namespace corvane
