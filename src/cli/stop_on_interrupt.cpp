#include "cli/stop_on_interrupt.h"

#include <unistd.h>

#include "run/partial_output.h"

namespace corvane {

namespace {

volatile std::sig_atomic_t s_bInterrupted = 0;

void OnInterrupt(int nSignal) {
    if (s_bInterrupted != 0) {
        // Ends at once, but leaves no named temporary output behind.
        RemovePartialOutputs();
        ::signal(nSignal, SIG_DFL);
        ::raise(nSignal);
        return;
    }
    s_bInterrupted = 1;
    static const char kNotice[] =
        "\nStopping after the current record (Ctrl-C again ends at once).\n";
    const ssize_t n = ::write(STDERR_FILENO, kNotice, sizeof kNotice - 1);
    (void)n;
}

}  // namespace

CStopOnInterrupt::CStopOnInterrupt() {
    s_bInterrupted = 0;
    struct sigaction action {};
    action.sa_handler = OnInterrupt;
    sigemptyset(&action.sa_mask);
    // A question waiting for its answer goes on waiting; the stop comes at the record's end.
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGINT, &action, &m_previous);
}

CStopOnInterrupt::~CStopOnInterrupt() {
    ::sigaction(SIGINT, &m_previous, nullptr);
}

bool CStopOnInterrupt::IsStopRequested() {
    return s_bInterrupted != 0;
}

}  // namespace corvane
