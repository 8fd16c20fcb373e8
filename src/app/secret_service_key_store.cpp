/*
 * Keeps one random key as base64 text in the desktop keyring and hands it out as raw bytes.
 * Loading and creating both go through one lookup, which answers from a cached copy when it can
 * and otherwise asks the keyring. Each keyring call runs on the caller's thread while a watchdog
 * thread waits to cancel it. The mutex is held through those calls, so concurrent callers queue,
 * and one failed lookup or store makes those behind it return at once.
 */
#include "app/secret_service_key_store.h"

#include <libsecret/secret.h>
#include <sodium.h>

#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

namespace corvane {

namespace {

// The schema is static because libsecret gets a pointer to it. Its name and attribute are what a
// stored item is matched by, so changing either leaves existing keys unfound. The entry with a
// null name ends the attribute list.
const SecretSchema* GetKeySchema() {
    static const SecretSchema schema = {"org.pellan.Corvane.Key",
                                        SECRET_SCHEMA_NONE,
                                        {{"application", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                         {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
                                        0,
                                        nullptr,
                                        nullptr,
                                        nullptr,
                                        nullptr,
                                        nullptr,
                                        nullptr,
                                        nullptr};
    return &schema;
}

// Lookup, store and clear have to pass the same value, or they would address different items.
constexpr const char* kAttributeValue = "Corvane";

bool HasSessionBus() {
    const char* pszAddress = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    return pszAddress != nullptr && *pszAddress != '\0';
}

// Runs fnCall with a cancellable that is cancelled when the time limit passes first, so a
// keyring that never answers (or waits on a prompt nobody sees) cannot hold the caller.
template <typename F>
auto CallWithTimeLimit(std::chrono::milliseconds msLimit, F fnCall) {
    GCancellable* pCancellable = g_cancellable_new();
    std::mutex mutex;
    std::condition_variable cv;
    bool bDone = false;
    std::thread watchdog([&] {
        std::unique_lock<std::mutex> lock(mutex);
        if (!cv.wait_for(lock, msLimit, [&] { return bDone; })) {
            g_cancellable_cancel(pCancellable);
        }
    });
    auto result = fnCall(pCancellable);
    {
        // The flag is set under the mutex so that the watchdog cannot miss it between testing it
        // and going to sleep. If the call ends before the watchdog first waits, the test is
        // already true and it leaves without waiting.
        std::lock_guard<std::mutex> lock(mutex);
        bDone = true;
    }
    cv.notify_one();
    // The watchdog uses the cancellable and the locals by reference, so it has to end before they
    // are released.
    watchdog.join();
    g_object_unref(pCancellable);
    return result;
}

// The secret text of a key: base64 of its 32 bytes.
std::string EncodeKey(const PasswordKey& key) {
    // The length macro counts the closing NUL: 32 bytes give 44 characters, so the buffer has 45,
    // and the resize below drops the last one.
    std::string u8Text(sodium_base64_ENCODED_LEN(key.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(u8Text.data(), u8Text.size(), key.data(), key.size(),
                      sodium_base64_VARIANT_ORIGINAL);
    u8Text.resize(std::strlen(u8Text.c_str()));
    return u8Text;
}

int DecodeKey(const char* pszText, PasswordKey& key) {
    size_t nLength = 0;
    // Text that is too long for the key, or has characters left over after the base64, fails in
    // the call itself; text that is too short succeeds there and is caught by the length check. On
    // failure the caller's key is zeroed, not left as it was.
    if (sodium_base642bin(key.data(), key.size(), pszText, std::strlen(pszText), nullptr, &nLength,
                          nullptr, sodium_base64_VARIANT_ORIGINAL) != 0 ||
        nLength != key.size()) {
        sodium_memzero(key.data(), key.size());
        return -1;
    }
    return 0;
}

}  // namespace

CSecretServiceKeyStore::CSecretServiceKeyStore(std::chrono::milliseconds msTimeLimit)
    : m_msTimeLimit(msTimeLimit) {
    // sodium_init gives 1 when the library is already set up, so only a negative result counts as
    // failure.
    m_bUnreachable = !HasSessionBus() || sodium_init() < 0;
}

bool CSecretServiceKeyStore::IsReachable() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return !m_bUnreachable;
}

// Caller holds m_mutex. 0 with the key; -1 when there is none or the keyring failed (then it
// is marked unreachable).
int CSecretServiceKeyStore::Lookup(PasswordKey& key) {
    if (m_optKey) {
        key = *m_optKey;
        return 0;
    }
    if (m_bUnreachable) {
        return -1;
    }
    GError* pError = nullptr;
    gchar* pszSecret = CallWithTimeLimit(m_msTimeLimit, [&](GCancellable* pCancellable) {
        return secret_password_lookup_sync(GetKeySchema(), pCancellable, &pError, "application",
                                           kAttributeValue, nullptr);
    });
    if (pError != nullptr) {
        g_error_free(pError);
        m_bUnreachable = true;
        return -1;
    }
    // No text and no error means that the keyring answered but has no such item. It stays
    // reachable, which lets LoadOrCreateKey go on to store one.
    if (pszSecret == nullptr) {
        return -1;
    }
    int nResult = DecodeKey(pszSecret, key);
    secret_password_free(pszSecret);
    if (nResult == 0) {
        m_optKey = key;
    }
    return nResult;
}

int CSecretServiceKeyStore::LoadKey(PasswordKey& key) {
    std::lock_guard<std::mutex> lock(m_mutex);
    return Lookup(key);
}

int CSecretServiceKeyStore::LoadOrCreateKey(PasswordKey& key) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (Lookup(key) == 0) {
        return 0;
    }
    // Lookup gives -1 both for a missing item and for a failed keyring; only the first may lead to
    // a new key.
    if (m_bUnreachable) {
        return -1;
    }
    PasswordKey keyNew;
    randombytes_buf(keyNew.data(), keyNew.size());
    std::string u8Secret = EncodeKey(keyNew);
    // From here on only the text form is needed, since the key is returned by the read-back below.
    sodium_memzero(keyNew.data(), keyNew.size());
    GError* pError = nullptr;
    gboolean bStored = CallWithTimeLimit(m_msTimeLimit, [&](GCancellable* pCancellable) {
        return secret_password_store_sync(GetKeySchema(), SECRET_COLLECTION_DEFAULT,
                                          "Corvane password key", u8Secret.c_str(), pCancellable,
                                          &pError, "application", kAttributeValue, nullptr);
    });
    sodium_memzero(u8Secret.data(), u8Secret.size());
    if (pError != nullptr) {
        g_error_free(pError);
    }
    if (!bStored) {
        m_bUnreachable = true;
        return -1;
    }
    // Read back what the keyring holds, so that of two processes storing at once both use the
    // key that stayed.
    return Lookup(key);
}

int CSecretServiceKeyStore::ClearKey() {
    std::lock_guard<std::mutex> lock(m_mutex);
    // The cached copy goes first, so it is dropped even when the keyring cannot be asked.
    m_optKey.reset();
    if (m_bUnreachable) {
        return -1;
    }
    GError* pError = nullptr;
    // The result, which says whether an item was removed, is ignored: a keyring that had none
    // counts as success.
    CallWithTimeLimit(m_msTimeLimit, [&](GCancellable* pCancellable) {
        return secret_password_clear_sync(GetKeySchema(), pCancellable, &pError, "application",
                                          kAttributeValue, nullptr);
    });
    if (pError != nullptr) {
        g_error_free(pError);
        return -1;
    }
    return 0;
}

}  // namespace corvane
