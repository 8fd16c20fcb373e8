/*
 * Refuses every sealing request: the output is cleared, the reason filled in and -1 returned, so a
 * caller that did not ask IsProtectedDataOffered first gets an ordinary failure and no stale
 * bytes.
 */
#include "platform/protected_data.h"

namespace corvane::platform {

namespace {
const char* const kNotOffered = "this system keeps no data sealed for its user";
}  // namespace

bool IsProtectedDataOffered() {
    return false;
}

int ProtectForUser(const std::vector<uint8_t>&, std::vector<uint8_t>& vecSealed,
                   std::string& u8Reason) {
    vecSealed.clear();
    u8Reason = kNotOffered;
    return -1;
}

int UnprotectForUser(const std::vector<uint8_t>&, std::vector<uint8_t>& vecPlain,
                     std::string& u8Reason) {
    vecPlain.clear();
    u8Reason = kNotOffered;
    return -1;
}

}  // namespace corvane::platform
