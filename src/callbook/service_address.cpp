#include "callbook/service_address.h"

#include "adif/text.h"
#include "callbook/secret_memory.h"
#include "callbook/settings.h"

namespace corvane {

ECallbookSite GetCallbookSite(const std::u16string& strSiteLabel) {
    return strSiteLabel == kSiteLabelHamQTH ? ECallbookSite::kHamQTH : ECallbookSite::kQRZ;
}

bool IsUsableSiteLabel(const std::u16string& strSiteLabel) {
    return strSiteLabel.empty() || strSiteLabel == kSiteLabelQRZ ||
           strSiteLabel == kSiteLabelHamQTH;
}

bool ParseSiteLabel(std::u16string_view text, std::u16string& strSiteLabel) {
    const std::u16string strTyped = ToLowerAZ(Trim(text));
    for (const char16_t* pszLabel : {kSiteLabelQRZ, kSiteLabelHamQTH}) {
        if (strTyped == ToLowerAZ(pszLabel)) {
            strSiteLabel = pszLabel;
            return true;
        }
    }
    return false;
}

std::u16string PercentEncode(std::u16string_view value) {
    static constexpr char16_t kHex[] = u"0123456789ABCDEF";
    // Sized at once and the UTF-8 copy wiped: a password passes through here, and no partial
    // copy of it may stay behind in freed memory.
    std::string u8Value = ToUtf8(value);
    std::u16string strOut;
    strOut.reserve(3 * u8Value.size());
    for (unsigned char byte : u8Value) {
        if ((byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
            (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' || byte == '_' ||
            byte == '~') {
            strOut += static_cast<char16_t>(byte);
        } else {
            strOut += u'%';
            strOut += kHex[byte >> 4];
            strOut += kHex[byte & 0x0F];
        }
    }
    WipeSecret(u8Value);
    return strOut;
}

std::u16string BuildLoginAddress(ECallbookSite eSite, const std::u16string& strService,
                                 const std::u16string& strCall, const std::u16string& strPassword) {
    // Both forms end with one blank after the password; the client strips it before sending.
    // Built in one buffer of its final size, the encoded password wiped, so the only copy of
    // the password here is the address the caller wipes after use.
    const bool bHamQTH = eSite == ECallbookSite::kHamQTH;
    const std::u16string_view userPart = bHamQTH ? u"/xml.php?u=" : u"/xml/current/?username=";
    const std::u16string_view passwordPart = bHamQTH ? u"&p=" : u";password=";
    const std::u16string strEncodedCall = PercentEncode(strCall);
    std::u16string strEncodedPassword = PercentEncode(strPassword);
    std::u16string strAddress;
    strAddress.reserve(strService.size() + userPart.size() + strEncodedCall.size() +
                       passwordPart.size() + strEncodedPassword.size() + 1);
    strAddress.append(strService).append(userPart).append(strEncodedCall).append(passwordPart);
    strAddress.append(strEncodedPassword).append(u" ");
    WipeSecret(strEncodedPassword);
    return strAddress;
}

// Unlike the login address, this one ends without a blank.
std::u16string BuildLookupAddress(const SLookupTarget& target, const std::u16string& strCall) {
    if (target.m_eSite == ECallbookSite::kHamQTH) {
        return target.m_strService + u"/xml.php?id=" + PercentEncode(target.m_strKey) +
               u"&callsign=" + PercentEncode(strCall) + u"&prg=PellanADIF";
    }
    return target.m_strService + u"/xml/current/?s=" + PercentEncode(target.m_strKey) +
           u";callsign=" + PercentEncode(strCall);
}

}  // namespace corvane
