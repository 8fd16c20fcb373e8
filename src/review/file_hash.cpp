/*
 * Streams a file through libsodium's SHA-256 in pieces of up to 65536 bytes and sets u8Hex only
 * after the whole file has been read, so a failure leaves the caller's string as it was.
 */
#include "review/file_hash.h"

#include <sodium.h>

#include <cerrno>
#include <vector>

#include "platform/file.h"

namespace corvane {

int HashFile(const std::string& u8Path, std::string& u8Hex) {
    // A repeated call gives 1, which is no error, so only a negative result fails.
    if (sodium_init() < 0) {
        errno = EIO;
        return -1;
    }
    const int nFd = platform::OpenFile(u8Path, platform::kOpenRead);
    if (nFd < 0)
        return -1;
    crypto_hash_sha256_state state;
    crypto_hash_sha256_init(&state);
    std::vector<unsigned char> vecBuffer(1 << 16);
    for (;;) {
        const int64_t nRead = platform::ReadFrom(nFd, vecBuffer.data(), vecBuffer.size());
        if (nRead < 0 && errno == EINTR)
            continue;
        if (nRead < 0) {
            // Closing may change errno, from which the caller learns the cause.
            const int nErrno = errno;
            platform::CloseFile(nFd);
            errno = nErrno;
            return -1;
        }
        if (nRead == 0)
            break;
        crypto_hash_sha256_update(&state, vecBuffer.data(), static_cast<unsigned long long>(nRead));
    }
    platform::CloseFile(nFd);
    unsigned char aHash[crypto_hash_sha256_BYTES];
    crypto_hash_sha256_final(&state, aHash);
    char szHex[crypto_hash_sha256_BYTES * 2 + 1];
    sodium_bin2hex(szHex, sizeof szHex, aHash, sizeof aHash);
    u8Hex = szHex;
    return 0;
}

}  // namespace corvane
