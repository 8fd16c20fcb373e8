#include "platform/end_request.h"

#include <windows.h>

#include <atomic>
#include <mutex>
#include <thread>

#include "platform/win32/console_control.h"

namespace corvane::platform {

namespace {

// The POSIX signal numbers, for the exit status of a request that ends the program.
constexpr std::array<unsigned, kEndRequestCount> kSignalNumbers = {2, 15, 1, 3};

// The newest watch's handler of each request; the console's control thread reads it.
std::array<std::atomic<EndRequestHandler>, kEndRequestCount> s_aHandlers{};
std::atomic<unsigned> s_nHandledInterrupts{0};

size_t IndexOf(EEndRequest eRequest) {
    return static_cast<size_t>(eRequest);
}

BOOL WINAPI OnConsoleControl(DWORD nEvent) {
    EEndRequest eRequest = EEndRequest::kInterrupt;
    switch (nEvent) {
        case CTRL_C_EVENT:
            eRequest = EEndRequest::kInterrupt;
            break;
        case CTRL_BREAK_EVENT:
            eRequest = EEndRequest::kTerminate;
            break;
        case CTRL_CLOSE_EVENT:
        case CTRL_LOGOFF_EVENT:
        case CTRL_SHUTDOWN_EVENT:
            eRequest = EEndRequest::kHangUp;
            break;
        default:
            return FALSE;
    }
    const EndRequestHandler fnHandler = s_aHandlers[IndexOf(eRequest)].load();
    if (fnHandler == nullptr)
        return FALSE;  // the next handler, at last the system's: the process ends
    if (nEvent == CTRL_C_EVENT || nEvent == CTRL_BREAK_EVENT)
        ++s_nHandledInterrupts;  // first: a read the event ended waits for it
    fnHandler(eRequest);
    return TRUE;
}

// Installed once, at the first watch, and kept: without a watch it passes every event on.
void InstallControlHandler() {
    static std::once_flag s_once;
    std::call_once(s_once, [] { ::SetConsoleCtrlHandler(OnConsoleControl, TRUE); });
}

}  // namespace

struct CEndRequestWatch::SPrevious {
    EndRequestHandler fnHandler = nullptr;
};

CEndRequestWatch::CEndRequestWatch(std::initializer_list<EEndRequest> requests,
                                   EndRequestHandler fnHandler, unsigned nFlags) {
    InstallControlHandler();
    for (const EEndRequest eRequest : requests) {
        const size_t i = IndexOf(eRequest);
        // Nothing sends a quit; a request another watch holds is not the default handling.
        if (m_abWatching[i] || eRequest == EEndRequest::kQuit ||
            ((nFlags & kWatchOnlyDefault) != 0 && s_aHandlers[i].load() != nullptr))
            continue;
        auto* pPrevious = new SPrevious;
        pPrevious->fnHandler = s_aHandlers[i].exchange(fnHandler);
        m_abWatching[i] = true;
        m_apPrevious[i] = pPrevious;
    }
}

CEndRequestWatch::~CEndRequestWatch() {
    for (size_t i = 0; i < kEndRequestCount; ++i) {
        if (!m_abWatching[i])
            continue;
        s_aHandlers[i].store(m_apPrevious[i]->fnHandler);
        delete m_apPrevious[i];
    }
}

bool CEndRequestWatch::IsWatching(EEndRequest eRequest) const {
    return m_abWatching[IndexOf(eRequest)];
}

void EndAsRequested(EEndRequest eRequest) {
    // At once, as a signal ends a POSIX process: no exit handlers, no buffers flushed.
    ::TerminateProcess(::GetCurrentProcess(), 128 + kSignalNumbers[IndexOf(eRequest)]);
    for (;;)
        ::Sleep(INFINITE);
}

unsigned GetHandledConsoleInterrupts() {
    return s_nHandledInterrupts.load();
}

void DeliverEndRequest(EEndRequest eRequest) {
    constexpr std::array<DWORD, kEndRequestCount> kEvents = {CTRL_C_EVENT, CTRL_BREAK_EVENT,
                                                             CTRL_CLOSE_EVENT, 0};
    if (eRequest == EEndRequest::kQuit)
        return;
    std::thread control([eRequest, &kEvents] {
        if (!OnConsoleControl(kEvents[IndexOf(eRequest)]))
            ::ExitProcess(STATUS_CONTROL_C_EXIT);  // what the system's own routine does
    });
    control.join();
}

void RemoveFileWhileEnding(const char* pszPath) {
    wchar_t awPath[4096];
    if (::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, pszPath, -1, awPath, 4096) > 0)
        ::DeleteFileW(awPath);
}

void WriteErrorWhileEnding(const char* pText, size_t nBytes) {
    DWORD nWritten = 0;
    ::WriteFile(::GetStdHandle(STD_ERROR_HANDLE), pText, static_cast<DWORD>(nBytes), &nWritten,
                nullptr);
}

}  // namespace corvane::platform
