#pragma once

#include "callbook/profile_store.h"

namespace corvane {

// The credentials question on a terminal: the site (QRZ.com, HamQTH or a typed label), the
// user ID, the password with echo off, then Save or Cancel. Save stores "Call", "Password" and
// "Site" in that order and gives true. Cancel or the end of input stores nothing.
bool PromptCredentials(IProfileStore& profile);

}  // namespace corvane
