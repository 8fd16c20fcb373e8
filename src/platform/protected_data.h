#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace corvane::platform {

// Data sealed for the current user of this machine by the operating system, which keeps the key
// itself (DPAPI on Windows, CryptProtectData for the current user): only the same user, logged
// on to the same machine, can unseal it. Other systems do not offer it; Linux keeps its secrets
// in the key ring or in a private key file instead.

// Whether this system offers sealing at all.
bool IsProtectedDataOffered();

// Seals vecPlain into vecSealed. 0 on success; -1 with the reason (in UTF-8) in u8Reason,
// vecSealed then empty.
int ProtectForUser(const std::vector<uint8_t>& vecPlain, std::vector<uint8_t>& vecSealed,
                   std::string& u8Reason);

// Unseals what ProtectForUser made for this user. 0 on success; -1 with the reason when the data
// was sealed for another user or machine, was changed, or is not sealed data at all, vecPlain
// then empty.
int UnprotectForUser(const std::vector<uint8_t>& vecSealed, std::vector<uint8_t>& vecPlain,
                     std::string& u8Reason);

}  // namespace corvane::platform
