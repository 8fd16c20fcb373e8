#pragma once

#include <filesystem>

#include "app/key_store.h"

namespace corvane {

// The password key in a file readable by the user alone (mode 0600). A new key file appears
// complete or not at all: it is written to a fresh private file and linked into place, so two
// processes creating a key at once end up sharing one.
class CKeyFileStore : public IKeyStore {
public:
    explicit CKeyFileStore(std::filesystem::path pathKeyFile);

    int LoadKey(PasswordKey& key) override;
    int LoadOrCreateKey(PasswordKey& key) override;

    const std::filesystem::path& GetPath() const { return m_pathKeyFile; }

private:
    std::filesystem::path m_pathKeyFile;
};

}  // namespace corvane
