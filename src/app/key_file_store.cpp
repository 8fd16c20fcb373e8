#include "app/key_file_store.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "app/private_folder.h"

namespace corvane {

namespace {

// Reads exactly one key from an open file; -1 when the file holds anything else.
int ReadKeyFrom(int fd, PasswordKey& key) {
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ||
        st.st_size != static_cast<off_t>(key.size())) {
        return -1;
    }
    // A key file that others can read is narrowed to the user at once.
    if ((st.st_mode & 077) != 0) {
        fchmod(fd, 0600);
    }
    size_t nDone = 0;
    while (nDone < key.size()) {
        ssize_t n = read(fd, key.data() + nDone, key.size() - nDone);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            sodium_memzero(key.data(), key.size());
            return -1;
        }
        nDone += static_cast<size_t>(n);
    }
    return 0;
}

int WriteAll(int fd, const uint8_t* pData, size_t nSize) {
    size_t nDone = 0;
    while (nDone < nSize) {
        ssize_t n = write(fd, pData + nDone, nSize - nDone);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return -1;
        }
        nDone += static_cast<size_t>(n);
    }
    return 0;
}

}  // namespace

CKeyFileStore::CKeyFileStore(std::filesystem::path pathKeyFile)
    : m_pathKeyFile(std::move(pathKeyFile)) {}

int CKeyFileStore::LoadKey(PasswordKey& key) {
    int fd = open(m_pathKeyFile.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        return -1;
    }
    int nResult = ReadKeyFrom(fd, key);
    close(fd);
    return nResult;
}

int CKeyFileStore::LoadOrCreateKey(PasswordKey& key) {
    if (LoadKey(key) == 0) {
        return 0;
    }
    if (sodium_init() < 0) {
        return -1;
    }
    if (m_pathKeyFile.has_parent_path()) {
        CreatePrivateFolder(m_pathKeyFile.parent_path());
    }

    // mkstemp creates the file exclusively with mode 0600.
    std::string u8Temp = m_pathKeyFile.string() + ".XXXXXX";
    int fd = mkstemp(u8Temp.data());
    if (fd < 0) {
        return -1;
    }
    PasswordKey keyNew;
    randombytes_buf(keyNew.data(), keyNew.size());
    int nResult = WriteAll(fd, keyNew.data(), keyNew.size());
    if (nResult == 0 && fsync(fd) != 0) {
        nResult = -1;
    }
    close(fd);

    if (nResult == 0) {
        if (link(u8Temp.c_str(), m_pathKeyFile.c_str()) == 0) {
            key = keyNew;
        } else if (errno != EEXIST) {
            nResult = -1;
        } else if (LoadKey(key) == 0) {
            // Another process made a key first: use that one.
        } else if (rename(u8Temp.c_str(), m_pathKeyFile.c_str()) == 0) {
            // The file there held no key (cut short, or not a key file): replace it.
            key = keyNew;
        } else {
            nResult = -1;
        }
    }
    unlink(u8Temp.c_str());
    sodium_memzero(keyNew.data(), keyNew.size());
    return nResult;
}

}  // namespace corvane
