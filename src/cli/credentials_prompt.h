#pragma once

#include <string>

#include "callbook/profile_store.h"

namespace corvane {

// The credentials question on a terminal: the site (QRZ.com, HamQTH or a typed label), the
// user ID, the password with echo off, then Save or Cancel. Save stores "Call", "Password" and
// "Site" and gives true. Cancel or the end of input stores nothing. false also when the store
// could not be written; pstrStoreFailure, when given, then gets the reason (else it is said on
// standard error).
bool PromptCredentials(IProfileStore& profile, std::u16string* pstrStoreFailure = nullptr);

// The same question for the fallback service, stored in its own entries. A non-empty
// strSiteLabel is the service asked for: it is named and not asked. Empty: the site is asked,
// with the stored fallback (else the service the primary is not) as the default.
bool PromptFallbackCredentials(IProfileStore& profile, const std::u16string& strSiteLabel,
                               std::u16string* pstrStoreFailure = nullptr);

}  // namespace corvane
