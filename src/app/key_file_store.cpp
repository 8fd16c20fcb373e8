#include "app/key_file_store.h"

#include <sodium.h>

#include <cerrno>
#include <string>

#include "app/private_folder.h"
#include "platform/file.h"
#include "platform/paths.h"
#include "platform/placement.h"
#include "platform/private_files.h"

namespace corvane {

namespace {

// Reads exactly one key from an open file; -1 when the file holds anything else.
int ReadKeyFrom(int fd, PasswordKey& key) {
    platform::SFileInfo info;
    if (platform::GetFileInfo(fd, info) != 0 || info.m_eKind != platform::EFileKind::kRegular ||
        info.m_nSize != key.size()) {
        return -1;
    }
    // A key file that others can read is narrowed to the user at once.
    if (platform::IsOpenToOthers(fd)) {
        platform::MakeFilePrivate(fd);
    }
    size_t nDone = 0;
    while (nDone < key.size()) {
        int64_t n = platform::ReadFrom(fd, key.data() + nDone, key.size() - nDone);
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
        int64_t n = platform::WriteTo(fd, pData + nDone, nSize - nDone);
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
    int fd = platform::OpenFile(platform::PathToUtf8(m_pathKeyFile),
                                platform::kOpenRead | platform::kOpenNoFollow);
    if (fd < 0) {
        return -1;
    }
    int nResult = ReadKeyFrom(fd, key);
    platform::CloseFile(fd);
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

    // Created exclusively, for this user alone.
    const std::string u8KeyFile = platform::PathToUtf8(m_pathKeyFile);
    std::string u8Temp = u8KeyFile + ".XXXXXX";
    int fd = platform::CreateTempFile(u8Temp);
    if (fd < 0) {
        return -1;
    }
    PasswordKey keyNew;
    randombytes_buf(keyNew.data(), keyNew.size());
    int nResult = WriteAll(fd, keyNew.data(), keyNew.size());
    if (nResult == 0 && platform::FlushToDisk(fd) != 0) {
        nResult = -1;
    }
    platform::CloseFile(fd);

    if (nResult == 0) {
        if (platform::LinkFile(u8Temp, u8KeyFile) == 0) {
            key = keyNew;
        } else if (errno != EEXIST) {
            nResult = -1;
        } else if (LoadKey(key) == 0) {
            // Another process made a key first: use that one.
        } else if (platform::MoveReplacing(u8Temp, u8KeyFile) == 0) {
            // The file there held no key (cut short, or not a key file): replace it.
            key = keyNew;
        } else {
            nResult = -1;
        }
    }
    platform::RemoveFile(u8Temp);
    sodium_memzero(keyNew.data(), keyNew.size());
    return nResult;
}

}  // namespace corvane
