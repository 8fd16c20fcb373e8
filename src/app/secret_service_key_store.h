#pragma once

#include <chrono>
#include <mutex>
#include <optional>

#include "app/key_store.h"

namespace corvane {

// The password key in the user's Secret Service keyring (libsecret), as one item of the schema
// "org.pellan.Corvane.Key" with the attribute application = "Corvane".
//
// The keyring counts as unreachable without a D-Bus session (DBUS_SESSION_BUS_ADDRESS unset),
// and after any call that fails or does not finish within the time limit; it then stays
// unreachable for the rest of the object's life, so a missing keyring costs at most one wait.
class CSecretServiceKeyStore : public IKeyStore {
public:
    explicit CSecretServiceKeyStore(
        std::chrono::milliseconds msTimeLimit = std::chrono::milliseconds(5000));

    int LoadKey(PasswordKey& key) override;
    int LoadOrCreateKey(PasswordKey& key) override;

    // False once the keyring has been found unreachable.
    bool IsReachable();

    // Removes the key item from the keyring; 0 when the keyring answered.
    int ClearKey();

private:
    int Lookup(PasswordKey& key);

    std::mutex m_mutex;
    std::chrono::milliseconds m_msTimeLimit;
    bool m_bUnreachable = false;
    std::optional<PasswordKey> m_optKey;  // the key once read or stored
};

}  // namespace corvane
