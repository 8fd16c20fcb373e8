/*
 * Routes four ending signals to handlers through one table of atomic pointers. A watch swaps its
 * handler into the table and installs OnEndSignal, which finds the signal's slot and calls what
 * stands there. Each watch keeps the handler and the signal action it displaced, and its
 * destructor puts both back, which is why nested watches have to end newest first.
 */
#include "platform/end_request.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>

namespace corvane::platform {

namespace {

// Indexed by the values of EEndRequest, so the order must match the enum: kHangUp is 2, and
// kSignals[2] is SIGHUP.
constexpr std::array<int, kEndRequestCount> kSignals = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// The newest watch's handler of each request; the signal handler reads it at any moment.
std::array<std::atomic<EndRequestHandler>, kEndRequestCount> s_aHandlers{};
// A lock taken inside a signal handler could deadlock with the code it interrupted.
static_assert(std::atomic<EndRequestHandler>::is_always_lock_free);

size_t IndexOf(EEndRequest eRequest) {
    return static_cast<size_t>(eRequest);
}

void OnEndSignal(int nSignal) {
    for (size_t i = 0; i < kSignals.size(); ++i) {
        if (kSignals[i] != nSignal)
            continue;
        const EndRequestHandler fnHandler = s_aHandlers[i].load();
        if (fnHandler != nullptr)
            fnHandler(static_cast<EEndRequest>(i));
        return;
    }
}

}  // namespace

struct CEndRequestWatch::SPrevious {
    struct sigaction action {};
    EndRequestHandler fnHandler = nullptr;
};

CEndRequestWatch::CEndRequestWatch(std::initializer_list<EEndRequest> requests,
                                   EndRequestHandler fnHandler, unsigned nFlags) {
    for (const EEndRequest eRequest : requests) {
        const size_t i = IndexOf(eRequest);
        // A request listed twice is taken once; a second pass would save this watch's own handler
        // as the previous one and lose the first record.
        if (m_abWatching[i])
            continue;
        if ((nFlags & kWatchOnlyDefault) != 0) {
            struct sigaction current {};
            // An ignored signal, such as SIGHUP under nohup, fails this test and stays ignored.
            if (::sigaction(kSignals[i], nullptr, &current) != 0 || current.sa_handler != SIG_DFL ||
                (current.sa_flags & SA_SIGINFO) != 0)
                continue;
        }
        auto* pPrevious = new SPrevious;
        // The slot is filled before the signal is routed here, so a signal arriving in between
        // does not find it null and vanish.
        pPrevious->fnHandler = s_aHandlers[i].exchange(fnHandler);
        struct sigaction action {};
        action.sa_handler = OnEndSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = (nFlags & kWatchRestartCalls) != 0 ? SA_RESTART : 0;
        if (::sigaction(kSignals[i], &action, &pPrevious->action) != 0) {
            s_aHandlers[i].store(pPrevious->fnHandler);
            delete pPrevious;
            continue;
        }
        m_abWatching[i] = true;
        m_apPrevious[i] = pPrevious;
    }
}

CEndRequestWatch::~CEndRequestWatch() {
    for (size_t i = 0; i < kEndRequestCount; ++i) {
        if (!m_abWatching[i])
            continue;
        ::sigaction(kSignals[i], &m_apPrevious[i]->action, nullptr);
        // The old action is restored before this: emptying the slot while OnEndSignal was still
        // installed would swallow a signal.
        s_aHandlers[i].store(m_apPrevious[i]->fnHandler);
        delete m_apPrevious[i];
    }
}

bool CEndRequestWatch::IsWatching(EEndRequest eRequest) const {
    return m_abWatching[IndexOf(eRequest)];
}

void EndAsRequested(EEndRequest eRequest) {
    const int nSignal = kSignals[IndexOf(eRequest)];
    ::signal(nSignal, SIG_DFL);
    ::raise(nSignal);  // delivered, with its default action, when the handler returns
}

void DeliverEndRequest(EEndRequest eRequest) {
    ::raise(kSignals[IndexOf(eRequest)]);
}

void RemoveFileWhileEnding(const char* pszPath) {
    ::unlink(pszPath);
}

void WriteErrorWhileEnding(const char* pText, size_t nBytes) {
    const ssize_t n = ::write(STDERR_FILENO, pText, nBytes);
    (void)n;
}

}  // namespace corvane::platform
