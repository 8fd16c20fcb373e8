#pragma once

#include <string>

namespace corvane {

class IProfileStore;

// The callbook login as the settings keep it: site label, user ID (the "Call" entry) and the
// clear password.
struct SCredentials {
    std::u16string m_strSite;
    std::u16string m_strCall;
    std::u16string m_strPassword;
};

// The stored credentials; an absent site reads as the QRZ site label, an absent call and
// password as empty.
SCredentials LoadCredentials(IProfileStore& profile);

// Stores the credentials as given, unchecked: "Call", then the password in its protected form,
// then "Site".
void StoreCredentials(IProfileStore& profile, const SCredentials& credentials);

// Reset Login Info: stores "Call", the password and "Site" as empty, in that order. The empty
// site then reads as an empty label, not as the default.
void EraseCredentials(IProfileStore& profile);

}  // namespace corvane
