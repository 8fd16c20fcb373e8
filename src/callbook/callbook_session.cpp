#include "callbook/callbook_session.h"

#include "adif/text.h"
#include "callbook/normalize_tags.h"

namespace corvane {

namespace {

constexpr char16_t kHamQTHLapsedError[] = u"Session does not exist or expired";

// The text between the first "<name>" and the first "</name>", exactly as it stands; false
// when either is missing or the closing tag comes first.
bool FindElementText(const std::u16string& strText, std::u16string_view name,
                     std::u16string& strValue) {
    const std::u16string strOpen = u"<" + std::u16string(name) + u">";
    const std::u16string strClose = u"</" + std::u16string(name) + u">";
    size_t nOpen = strText.find(strOpen);
    size_t nClose = strText.find(strClose);
    if (nOpen == std::u16string::npos || nClose == std::u16string::npos || nOpen >= nClose)
        return false;
    size_t nStart = nOpen + strOpen.size();
    strValue = strText.substr(nStart, nClose - nStart);
    return true;
}

void AppendUtf16(std::u16string& strOut, uint32_t cp) {
    if (cp < 0x10000) {
        strOut += static_cast<char16_t>(cp);
    } else {
        cp -= 0x10000;
        strOut += static_cast<char16_t>(0xD800 + (cp >> 10));
        strOut += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    }
}

// The character a reference between "&" and ";" stands for; false when it is none of the
// predefined entities and no valid character reference.
bool DecodeReference(std::u16string_view ref, uint32_t& cp) {
    struct SEntity {
        std::u16string_view m_name;
        char16_t m_ch;
    };
    static constexpr SEntity kEntities[] = {
        {u"lt", u'<'}, {u"gt", u'>'}, {u"amp", u'&'}, {u"quot", u'"'}, {u"apos", u'\''}};
    for (const SEntity& entity : kEntities) {
        if (ref == entity.m_name) {
            cp = entity.m_ch;
            return true;
        }
    }
    if (ref.size() < 2 || ref[0] != u'#')
        return false;
    const bool bHex = ref[1] == u'x';
    std::u16string_view digits = ref.substr(bHex ? 2 : 1);
    if (digits.empty())
        return false;
    while (digits.size() > 1 && digits.front() == u'0')
        digits.remove_prefix(1);
    if (digits.size() > 8)  // beyond any character; also keeps the sum below from overflowing
        return false;
    uint32_t nValue = 0;
    for (char16_t ch : digits) {
        uint32_t nDigit;
        if (ch >= u'0' && ch <= u'9')
            nDigit = ch - u'0';
        else if (bHex && ch >= u'a' && ch <= u'f')
            nDigit = ch - u'a' + 10;
        else if (bHex && ch >= u'A' && ch <= u'F')
            nDigit = ch - u'A' + 10;
        else
            return false;
        nValue = nValue * (bHex ? 16 : 10) + nDigit;
    }
    if (nValue == 0 || nValue > 0x10FFFF || (nValue >= 0xD800 && nValue <= 0xDFFF))
        return false;
    cp = nValue;
    return true;
}

}  // namespace

ECallbookSite GetCallbookSite(const std::u16string& strSiteLabel) {
    return strSiteLabel == kSiteLabelHamQTH ? ECallbookSite::kHamQTH : ECallbookSite::kQRZ;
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

int NextTag(const std::u16string& strText, int64_t& nPos, std::u16string& strTag, int64_t& nOpen,
            int64_t& nClose) {
    const int64_t nLength = static_cast<int64_t>(strText.size());
    nOpen = -1;
    nClose = -1;
    // Both searches start at the position: a ">" before the next "<" ends the scan.
    if (nPos >= 0 && nPos <= nLength) {
        size_t nFound = strText.find(u'<', static_cast<size_t>(nPos));
        if (nFound != std::u16string::npos)
            nOpen = static_cast<int64_t>(nFound);
        nFound = strText.find(u'>', static_cast<size_t>(nPos));
        if (nFound != std::u16string::npos)
            nClose = static_cast<int64_t>(nFound);
    }
    if (nOpen < 0 || nClose < 0 || nClose < nOpen) {
        nPos = nLength;
        strTag.clear();
        return -1;
    }
    strTag = Trim(std::u16string_view(strText).substr(nOpen + 1, nClose - nOpen - 1));
    nPos = nClose + 1;
    return 0;
}

std::u16string DecodeXmlText(std::u16string_view text) {
    // A reference is short; a ";" further away belongs to ordinary text.
    constexpr size_t kMaxReference = 32;
    std::u16string strOut;
    strOut.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        if (text[i] == u'&') {
            // Only the next few units are searched, so a text of many "&" stays linear.
            const std::u16string_view ahead = text.substr(i + 1, kMaxReference);
            const size_t nSemi = ahead.find(u';');
            uint32_t cp = 0;
            if (nSemi != std::u16string_view::npos && DecodeReference(ahead.substr(0, nSemi), cp)) {
                AppendUtf16(strOut, cp);
                i += nSemi + 2;
                continue;
            }
        }
        strOut += text[i++];
    }
    return strOut;
}

std::unique_ptr<CLookupData> ParseLookupText(const std::u16string& strText) {
    auto pData = std::make_unique<CLookupData>();
    if (strText.empty())
        return pData;
    const int64_t nLength = static_cast<int64_t>(strText.size());
    int64_t nPos = 0;
    std::u16string strTag, strNext;
    int64_t nOpen = 0, nClose = 0, nNextOpen = 0, nNextClose = 0;
    do {
        NextTag(strText, nPos, strTag, nOpen, nClose);
        // Each tag is paired with its successor; only "<x>text<?x>" makes an entry, where the
        // first character of the second tag is not looked at.
        while (!strTag.empty()) {
            NextTag(strText, nPos, strNext, nNextOpen, nNextClose);
            if (!strNext.empty() && std::u16string_view(strNext).substr(1) == strTag) {
                std::u16string_view raw =
                    std::u16string_view(strText).substr(nClose + 1, nNextOpen - nClose - 1);
                pData->SetField(strTag, u"", Trim(DecodeXmlText(raw)));
            }
            strTag.swap(strNext);
            nOpen = nNextOpen;
            nClose = nNextClose;
        }
    } while (nPos < nLength);
    return pData;
}

CCallbookSession::CCallbookSession(IProfileStore& profile, ISessionUi& ui)
    : m_profile(profile), m_ui(ui) {
    LoadCredentials();
}

CCallbookSession::~CCallbookSession() = default;

void CCallbookSession::LoadCredentials() {
    m_strCall = m_profile.GetProfileString(kSectionCorvane, kEntryCall, u"");
    m_strPassword = m_profile.GetProfilePassword();
    m_strSite = m_profile.GetProfileString(kSectionCorvane, kEntrySite, kSiteLabelQRZ);
}

std::u16string CCallbookSession::GetServiceAddress() const {
    std::u16string strAddress =
        GetSite() == ECallbookSite::kHamQTH
            ? m_profile.GetProfileString(kSectionServices, kEntryServiceHamQTH,
                                         kDefaultServiceHamQTH)
            : m_profile.GetProfileString(kSectionServices, kEntryServiceQRZ, kDefaultServiceQRZ);
    // The paths are appended with their own "/"; a stored address may end with one.
    strAddress = Trim(strAddress);
    while (!strAddress.empty() && strAddress.back() == u'/')
        strAddress.pop_back();
    return strAddress;
}

std::u16string CCallbookSession::BuildLoginAddress() const {
    // Both forms end with one blank after the password; the client strips it before sending.
    if (GetSite() == ECallbookSite::kHamQTH) {
        return GetServiceAddress() + u"/xml.php?u=" + PercentEncode(m_strCall) + u"&p=" +
               PercentEncode(m_strPassword) + u" ";
    }
    return GetServiceAddress() + u"/xml/current/?username=" + PercentEncode(m_strCall) +
           u";password=" + PercentEncode(m_strPassword) + u" ";
}

std::u16string BuildLookupAddress(const SLookupTarget& target, const std::u16string& strCall) {
    if (target.m_eSite == ECallbookSite::kHamQTH) {
        return target.m_strService + u"/xml.php?id=" + PercentEncode(target.m_strKey) +
               u"&callsign=" + PercentEncode(strCall) + u"&prg=PellanADIF";
    }
    return target.m_strService + u"/xml/current/?s=" + PercentEncode(target.m_strKey) +
           u";callsign=" + PercentEncode(strCall);
}

SLookupTarget CCallbookSession::GetLookupTarget() const {
    return SLookupTarget{GetSite(), GetServiceAddress(), m_strKey};
}

std::u16string CCallbookSession::BuildLookupAddress(const std::u16string& strCall) const {
    return corvane::BuildLookupAddress(GetLookupTarget(), strCall);
}

int CCallbookSession::Login() {
    for (;;) {
        // Read again each turn: the credentials question may just have saved new values.
        LoadCredentials();
        const bool bHamQTH = GetSite() == ECallbookSite::kHamQTH;
        const std::u16string_view keyName = bHamQTH ? u"session_id" : u"Key";

        std::u16string strAnswer;
        if (m_http.Get(BuildLoginAddress(), strAnswer) == 0) {
            std::u16string strValue;
            m_strKey = FindElementText(strAnswer, keyName, strValue) ? strValue : u"";
            if (FindElementText(strAnswer, u"Message", strValue)) {
                m_ui.SetMessageLine(strValue);
            } else if (m_strKey.empty() &&
                       FindElementText(strAnswer, bHamQTH ? u"error" : u"Error", strValue)) {
                // A refusal without a message would otherwise leave the user guessing.
                m_ui.SetMessageLine(strValue);
            }
        }
        if (!m_strKey.empty())
            return 0;
        if (!m_ui.AskCredentials())
            return -1;
    }
}

bool CCallbookSession::IsSessionLapsed(const std::u16string& strAnswer) const {
    return IsSessionLapsedAnswer(GetSite(), strAnswer);
}

bool IsSessionLapsedAnswer(ECallbookSite eSite, const std::u16string& strAnswer) {
    std::u16string strValue;
    if (eSite == ECallbookSite::kHamQTH)
        return FindElementText(strAnswer, u"error", strValue) &&
               Trim(strValue) == kHamQTHLapsedError;
    // QRZ sends a key with every answer of a valid session, "not found" answers included.
    return strAnswer.find(u"<Session>") != std::u16string::npos &&
           (!FindElementText(strAnswer, u"Key", strValue) || strValue.empty());
}

int CCallbookSession::Lookup(const std::u16string& strCall) {
    if (m_strKey.empty())
        Login();
    if (m_strKey.empty())
        return -1;

    std::u16string strAnswer;
    if (m_http.Get(BuildLookupAddress(strCall), strAnswer) != 0)
        return -1;
    if (IsSessionLapsed(strAnswer)) {
        // One new login and one repeat per lookup; a second lapse is parsed like any answer.
        m_strKey.clear();
        if (Login() != 0)
            return -1;
        if (m_http.Get(BuildLookupAddress(strCall), strAnswer) != 0)
            return -1;
    }
    ParseResponse(strAnswer);
    return 0;
}

void CCallbookSession::ParseResponse(const std::u16string& strText) {
    m_pLookupData = ParseLookupText(strText);
}

void CCallbookSession::NormalizeTagNames() {
    if (m_pLookupData)
        corvane::NormalizeTagNames(*m_pLookupData);
}

}  // namespace corvane
