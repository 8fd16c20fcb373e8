#pragma once

#include "platform/end_request.h"

namespace corvane {

// Ctrl-C during a run, for its lifetime: the first asks the run to stop as Stop does (after
// the current record, as aborted); a second ends the program at once, removing a named
// temporary output first. Puts the previous handling back when it ends. One at a time.
class CStopOnInterrupt {
public:
    CStopOnInterrupt();
    CStopOnInterrupt(const CStopOnInterrupt&) = delete;
    CStopOnInterrupt& operator=(const CStopOnInterrupt&) = delete;

    // Whether Ctrl-C was pressed since the watch began.
    static bool IsStopRequested();

private:
    platform::CEndRequestWatch m_watch;
};

}  // namespace corvane
