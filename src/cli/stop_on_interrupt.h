#pragma once

#include <csignal>

namespace corvane {

// Ctrl-C during a run, for its lifetime: the first asks the run to stop as Stop does (after
// the current record, as aborted); a second ends the program at once, removing a named
// temporary output first. Puts the previous handling back when it ends. One at a time.
class CStopOnInterrupt {
public:
    CStopOnInterrupt();
    ~CStopOnInterrupt();
    CStopOnInterrupt(const CStopOnInterrupt&) = delete;
    CStopOnInterrupt& operator=(const CStopOnInterrupt&) = delete;

    // Whether Ctrl-C was pressed since the watch began.
    static bool IsStopRequested();

private:
    struct sigaction m_previous {};
};

}  // namespace corvane
