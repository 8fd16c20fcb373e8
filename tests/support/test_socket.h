#pragma once

// The few socket calls of the tests' own servers, the same on both systems (Winsock on
// Windows, where a socket is no file descriptor).
#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
// windows.h's macros would rename IProfileStore's members.
#undef GetProfileInt
#undef GetProfileString
#undef WriteProfileString
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

#include <cstddef>

namespace corvane::test {

#ifdef _WIN32
using TSocket = SOCKET;
inline constexpr TSocket kNoSocket = INVALID_SOCKET;
#else
using TSocket = int;
inline constexpr TSocket kNoSocket = -1;
#endif

// A TCP socket bound to 127.0.0.1 on an ephemeral port and listening; its port in nPort.
// kNoSocket when that failed.
inline TSocket ListenOnLoopback(int& nPort) {
#ifdef _WIN32
    WSADATA data;
    if (::WSAStartup(MAKEWORD(2, 2), &data) != 0)  // counted: each start has its cleanup at exit
        return kNoSocket;
    const TSocket nListen = ::socket(AF_INET, SOCK_STREAM, 0);
    int nLength = sizeof(sockaddr_in);
#else
    const TSocket nListen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    socklen_t nLength = sizeof(sockaddr_in);
#endif
    if (nListen == kNoSocket)
        return kNoSocket;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(nListen, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(nListen, 16) != 0 ||
        ::getsockname(nListen, reinterpret_cast<sockaddr*>(&address), &nLength) != 0) {
#ifdef _WIN32
        ::closesocket(nListen);
#else
        ::close(nListen);
#endif
        return kNoSocket;
    }
    nPort = ntohs(address.sin_port);
    return nListen;
}

inline TSocket AcceptConnection(TSocket nListen) {
#ifdef _WIN32
    return ::accept(nListen, nullptr, nullptr);
#else
    return ::accept4(nListen, nullptr, nullptr, SOCK_CLOEXEC);
#endif
}

// Waits up to nMilliseconds for the socket to be readable (bWrite false) or writable: > 0 when
// it is, 0 on time-out, < 0 on an error.
inline int WaitForSocket(TSocket nSocket, bool bWrite, int nMilliseconds) {
#ifdef _WIN32
    WSAPOLLFD pfd{nSocket, static_cast<SHORT>(bWrite ? POLLOUT : POLLIN), 0};
    return ::WSAPoll(&pfd, 1, nMilliseconds);
#else
    pollfd pfd{nSocket, static_cast<short>(bWrite ? POLLOUT : POLLIN), 0};
    return ::poll(&pfd, 1, nMilliseconds);
#endif
}

// Bytes received or sent (> 0), 0 at the end, < 0 on an error.
inline long ReceiveSome(TSocket nSocket, char* pBuffer, size_t nSize) {
#ifdef _WIN32
    return ::recv(nSocket, pBuffer, static_cast<int>(nSize), 0);
#else
    return static_cast<long>(::recv(nSocket, pBuffer, nSize, 0));
#endif
}
inline long SendSome(TSocket nSocket, const char* pBytes, size_t nSize) {
#ifdef _WIN32
    return ::send(nSocket, pBytes, static_cast<int>(nSize), 0);
#else
    return static_cast<long>(::send(nSocket, pBytes, nSize, MSG_NOSIGNAL));
#endif
}

// Makes the close send a reset instead of an orderly end (a zero linger time).
inline void ResetAtClose(TSocket nSocket) {
    linger reset{1, 0};
    ::setsockopt(nSocket, SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&reset),
                 sizeof reset);
}

// Ends the sending side: the peer reads the end of the stream.
inline void EndSending(TSocket nSocket) {
#ifdef _WIN32
    ::shutdown(nSocket, SD_SEND);
#else
    ::shutdown(nSocket, SHUT_WR);
#endif
}

inline void CloseSocket(TSocket nSocket) {
#ifdef _WIN32
    ::closesocket(nSocket);
#else
    ::close(nSocket);
#endif
}

}  // namespace corvane::test
