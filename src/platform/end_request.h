#pragma once

#include <array>
#include <cstddef>
#include <initializer_list>

namespace corvane::platform {

// The ways the program is asked from outside to end. POSIX: the signals SIGINT, SIGTERM,
// SIGHUP and SIGQUIT. Windows: Ctrl-C is an interrupt, Ctrl-Break a termination, and closing
// the console window, logging off or shutting down a hang-up; nothing there is a quit.
enum class EEndRequest { kInterrupt, kTerminate, kHangUp, kQuit };
constexpr size_t kEndRequestCount = 4;

// Called for a request while a watch holds it. On POSIX it runs inside the signal handler and
// may only do what is async-signal-safe (atomic flags, the *WhileEnding calls below, the
// terminal's restoration); on Windows it runs on the console's control thread, beside the
// program's own. It either returns (the request is handled, the program goes on) or ends the
// program with EndAsRequested.
using EndRequestHandler = void (*)(EEndRequest);

// How a watch takes the requests.
enum EWatchFlags : unsigned {
    // A request whose handling is not the default one (the program ignores it, or handles it
    // already) is left alone: IsWatching says which were taken.
    kWatchOnlyDefault = 1,
    // A system call the request interrupts resumes after the handler (POSIX SA_RESTART): a
    // question waiting for its answer goes on waiting.
    kWatchRestartCalls = 2,
};

// Sends the requests to the handler for its lifetime; the handling before comes back when it
// ends. Watches nest: the newest one of a request is called. Watches end in the reverse order
// of their start.
class CEndRequestWatch {
public:
    CEndRequestWatch(std::initializer_list<EEndRequest> requests, EndRequestHandler fnHandler,
                     unsigned nFlags = 0);
    ~CEndRequestWatch();
    CEndRequestWatch(const CEndRequestWatch&) = delete;
    CEndRequestWatch& operator=(const CEndRequestWatch&) = delete;

    bool IsWatching(EEndRequest eRequest) const;

private:
    struct SPrevious;
    std::array<bool, kEndRequestCount> m_abWatching{};
    std::array<SPrevious*, kEndRequestCount> m_apPrevious{};
};

// Ends the program as the request ends it where nothing watches it, from a handler. POSIX: the
// signal's default action (the program is killed by the signal, once the handler returns).
// Windows: the process exits at once with 128 plus the POSIX signal's number (130 for Ctrl-C,
// 143 for Ctrl-Break, 129 for a closed console), the status a POSIX shell shows for the same.
void EndAsRequested(EEndRequest eRequest);

// Delivers the request to this process as the system does (POSIX: the signal, raised; Windows:
// the console's control routine, on a thread of its own), and returns once it was handled. For
// tests; a request nothing watches ends the program, and a quit on Windows does nothing.
void DeliverEndRequest(EEndRequest eRequest);

// Removes the file's name; nothing when that fails. Safe in a handler (UTF-8 path, at most
// 4095 bytes).
void RemoveFileWhileEnding(const char* pszPath);
// Writes the bytes to standard error, unbuffered. Safe in a handler.
void WriteErrorWhileEnding(const char* pText, size_t nBytes);

}  // namespace corvane::platform
