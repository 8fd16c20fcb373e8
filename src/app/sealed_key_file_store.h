#pragma once

#include <filesystem>

#include "app/key_store.h"

namespace corvane {

// The password key in a file, sealed for the current user by the system (DPAPI on Windows; see
// platform/protected_data.h): the file alone gives the key to no one, not even another user or
// machine holding a copy. Where the system offers no sealing, the store cannot be reached.
//
// A new key file appears complete or not at all (written beside its name and put in place
// whole), and two processes creating a key at once end up sharing one: the creation runs under a
// lock file beside the key file.
class CSealedKeyFileStore : public IKeyStore {
public:
    explicit CSealedKeyFileStore(std::filesystem::path pathKeyFile);

    // -1 also when the file was sealed for another user or machine, or was changed (errno EIO).
    int LoadKey(PasswordKey& key) override;
    // A file that holds no key this user can unseal is replaced by a new key.
    int LoadOrCreateKey(PasswordKey& key) override;

    const std::filesystem::path& GetPath() const { return m_pathKeyFile; }

private:
    std::filesystem::path m_pathKeyFile;
};

}  // namespace corvane
