/*
 * Runs a small HTTP server on loopback whose answers are written by a callback, so a test can
 * decide exactly which bytes go out and how the connection ends. Start opens the socket and
 * launches the accept thread, which gives each accepted connection its own thread in Serve. Serve
 * reads the request head, records the target and hands the socket to the callback. The two atomic
 * flags end the loops, while the mutex guards the lists of threads and targets. Stop must run on a
 * thread that is not a handler's, since it joins them all.
 */
#include "faults/scripted_server.h"

#include <cerrno>
#include <chrono>
#include <type_traits>

#include "support/test_socket.h"

namespace corvane {

// The header spells out the socket type without the platform's headers; this stops the build if it
// drifts from the helpers' type.
static_assert(std::is_same_v<CScriptedServer::Socket, test::TSocket>);

namespace {

// Waits are cut into slices of this length so that the loops look at the stop flags again even
// when no data comes.
constexpr int kPollMs = 50;
// How long a connection may take to send its request head.
constexpr auto kRequestWait = std::chrono::seconds(5);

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

int CScriptedServer::Start() {
    m_nListen = test::ListenOnLoopback(m_nPort);
    if (m_nListen == test::kNoSocket)
        return -1;
    // Must be set before the thread starts: AcceptLoop would otherwise see false, leave at once
    // and close the new socket.
    m_bListening = true;
    m_acceptThread = std::thread([this] { AcceptLoop(); });
    return 0;
}

void CScriptedServer::AcceptLoop() {
    while (m_bListening && !m_bStopping) {
        if (test::WaitForSocket(m_nListen, false, kPollMs) <= 0)
            continue;
        const Socket nSocket = test::AcceptConnection(m_nListen);
        if (nSocket == test::kNoSocket)
            continue;
        // The thread object is kept, even after its connection ends, until Stop joins it. The
        // socket is captured by value and from here belongs to Serve, which closes it on both of
        // its ways out.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_vecConnections.emplace_back([this, nSocket] { Serve(nSocket); });
    }
    // The accept thread closes the socket itself, so it is never closed under a running wait or
    // accept. The marker is stored after the close, because StopListening returns once it sees it.
    test::CloseSocket(m_nListen);
    m_nListen = test::kNoSocket;
}

void CScriptedServer::StopListening() {
    m_bListening = false;
    // The accept loop closes the socket within one poll interval.
    while (true) {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_nListen == test::kNoSocket || !m_acceptThread.joinable())
                break;
        }
        // The sleep is outside the lock's scope, so the accept loop and Serve can take the mutex
        // meanwhile.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// The accept thread is joined first, so no connection can be added after the list is swapped out.
// The handlers are joined without the mutex, as Serve needs it to record its target and would
// otherwise deadlock. A second call finds nothing to join. The stopping flag is never cleared, so
// a stopped server cannot be started again.
void CScriptedServer::Stop() {
    m_bStopping = true;
    m_bListening = false;
    if (m_acceptThread.joinable())
        m_acceptThread.join();
    std::vector<std::thread> vecConnections;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        vecConnections.swap(m_vecConnections);
    }
    for (std::thread& thread : vecConnections)
        thread.join();
}

void CScriptedServer::Serve(Socket nSocket) {
    std::string u8Head;
    const auto deadline = std::chrono::steady_clock::now() + kRequestWait;
    // The whole text is searched each time because the blank line may be split across two reads.
    while (u8Head.find("\r\n\r\n") == std::string::npos &&
           std::chrono::steady_clock::now() < deadline && !m_bStopping) {
        if (test::WaitForSocket(nSocket, false, kPollMs) <= 0)
            continue;
        char buffer[4096];
        const long n = test::ReceiveSome(nSocket, buffer, sizeof buffer);
        if (n <= 0)
            break;
        u8Head.append(buffer, static_cast<size_t>(n));
    }
    const size_t nSpace = u8Head.find(' ');
    // A missing first space is passed on as npos, since npos + 1 would wrap to 0 and restart the
    // search. For "GET /xml?call=K1ABC HTTP/1.1" the spaces are at 3 and 19, which gives a target
    // of 15 characters from position 4.
    const size_t nSecond = nSpace == std::string::npos ? nSpace : u8Head.find(' ', nSpace + 1);
    // An incomplete or malformed head is dropped without an answer, and its target is not
    // recorded.
    if (u8Head.find("\r\n\r\n") == std::string::npos || nSecond == std::string::npos) {
        test::CloseSocket(nSocket);
        return;
    }
    const std::string u8Target = u8Head.substr(nSpace + 1, nSecond - nSpace - 1);
    {
        // The target is stored before the handler runs, and the lock is released first, so
        // handlers can run side by side and call GetTargets or StopListening.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_vecTargets.push_back(u8Target);
    }
    if (m_fnHandler(nSocket, u8Target) == EEnd::kReset) {
        test::ResetAtClose(nSocket);
    } else {
        // Sending ends first so the client sees the end of the answer; the loop then discards
        // input until the client closes or stays silent for a second.
        test::EndSending(nSocket);
        // Let the client read the answer to its end before the socket goes.
        char buffer[256];
        while (test::WaitForSocket(nSocket, false, 1000) > 0 &&
               test::ReceiveSome(nSocket, buffer, sizeof buffer) > 0) {
        }
    }
    test::CloseSocket(nSocket);
}

std::string CScriptedServer::GetBaseAddress() const {
    // The port is 0 until Start has succeeded.
    return "http://127.0.0.1:" + std::to_string(m_nPort);
}

std::vector<std::string> CScriptedServer::GetTargets() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_vecTargets;
}

bool CScriptedServer::SendAll(Socket nSocket, std::string_view bytes) {
    size_t nDone = 0;
    while (nDone < bytes.size()) {
        // The two seconds apply to each wait, not to the whole transfer, so a slow but moving peer
        // is still served.
        if (test::WaitForSocket(nSocket, true, 2000) <= 0)
            return false;
        const long n = test::SendSome(nSocket, bytes.data() + nDone, bytes.size() - nDone);
        if (n <= 0)
            return false;
        nDone += static_cast<size_t>(n);
    }
    return true;
}

bool CScriptedServer::SendAnswer(Socket nSocket, int nStatus, std::string_view body,
                                 std::string_view contentType) {
    std::string u8Head =
        "HTTP/1.1 " + std::to_string(nStatus) + (nStatus == 200 ? " OK" : " Error") +
        "\r\nContent-Type: " + std::string(contentType) +
        "\r\nContent-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n";
    return SendAll(nSocket, u8Head) && SendAll(nSocket, body);
}

// The first match wins, and names are compared as they stand, without decoding. A parameter
// without "=" is skipped, and one with an empty value looks the same as an absent one.
std::string GetQueryParam(const std::string& u8Target, const std::string& u8Name) {
    const size_t nQuery = u8Target.find('?');
    if (nQuery == std::string::npos)
        return {};
    const std::string u8Query = u8Target.substr(nQuery + 1);
    size_t nStart = 0;
    // A start equal to the size is allowed and yields one empty piece; the next step then passes
    // the end and stops the loop.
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
                // Both digits must lie inside the piece: "%2F" becomes 2 * 16 + 15 = 47, a slash.
                // An incomplete or invalid escape is copied literally, and so is "+".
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
