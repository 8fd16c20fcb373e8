/*
 * Serves scripted HTTP answers over plain sockets for fault tests. Start binds a loopback port and
 * launches a thread that accepts connections, each handed to a thread of its own. That thread
 * reads the request head, records the target and lets the handler write the answer, and the
 * handler's return value picks how the socket ends. The atomic flags tell the loops to finish,
 * while the mutex guards the recorded targets and the connection threads. Stop has to join the
 * accept thread before it collects the connection threads, because the accept thread is what adds
 * them.
 */
#include "faults/scripted_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

namespace corvane {

namespace {

// Short waits let the loops look at the stop flags about twenty times a second even when no data
// arrives.
constexpr int kPollMs = 50;
// How long a connection may take to send its request head.
constexpr auto kRequestWait = std::chrono::seconds(5);

// Returns 0 to 15 for a hex digit in either case and -1 for other characters, so a caller can test
// and convert with the same function.
int HexValue(char ch) {
    if (ch >= '0' && ch <= '9')
        return ch - '0';
    if (ch >= 'a' && ch <= 'f')
        return ch - 'a' + 10;
    if (ch >= 'A' && ch <= 'F')
        return ch - 'A' + 10;
    return -1;
}

}  // namespace

CScriptedServer::CScriptedServer(Handler fnHandler) : m_fnHandler(std::move(fnHandler)) {}

CScriptedServer::~CScriptedServer() {
    Stop();
}

// The port in the address stays zero, so the kernel picks a free one, and getsockname then reads
// back which one it chose for GetBaseAddress.
int CScriptedServer::Start() {
    m_nListen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_nListen < 0)
        return -1;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t nLength = sizeof address;
    if (::bind(m_nListen, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(m_nListen, 16) != 0 ||
        ::getsockname(m_nListen, reinterpret_cast<sockaddr*>(&address), &nLength) != 0) {
        ::close(m_nListen);
        m_nListen = -1;
        return -1;
    }
    m_nPort = ntohs(address.sin_port);
    // Set before the thread starts, since AcceptLoop would leave at once if it found the flag
    // false.
    m_bListening = true;
    m_acceptThread = std::thread([this] { AcceptLoop(); });
    return 0;
}

void CScriptedServer::AcceptLoop() {
    while (m_bListening && !m_bStopping) {
        pollfd pfd{m_nListen, POLLIN, 0};
        if (::poll(&pfd, 1, kPollMs) <= 0)
            continue;
        const int nSocket = ::accept4(m_nListen, nullptr, nullptr, SOCK_CLOEXEC);
        if (nSocket < 0)
            continue;
        // The vector is shared with Stop, and growing it may move the thread objects.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_vecConnections.emplace_back([this, nSocket] { Serve(nSocket); });
    }
    ::close(m_nListen);
    // This -1 is the signal StopListening waits for, so it comes after the close.
    m_nListen = -1;
}

void CScriptedServer::StopListening() {
    m_bListening = false;
    // The accept loop closes the socket within one poll interval.
    while (true) {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // Without a running accept thread nobody would close the socket, so the wait ends then
            // too.
            if (m_nListen < 0 || !m_acceptThread.joinable())
                break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// A second call finds no joinable thread and an empty list, so the destructor may follow an
// explicit Stop.
void CScriptedServer::Stop() {
    m_bStopping = true;
    m_bListening = false;
    if (m_acceptThread.joinable())
        m_acceptThread.join();
    // The threads are moved out and joined without the lock: Serve takes the same mutex to record
    // its target, so joining under it could wait forever.
    std::vector<std::thread> vecConnections;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        vecConnections.swap(m_vecConnections);
    }
    for (std::thread& thread : vecConnections)
        thread.join();
}

void CScriptedServer::Serve(int nSocket) {
    std::string u8Head;
    const auto deadline = std::chrono::steady_clock::now() + kRequestWait;
    while (u8Head.find("\r\n\r\n") == std::string::npos &&
           std::chrono::steady_clock::now() < deadline && !m_bStopping) {
        pollfd pfd{nSocket, POLLIN, 0};
        if (::poll(&pfd, 1, kPollMs) <= 0)
            continue;
        char buffer[4096];
        const ssize_t n = ::recv(nSocket, buffer, sizeof buffer, 0);
        if (n <= 0)
            break;
        u8Head.append(buffer, static_cast<size_t>(n));
    }
    // For "GET /a?b HTTP/1.1" the spaces are at 3 and 8, so the target is the 4 characters from
    // position 4, "/a?b". If there is no first space, nSecond becomes npos as well and the
    // connection is dropped.
    const size_t nSpace = u8Head.find(' ');
    const size_t nSecond = nSpace == std::string::npos ? nSpace : u8Head.find(' ', nSpace + 1);
    if (u8Head.find("\r\n\r\n") == std::string::npos || nSecond == std::string::npos) {
        ::close(nSocket);
        return;
    }
    const std::string u8Target = u8Head.substr(nSpace + 1, nSecond - nSpace - 1);
    {
        // Recorded before the handler runs, so a client that has its answer finds its request in
        // GetTargets. The lock is released first, because a handler may call StopListening, which
        // takes it again.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_vecTargets.push_back(u8Target);
    }
    if (m_fnHandler(nSocket, u8Target) == EEnd::kReset) {
        // A zero linger time makes close send a reset instead of an orderly end.
        linger reset{1, 0};
        ::setsockopt(nSocket, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
    } else {
        ::shutdown(nSocket, SHUT_WR);
        // Let the client read the answer to its end before the socket goes.
        pollfd pfd{nSocket, POLLIN, 0};
        char buffer[256];
        // Ends when the client closes, on an error or after one second of silence.
        while (::poll(&pfd, 1, 1000) > 0 && ::recv(nSocket, buffer, sizeof buffer, 0) > 0) {
        }
    }
    ::close(nSocket);
}

std::string CScriptedServer::GetBaseAddress() const {
    return "http://127.0.0.1:" + std::to_string(m_nPort);
}

std::vector<std::string> CScriptedServer::GetTargets() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_vecTargets;
}

bool CScriptedServer::SendAll(int nSocket, std::string_view bytes) {
    size_t nDone = 0;
    while (nDone < bytes.size()) {
        pollfd pfd{nSocket, POLLOUT, 0};
        if (::poll(&pfd, 1, 2000) <= 0)
            return false;
        // MSG_NOSIGNAL turns a write to a closed peer into an error return instead of a SIGPIPE
        // that would end the test process. The call may take just part of the bytes, so nDone
        // moves on by what was accepted.
        const ssize_t n = ::send(nSocket, bytes.data() + nDone, bytes.size() - nDone, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        nDone += static_cast<size_t>(n);
    }
    return true;
}

bool CScriptedServer::SendAnswer(int nSocket, int nStatus, std::string_view body,
                                 std::string_view contentType) {
    std::string u8Head =
        "HTTP/1.1 " + std::to_string(nStatus) + (nStatus == 200 ? " OK" : " Error") +
        "\r\nContent-Type: " + std::string(contentType) +
        "\r\nContent-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n";
    return SendAll(nSocket, u8Head) && SendAll(nSocket, body);
}

std::string GetQueryParam(const std::string& u8Target, const std::string& u8Name) {
    const size_t nQuery = u8Target.find('?');
    if (nQuery == std::string::npos)
        return {};
    const std::string u8Query = u8Target.substr(nQuery + 1);
    size_t nStart = 0;
    // An empty last piece is still visited, and the loop ends because nStart then passes the size.
    // In "/x?a=1;b=K1%2FA" the pieces are "a=1" and "b=K1%2FA", and asking for "b" gives "K1/A".
    // The first match wins, and a piece without "=" is passed over.
    while (nStart <= u8Query.size()) {
        size_t nEnd = u8Query.find_first_of("&;", nStart);
        if (nEnd == std::string::npos)
            nEnd = u8Query.size();
        const std::string u8Piece = u8Query.substr(nStart, nEnd - nStart);
        const size_t nEq = u8Piece.find('=');
        if (nEq != std::string::npos && u8Piece.compare(0, nEq, u8Name) == 0 &&
            nEq == u8Name.size()) {
            std::string u8Value;
            for (size_t i = nEq + 1; i < u8Piece.size(); ++i) {
                // An escape that is cut short or has a non-hex digit is copied as it stands, and
                // so is a plus sign.
                if (u8Piece[i] == '%' && i + 2 < u8Piece.size() && HexValue(u8Piece[i + 1]) >= 0 &&
                    HexValue(u8Piece[i + 2]) >= 0) {
                    u8Value +=
                        static_cast<char>(HexValue(u8Piece[i + 1]) * 16 + HexValue(u8Piece[i + 2]));
                    i += 2;
                } else {
                    u8Value += u8Piece[i];
                }
            }
            return u8Value;
        }
        nStart = nEnd + 1;
    }
    return {};
}

}  // namespace corvane
