/*
 * Opens, shuts down and closes sockets.
 */
#include "platform/socket.h"

#include <sys/socket.h>
#include <unistd.h>

namespace corvane::platform {

NativeSocket OpenSocket(int nFamily, int nType, int nProtocol) {
    // Setting the flag in the same call leaves no moment for another thread's fork to inherit the
    // socket.
    return ::socket(nFamily, nType | SOCK_CLOEXEC, nProtocol);
}

int CloseSocket(NativeSocket nSocket) {
    return ::close(nSocket);
}

void ShutDownSocket(NativeSocket nSocket) {
    ::shutdown(nSocket, SHUT_RDWR);
}

}  // namespace corvane::platform
