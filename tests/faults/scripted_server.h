#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace corvane {

// A raw HTTP/1.1 server on 127.0.0.1 for faults a well-behaved server library will not make:
// a reset in the middle of a body, a body that trickles, bytes that are not UTF-8. Every
// connection is served on a thread of its own and carries one request; the handler writes the
// whole answer itself on the socket. Stop (and destruction) ends listening and waits for the
// handlers, each of which must end by itself within a few seconds.
class CScriptedServer {
public:
    enum class EEnd { kClose, kReset };
#ifdef _WIN32
    using Socket = std::uintptr_t;  // a Winsock SOCKET, without windows.h in every test
#else
    using Socket = int;
#endif
    // Writes an answer for the request target ("/path?query") on the socket.
    using Handler = std::function<EEnd(Socket nSocket, const std::string& u8Target)>;

    explicit CScriptedServer(Handler fnHandler);
    ~CScriptedServer();
    CScriptedServer(const CScriptedServer&) = delete;
    CScriptedServer& operator=(const CScriptedServer&) = delete;

    // 0 when listening on an ephemeral port; -1 when not.
    int Start();
    // Closes the listening socket: later connections are refused. Callable from a handler.
    void StopListening();
    void Stop();

    std::string GetBaseAddress() const;
    // The request targets in the order they arrived.
    std::vector<std::string> GetTargets() const;

    // Writes all bytes, giving up on a closed or stuck peer; false when not all went out.
    static bool SendAll(Socket nSocket, std::string_view bytes);
    // A complete answer with Content-Length and "Connection: close".
    static bool SendAnswer(Socket nSocket, int nStatus, std::string_view body,
                           std::string_view contentType = "text/xml; charset=utf-8");

private:
    void AcceptLoop();
    void Serve(Socket nSocket);

    Handler m_fnHandler;
    std::atomic<Socket> m_nListen{static_cast<Socket>(-1)};
    int m_nPort = 0;
    std::atomic<bool> m_bListening{false};
    std::atomic<bool> m_bStopping{false};
    std::thread m_acceptThread;
    mutable std::mutex m_mutex;
    std::vector<std::thread> m_vecConnections;
    std::vector<std::string> m_vecTargets;
};

// The value of a query parameter, percent-decoded; empty when absent. Parameters are split at
// "&" and ";".
std::string GetQueryParam(const std::string& u8Target, const std::string& u8Name);

}  // namespace corvane
