#pragma once

#include <cstdint>

namespace corvane::platform {

// A socket as the system (and libcurl's curl_socket_t) has it: a descriptor on POSIX, a
// SOCKET on Windows.
#ifdef _WIN32
using NativeSocket = std::uintptr_t;
inline constexpr NativeSocket kNoSocket = ~NativeSocket{0};  // INVALID_SOCKET
#else
using NativeSocket = int;
inline constexpr NativeSocket kNoSocket = -1;
#endif

// A socket of the address family, type and protocol (the numbers libcurl hands over), not
// inherited by programs this one starts; kNoSocket when the system refused.
NativeSocket OpenSocket(int nFamily, int nType, int nProtocol);
// 0, or -1 when the system refused.
int CloseSocket(NativeSocket nSocket);
// Shuts both directions down, from any thread: a wait on the socket ends at once with a
// failure, and nothing more is sent or received. The socket stays open until CloseSocket.
void ShutDownSocket(NativeSocket nSocket);

}  // namespace corvane::platform
