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

// Which service's login: the primary ("Site", "Call", "Password") or the fallback ("Fallback",
// "FallbackCall", "FallbackPassword"; its password protected as the primary's is).
enum class ECallbookRole { kPrimary, kFallback };

// The stored credentials; an absent primary site reads as the QRZ site label, an absent
// fallback site as empty (no fallback), an absent call and password as empty. Loading and
// storing make the process non-dumpable first (KeepSecretsFromDumps); the caller wipes the
// password it was given once it is used (WipeSecret).
SCredentials LoadCredentials(IProfileStore& profile, ECallbookRole eRole = ECallbookRole::kPrimary);

// Stores the credentials: the call, then the password in its protected form, then the site. A
// site label that is one of the two in another letter case is stored as the exact label; any
// other is stored as given, and a login with it asks for the credentials again instead of
// sending them. 0 when every write reached the store; -1 with the reason
// (IProfileStore::CheckWrites) when one did not. When the password cannot be stored the old
// call is written back and the site is left, so no new user ID stands beside an old password.
int StoreCredentials(IProfileStore& profile, const SCredentials& credentials,
                     ECallbookRole eRole = ECallbookRole::kPrimary);
int StoreCredentials(IProfileStore& profile, const SCredentials& credentials, ECallbookRole eRole,
                     std::u16string& strReason);

// Reset Login Info: stores "Call", the password and "Site" as empty, in that order. The empty
// site then reads as an empty label, not as the default. 0, or -1 with the reason.
int EraseCredentials(IProfileStore& profile, std::u16string& strReason);
int EraseCredentials(IProfileStore& profile);

// Reset Login Info for the fallback: stores "FallbackCall" and its password as empty. The
// fallback's site stays, as it is the window's Fallback selection. 0, or -1 with the reason.
int EraseFallbackCredentials(IProfileStore& profile, std::u16string& strReason);
int EraseFallbackCredentials(IProfileStore& profile);

}  // namespace corvane
