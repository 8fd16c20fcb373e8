/*
 * Seals and unseals data for the current user with Windows' data protection calls. ProtectForUser
 * and UnprotectForUser each hand their system call as a lambda to Transform, which checks the
 * size, wraps the buffers, words the failure and cleans up the system's output buffer.
 */
#include "platform/protected_data.h"

// windows.h first: wincrypt.h (CryptProtectData) needs its types.
#include <windows.h>
//
#include <wincrypt.h>

#include <limits>

#include "platform/system_error.h"

namespace corvane::platform {

namespace {

// Runs CryptProtectData or CryptUnprotectData on one buffer; neither call may show a window
// (a console program, possibly without a desktop), and the output is freed with LocalFree.
template <typename FCall>
int Transform(const std::vector<uint8_t>& vecIn, std::vector<uint8_t>& vecOut,
              std::string& u8Reason, const char* pszWhat, FCall fnCall) {
    // Emptied first, so a failure leaves no old data behind. For the same reason vecIn and vecOut
    // must be different vectors.
    vecOut.clear();
    // DATA_BLOB keeps its length in 32 bits: without this check 4294967306 bytes would be passed
    // on as 10.
    if (vecIn.size() > std::numeric_limits<DWORD>::max()) {
        u8Reason = std::string(pszWhat) + ": the data is too large";
        return -1;
    }
    // DATA_BLOB has no const form; the calls only read their input.
    DATA_BLOB in{static_cast<DWORD>(vecIn.size()), const_cast<BYTE*>(vecIn.data())};
    DATA_BLOB out{0, nullptr};
    if (!fnCall(&in, &out)) {
        u8Reason = std::string(pszWhat) + ": " + LastErrorText();
        return -1;
    }
    // The system's buffer may hold the unsealed data, so it is wiped after the copy and before it
    // is freed.
    vecOut.assign(out.pbData, out.pbData + out.cbData);
    ::SecureZeroMemory(out.pbData, out.cbData);
    ::LocalFree(out.pbData);
    return 0;
}

}  // namespace

bool IsProtectedDataOffered() {
    return true;
}

int ProtectForUser(const std::vector<uint8_t>& vecPlain, std::vector<uint8_t>& vecSealed,
                   std::string& u8Reason) {
    return Transform(vecPlain, vecSealed, u8Reason, "the data could not be sealed",
                     [](DATA_BLOB* pIn, DATA_BLOB* pOut) {
                         // The name is a description stored with the sealed data. No extra entropy
                         // is given; adding some here would require the same in UnprotectForUser,
                         // and data sealed earlier would no longer open.
                         return ::CryptProtectData(pIn, L"Corvane", nullptr, nullptr, nullptr,
                                                   CRYPTPROTECT_UI_FORBIDDEN, pOut);
                     });
}

int UnprotectForUser(const std::vector<uint8_t>& vecSealed, std::vector<uint8_t>& vecPlain,
                     std::string& u8Reason) {
    return Transform(vecSealed, vecPlain, u8Reason, "the data could not be unsealed",
                     [](DATA_BLOB* pIn, DATA_BLOB* pOut) {
                         return ::CryptUnprotectData(pIn, nullptr, nullptr, nullptr, nullptr,
                                                     CRYPTPROTECT_UI_FORBIDDEN, pOut);
                     });
}

}  // namespace corvane::platform
