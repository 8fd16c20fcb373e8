#pragma once

#include <string>
#include <string_view>

namespace corvane {

enum class ECallbookSite { kQRZ, kHamQTH };

// Only an exact match of the HamQTH site label selects HamQTH; anything else is QRZ.
ECallbookSite GetCallbookSite(const std::u16string& strSiteLabel);

// True for a stored site label a login may use: one of the two site labels exactly, or empty,
// which reads as QRZ as an absent one does. Another label (typed by hand, or "hamqth" from an
// older version) names no service.
bool IsUsableSiteLabel(const std::u16string& strSiteLabel);

// The site label a user typed: true with the exact label when the text, blanks around aside, is
// one of the two labels in any letter case; false for anything else.
bool ParseSiteLabel(std::u16string_view text, std::u16string& strSiteLabel);

// Percent-encodes a value for an address: ASCII letters, digits and "-._~" stay, everything
// else becomes %XX escapes of its UTF-8 bytes (upper-case hex).
std::u16string PercentEncode(std::u16string_view value);

// What a lookup address is built from: the site, the service address and the session key.
// A copy taken on the run's thread lets other threads build lookup addresses.
struct SLookupTarget {
    ECallbookSite m_eSite = ECallbookSite::kQRZ;
    std::u16string m_strService;
    std::u16string m_strKey;
};

// The login address of the site's service for the credentials. It ends with one blank after
// the password, which the HTTP client strips before sending.
std::u16string BuildLoginAddress(ECallbookSite eSite, const std::u16string& strService,
                                 const std::u16string& strCall, const std::u16string& strPassword);

// The lookup address of the call sign for the target.
std::u16string BuildLookupAddress(const SLookupTarget& target, const std::u16string& strCall);

}  // namespace corvane
