#pragma once

#include <optional>

#include "platform/end_request.h"

namespace corvane::platform {

enum class EStandardStream { kInput, kOutput, kError };

// Whether the stream is a terminal (on Windows a console; a file, a pipe or the NUL device is
// not).
bool IsTerminal(EStandardStream eStream);

// The width in columns of the terminal on the stream; 0 when it says none.
int GetTerminalColumns(EStandardStream eStream);

// Readies the terminal for the program's output, once at its start: on Windows the console
// takes UTF-8 and the VT sequences of the in-place progress line ("\r\033[K"), and standard
// output and error write their lines as given, ended by LF as on POSIX, also into a file or a
// pipe; a POSIX terminal does all of it already.
void PrepareTerminalOutput();

// Whether a read of standard input that just failed was cut short by a Ctrl-C or Ctrl-Break
// that a watch handled (the program goes on), so that the caller reads again: what a POSIX read
// does by itself under kWatchRestartCalls. On Windows the console ends a pending read at Ctrl-C
// as if the input had ended. Always false on POSIX.
bool WasInputReadInterrupted();

// Standard input's echo off for its lifetime, when it is a terminal; what was typed ahead stays
// to be read. Echo comes back on every way out: the end of the scope, an exception, and a
// request that ends the program (Ctrl-C, termination, hang-up, quit), which then ends it as it
// would have.
class CInputEchoOff {
public:
    CInputEchoOff();
    ~CInputEchoOff();
    CInputEchoOff(const CInputEchoOff&) = delete;
    CInputEchoOff& operator=(const CInputEchoOff&) = delete;

    // Whether echo was on a terminal and is off now.
    bool IsActive() const { return m_bActive; }

private:
    bool m_bActive = false;
    std::optional<CEndRequestWatch> m_optWatch;
};

}  // namespace corvane::platform
