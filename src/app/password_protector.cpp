/*
 * Turns a password into text that can be stored, and back. Protect encrypts it with libsodium's
 * secretbox under a key from the key stores and writes the marker followed by Base64 of nonce and
 * box; Unprotect takes this apart in reverse. Text without the marker passes through Unprotect
 * unchanged.
 */
#include "app/password_protector.h"

#include <sodium.h>

#include <cstring>
#include <string_view>

#include "adif/text.h"

namespace corvane {

namespace {

constexpr size_t kMarkerLength = std::char_traits<char16_t>::length(kProtectedMarker);

// Wipes a byte buffer when it goes out of scope.
struct SWipe {
    // Not owned: the buffer must be declared before its SWipe and not reallocated afterwards, so
    // that the wipe runs while the memory still exists.
    void* pData;
    size_t nSize;
    ~SWipe() { sodium_memzero(pData, nSize); }
};

}  // namespace

CPasswordProtector::CPasswordProtector(std::vector<std::shared_ptr<IKeyStore>> vecKeyStores)
    : m_vecKeyStores(std::move(vecKeyStores)) {}

bool CPasswordProtector::IsProtected(const std::u16string& strStored) {
    return strStored.compare(0, kMarkerLength, kProtectedMarker) == 0;
}

// Gives 0 on success and -1 when libsodium or every key store fails, leaving strStored untouched
// then. An empty password is stored as empty text, without a key.
int CPasswordProtector::Protect(const std::u16string& strPassword, std::u16string& strStored) {
    if (strPassword.empty()) {
        strStored.clear();
        return 0;
    }
    if (sodium_init() < 0) {
        return -1;
    }
    PasswordKey key;
    SWipe wipeKey{key.data(), key.size()};
    bool bHaveKey = false;
    // Order matters: the first store that gives a key is used, and later ones are not asked.
    for (const auto& pStore : m_vecKeyStores) {
        if (pStore->LoadOrCreateKey(key) == 0) {
            bHaveKey = true;
            break;
        }
    }
    if (!bHaveKey) {
        return -1;
    }

    std::string u8Clear = ToUtf8(strPassword);
    SWipe wipeClear{u8Clear.data(), u8Clear.size()};
    std::vector<uint8_t> vecSealed(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES +
                                   u8Clear.size());
    uint8_t* pNonce = vecSealed.data();
    // A nonce must not repeat under one key, so each call draws a new one; the same password
    // therefore gives different text each time.
    randombytes_buf(pNonce, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(pNonce + crypto_secretbox_NONCEBYTES,
                          reinterpret_cast<const uint8_t*>(u8Clear.data()), u8Clear.size(), pNonce,
                          key.data());

    std::string u8Base64(
        sodium_base64_ENCODED_LEN(vecSealed.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(u8Base64.data(), u8Base64.size(), vecSealed.data(), vecSealed.size(),
                      sodium_base64_VARIANT_ORIGINAL);
    // The encoded length counts a terminating zero, which must not reach the stored text: 8
    // password bytes make 48 sealed bytes, 64 characters and the zero.
    u8Base64.resize(std::strlen(u8Base64.c_str()));
    strStored = kProtectedMarker + FromAscii(u8Base64);
    return 0;
}

std::u16string CPasswordProtector::Unprotect(const std::u16string& strStored) {
    if (!IsProtected(strStored)) {
        return strStored;
    }
    if (sodium_init() < 0) {
        return {};
    }
    // Base64 is ASCII; any other unit means the value was damaged.
    std::string u8Base64;
    u8Base64.reserve(strStored.size() - kMarkerLength);
    for (size_t i = kMarkerLength; i < strStored.size(); ++i) {
        // Without this check the cast could turn a foreign unit into a valid character, such as
        // U+0141 into "A".
        if (strStored[i] > 0x7F) {
            return {};
        }
        u8Base64.push_back(static_cast<char>(strStored[i]));
    }
    // Too short for a nonce and a tag (the marker alone included): the decoder must not be
    // handed an empty buffer.
    if (u8Base64.size() <
        sodium_base64_ENCODED_LEN(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES,
                                  sodium_base64_VARIANT_ORIGINAL) -
            1) {
        return {};
    }
    // Decoded bytes are fewer than their Base64 characters, so this is room enough; nSealed then
    // gives the real size.
    std::vector<uint8_t> vecSealed(u8Base64.size());
    size_t nSealed = 0;
    if (sodium_base642bin(vecSealed.data(), vecSealed.size(), u8Base64.data(), u8Base64.size(),
                          nullptr, &nSealed, nullptr, sodium_base64_VARIANT_ORIGINAL) != 0 ||
        nSealed < crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES) {
        return {};
    }
    const uint8_t* pNonce = vecSealed.data();
    const uint8_t* pBox = pNonce + crypto_secretbox_NONCEBYTES;
    size_t nBox = nSealed - crypto_secretbox_NONCEBYTES;
    std::string u8Clear(nBox - crypto_secretbox_MACBYTES, '\0');
    SWipe wipeClear{u8Clear.data(), u8Clear.size()};

    PasswordKey key;
    SWipe wipeKey{key.data(), key.size()};
    // Tries every store, since the text does not say whose key sealed it. A wrong key or altered
    // bytes fail the tag check, and the next store gets its turn. LoadKey is used so that reading
    // never creates a key.
    for (const auto& pStore : m_vecKeyStores) {
        if (pStore->LoadKey(key) == 0 &&
            crypto_secretbox_open_easy(reinterpret_cast<uint8_t*>(u8Clear.data()), pBox, nBox,
                                       pNonce, key.data()) == 0) {
            return FromUtf8(u8Clear);
        }
    }
    return {};
}

}  // namespace corvane
