#include "platform/socket.h"

#include <winsock2.h>

#include <type_traits>

namespace corvane::platform {

static_assert(std::is_same_v<NativeSocket, SOCKET>, "NativeSocket is Winsock's SOCKET");
static_assert(kNoSocket == INVALID_SOCKET);

// Winsock is started by whoever asks for sockets (libcurl's global start does).
NativeSocket OpenSocket(int nFamily, int nType, int nProtocol) {
    // Overlapped, as socket() makes them, and never inherited.
    return ::WSASocketW(nFamily, nType, nProtocol, nullptr, 0,
                        WSA_FLAG_OVERLAPPED | WSA_FLAG_NO_HANDLE_INHERIT);
}

int CloseSocket(NativeSocket nSocket) {
    return ::closesocket(nSocket) == 0 ? 0 : -1;
}

void ShutDownSocket(NativeSocket nSocket) {
    ::shutdown(nSocket, SD_BOTH);
}

}  // namespace corvane::platform
