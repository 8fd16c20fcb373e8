/*
 * Tells what the standard streams are attached to and holds input echo off for a scope.
 * CInputEchoOff keeps the original settings in s_savedTerminal, shared by its destructor and the
 * end-request handler. Only one active object may exist at a time, since a second would save the
 * silenced settings over the original ones.
 */
#include "platform/terminal.h"

#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace corvane::platform {

namespace {

int DescriptorOf(EStandardStream eStream) {
    switch (eStream) {
        case EStandardStream::kInput:
            return STDIN_FILENO;
        case EStandardStream::kOutput:
            return STDOUT_FILENO;
        case EStandardStream::kError:
            break;
    }
    return STDERR_FILENO;
}

// The terminal's settings while echo is off, for the signal handler to put back.
termios s_savedTerminal{};

void RestoreTerminalAndEnd(EEndRequest eRequest) {
    ::tcsetattr(STDIN_FILENO, TCSANOW, &s_savedTerminal);
    EndAsRequested(eRequest);
}

}  // namespace

bool IsTerminal(EStandardStream eStream) {
    return ::isatty(DescriptorOf(eStream)) == 1;
}

int GetTerminalColumns(EStandardStream eStream) {
    struct winsize size {};
    if (::ioctl(DescriptorOf(eStream), TIOCGWINSZ, &size) == 0)
        return size.ws_col;
    return 0;
}

void PrepareTerminalOutput() {}

bool WasInputReadInterrupted() {
    return false;
}

CInputEchoOff::CInputEchoOff() {
    m_bActive =
        IsTerminal(EStandardStream::kInput) && ::tcgetattr(STDIN_FILENO, &s_savedTerminal) == 0;
    if (!m_bActive)
        return;
    // The watch begins once the settings are saved and before echo goes off, so a request arriving
    // in between has valid settings to restore.
    m_optWatch.emplace({EEndRequest::kInterrupt, EEndRequest::kTerminate, EEndRequest::kHangUp,
                        EEndRequest::kQuit},
                       RestoreTerminalAndEnd);
    termios quiet = s_savedTerminal;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    ::tcsetattr(STDIN_FILENO, TCSANOW, &quiet);  // keep typed-ahead input
}

CInputEchoOff::~CInputEchoOff() {
    if (!m_bActive)
        return;
    ::tcsetattr(STDIN_FILENO, TCSANOW, &s_savedTerminal);
    // Released last, so that a request during the restore is still handled.
    m_optWatch.reset();
}

}  // namespace corvane::platform
