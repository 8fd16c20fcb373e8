#include "callbook/service_address.h"

#include "adif/text.h"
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
    std::u16string strOut;
    for (unsigned char byte : ToUtf8(value)) {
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
    return strOut;
}

std::u16string BuildLoginAddress(ECallbookSite eSite, const std::u16string& strService,
                                 const std::u16string& strCall, const std::u16string& strPassword) {
    // Both forms end with one blank after the password; the client strips it before sending.
    if (eSite == ECallbookSite::kHamQTH) {
        return strService + u"/xml.php?u=" + PercentEncode(strCall) + u"&p=" +
               PercentEncode(strPassword) + u" ";
    }
    return strService + u"/xml/current/?username=" + PercentEncode(strCall) + u";password=" +
           PercentEncode(strPassword) + u" ";
}

std::u16string BuildLookupAddress(const SLookupTarget& target, const std::u16string& strCall) {
    if (target.m_eSite == ECallbookSite::kHamQTH) {
        return target.m_strService + u"/xml.php?id=" + PercentEncode(target.m_strKey) +
               u"&callsign=" + PercentEncode(strCall) + u"&prg=PellanADIF";
    }
    return target.m_strService + u"/xml/current/?s=" + PercentEncode(target.m_strKey) +
           u";callsign=" + PercentEncode(strCall);
}

}  // namespace corvane
