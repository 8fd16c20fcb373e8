#include "app/sealed_key_file_store.h"

#include <sodium.h>

#include <QFile>
#include <QLockFile>
#include <QSaveFile>
#include <algorithm>
#include <cerrno>
#include <mutex>
#include <string>
#include <vector>

#include "app/private_folder.h"
#include "platform/protected_data.h"

namespace corvane {

namespace {

// A sealed 32-byte key is a few hundred bytes; anything much larger is not a key file.
constexpr qint64 kMaxSealedBytes = 64 * 1024;
// How long a creation waits for another process's, and when a lock left behind counts as stale.
constexpr int kLockWaitMs = 10000;
constexpr int kStaleLockMs = 30000;

QString ToQPath(const std::filesystem::path& path) {
    return QString::fromStdU16String(path.u16string());
}

// Zeroes a buffer that held key bytes.
void Wipe(std::vector<uint8_t>& vec) {
    if (!vec.empty())
        sodium_memzero(vec.data(), vec.size());
    vec.clear();
}

}  // namespace

CSealedKeyFileStore::CSealedKeyFileStore(std::filesystem::path pathKeyFile)
    : m_pathKeyFile(std::move(pathKeyFile)) {}

int CSealedKeyFileStore::LoadKey(PasswordKey& key) {
    if (!platform::IsProtectedDataOffered()) {
        errno = ENOTSUP;
        return -1;
    }
    QFile file(ToQPath(m_pathKeyFile));
    if (!file.open(QIODevice::ReadOnly)) {
        errno = ENOENT;
        return -1;
    }
    const QByteArray sealed = file.read(kMaxSealedBytes + 1);
    if (sealed.size() > kMaxSealedBytes) {
        errno = EIO;
        return -1;
    }
    std::vector<uint8_t> vecSealed(sealed.begin(), sealed.end());
    std::vector<uint8_t> vecPlain;
    std::string u8Reason;
    if (platform::UnprotectForUser(vecSealed, vecPlain, u8Reason) != 0 ||
        vecPlain.size() != key.size()) {
        Wipe(vecPlain);
        errno = EIO;
        return -1;
    }
    std::copy(vecPlain.begin(), vecPlain.end(), key.begin());
    Wipe(vecPlain);
    return 0;
}

int CSealedKeyFileStore::LoadOrCreateKey(PasswordKey& key) {
    if (LoadKey(key) == 0)
        return 0;
    if (!platform::IsProtectedDataOffered() || sodium_init() < 0) {
        errno = ENOTSUP;
        return -1;
    }
    if (m_pathKeyFile.has_parent_path() && CreatePrivateFolder(m_pathKeyFile.parent_path()) != 0)
        return -1;

    // The lock file keeps other processes out; the mutex this process's other threads.
    static std::mutex s_mutexCreate;
    std::lock_guard<std::mutex> guard(s_mutexCreate);
    QLockFile lock(ToQPath(m_pathKeyFile) + QStringLiteral(".lock"));
    lock.setStaleLockTime(kStaleLockMs);
    if (!lock.tryLock(kLockWaitMs)) {
        errno = EAGAIN;
        return -1;
    }
    // Another process may have made the key while this one waited.
    if (LoadKey(key) == 0)
        return 0;

    std::vector<uint8_t> vecPlain(key.size());
    randombytes_buf(vecPlain.data(), vecPlain.size());
    std::vector<uint8_t> vecSealed;
    std::string u8Reason;
    int nResult = platform::ProtectForUser(vecPlain, vecSealed, u8Reason);
    if (nResult == 0) {
        QSaveFile file(ToQPath(m_pathKeyFile));
        const qint64 nSize = static_cast<qint64>(vecSealed.size());
        nResult =
            file.open(QIODevice::WriteOnly) &&
                    file.write(reinterpret_cast<const char*>(vecSealed.data()), nSize) == nSize &&
                    file.commit()
                ? 0
                : -1;
    }
    if (nResult == 0)
        std::copy(vecPlain.begin(), vecPlain.end(), key.begin());
    else
        errno = EIO;
    Wipe(vecPlain);
    return nResult;
}

}  // namespace corvane
