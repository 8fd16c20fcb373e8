#include "platform/terminal.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <atomic>
#include <cstdio>

#include "platform/win32/console_control.h"

namespace corvane::platform {

namespace {

HANDLE HandleOf(EStandardStream eStream) {
    switch (eStream) {
        case EStandardStream::kInput:
            return ::GetStdHandle(STD_INPUT_HANDLE);
        case EStandardStream::kOutput:
            return ::GetStdHandle(STD_OUTPUT_HANDLE);
        case EStandardStream::kError:
            break;
    }
    return ::GetStdHandle(STD_ERROR_HANDLE);
}

// The console's input mode while echo is off, for the control handler to put back.
DWORD s_nSavedInputMode = 0;

void RestoreConsoleAndEnd(EEndRequest eRequest) {
    ::SetConsoleMode(::GetStdHandle(STD_INPUT_HANDLE), s_nSavedInputMode);
    EndAsRequested(eRequest);
}

}  // namespace

// A console handle has a console mode; a file, a pipe or the NUL device has none (where the C
// runtime's _isatty says yes to every character device, NUL included).
bool IsTerminal(EStandardStream eStream) {
    DWORD nMode = 0;
    const HANDLE hStream = HandleOf(eStream);
    return hStream != nullptr && hStream != INVALID_HANDLE_VALUE &&
           ::GetConsoleMode(hStream, &nMode) != 0;
}

int GetTerminalColumns(EStandardStream eStream) {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (::GetConsoleScreenBufferInfo(HandleOf(eStream), &info) == 0)
        return 0;
    return info.srWindow.Right - info.srWindow.Left + 1;
}

void PrepareTerminalOutput() {
    // Lines end in LF alone, as on POSIX: the C runtime's text mode would write CR LF into a
    // file or a pipe, and the console shows either alike.
    ::_setmode(::_fileno(stdout), _O_BINARY);
    ::_setmode(::_fileno(stderr), _O_BINARY);
    ::SetConsoleOutputCP(CP_UTF8);
    for (const EStandardStream eStream : {EStandardStream::kOutput, EStandardStream::kError}) {
        DWORD nMode = 0;
        const HANDLE hStream = HandleOf(eStream);
        if (::GetConsoleMode(hStream, &nMode) != 0)
            ::SetConsoleMode(hStream,
                             nMode | ENABLE_PROCESSED_OUTPUT | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
    }
}

bool WasInputReadInterrupted() {
    // The count at the last read that was told to go on: each handled event lets one failed read
    // be tried again, a real end of input then fails for good.
    static std::atomic<unsigned> s_nSeen{0};
    if (!IsTerminal(EStandardStream::kInput))
        return false;
    // The console ends the read before its control thread runs the handler: wait for that a
    // moment (0.1 s, as Python does in the same place).
    for (int i = 0; i < 20; ++i) {
        const unsigned nHandled = GetHandledConsoleInterrupts();
        if (s_nSeen.exchange(nHandled) != nHandled)
            return true;
        ::Sleep(5);
    }
    return false;
}

CInputEchoOff::CInputEchoOff() {
    const HANDLE hInput = ::GetStdHandle(STD_INPUT_HANDLE);
    m_bActive = ::GetConsoleMode(hInput, &s_nSavedInputMode) != 0;
    if (!m_bActive)
        return;
    m_optWatch.emplace({EEndRequest::kInterrupt, EEndRequest::kTerminate, EEndRequest::kHangUp},
                       RestoreConsoleAndEnd);
    // Line input stays on, so the line still ends with Enter; typed-ahead input is kept.
    ::SetConsoleMode(hInput, s_nSavedInputMode & ~static_cast<DWORD>(ENABLE_ECHO_INPUT));
}

CInputEchoOff::~CInputEchoOff() {
    if (!m_bActive)
        return;
    ::SetConsoleMode(::GetStdHandle(STD_INPUT_HANDLE), s_nSavedInputMode);
    m_optWatch.reset();
}

}  // namespace corvane::platform
