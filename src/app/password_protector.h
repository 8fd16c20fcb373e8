#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/key_store.h"

namespace corvane {

// The stored form of the password: "enc1:" followed by base64 of a fresh nonce and the
// secretbox ciphertext of the UTF-8 password (libsodium). The empty password is stored as the
// empty string. A stored value without the marker is a clear password of an earlier version.
//
// Key stores are tried in the order given: a new value is protected with the key of the first
// store that can give one (making it there when it has none); a stored value is opened with
// the first key that opens it, so a value protected while the keyring was out of reach still
// reads once it is back.
class CPasswordProtector {
public:
    explicit CPasswordProtector(std::vector<std::shared_ptr<IKeyStore>> vecKeyStores);

    // 0 with the stored form in strStored; -1 when no key could be had (strStored untouched).
    int Protect(const std::u16string& strPassword, std::u16string& strStored);
    // The clear password: a value without the marker as it is, a protected one decrypted, and
    // the empty string for a protected value that no key opens.
    std::u16string Unprotect(const std::u16string& strStored);

    static bool IsProtected(const std::u16string& strStored);

private:
    std::vector<std::shared_ptr<IKeyStore>> m_vecKeyStores;
};

// The marker that starts a protected value.
inline constexpr char16_t kProtectedMarker[] = u"enc1:";

}  // namespace corvane
