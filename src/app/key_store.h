#pragma once

#include <array>
#include <cstdint>

namespace corvane {

// The 32-byte key that protects the stored password.
using PasswordKey = std::array<uint8_t, 32>;

// Where the password key is kept. A store that cannot be reached behaves as one without a key.
class IKeyStore {
public:
    virtual ~IKeyStore() = default;
    // 0 with the stored key; -1 when none is stored or the store cannot be reached.
    virtual int LoadKey(PasswordKey& key) = 0;
    // 0 with the stored key, after making and storing a new one when there is none; -1 when
    // the store cannot be reached or written.
    virtual int LoadOrCreateKey(PasswordKey& key) = 0;
};

}  // namespace corvane
