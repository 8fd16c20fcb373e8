#include "callbook/callbook_session.h"

#include "adif/text.h"
#include "callbook/credentials.h"
#include "callbook/normalize_tags.h"
#include "callbook/secret_memory.h"
#include "callbook/settings.h"

namespace corvane {

CCallbookSession::CCallbookSession(IProfileStore& profile, ISessionUi& ui, ECallbookRole eRole)
    : m_profile(profile), m_ui(ui), m_eRole(eRole) {
    std::u16string strPassword;
    LoadCredentials(strPassword);
    WipeSecret(strPassword);
}

CCallbookSession::~CCallbookSession() = default;

void CCallbookSession::LoadCredentials(std::u16string& strPassword) {
    SCredentials credentials = corvane::LoadCredentials(m_profile, m_eRole);
    m_strCall = std::move(credentials.m_strCall);
    strPassword = std::move(credentials.m_strPassword);
    m_strSite = std::move(credentials.m_strSite);
    m_strServiceAddress = ReadServiceAddress(m_profile, GetSite());
}

std::u16string ReadServiceAddress(IProfileStore& profile, ECallbookSite eSite) {
    std::u16string strAddress =
        ReadSetting(profile, eSite == ECallbookSite::kHamQTH ? settings::kServiceHamQTH
                                                             : settings::kServiceQRZ);
    // The paths are appended with their own "/"; a stored address may end with one.
    strAddress = Trim(strAddress);
    // Every trailing slash goes, so an address ending in "//" loses both.
    while (!strAddress.empty() && strAddress.back() == u'/')
        strAddress.pop_back();
    return strAddress;
}

SLookupTarget CCallbookSession::GetLookupTarget() const {
    return SLookupTarget{GetSite(), m_strServiceAddress, m_strKey};
}

int CCallbookSession::Login() {
    for (;;) {
        // Read again each turn: the credentials question may just have saved new values. The
        // password and the address built from it are wiped as soon as the request is sent.
        std::u16string strPassword;
        LoadCredentials(strPassword);
        const bool bHamQTH = GetSite() == ECallbookSite::kHamQTH;
        const std::u16string_view keyName = bHamQTH ? u"session_id" : u"Key";

        std::u16string strAnswer;
        std::u16string strMessage;  // shown on the message line, when any
        if (!IsUsableSiteLabel(m_strSite)) {
            // A label that names neither service would send the password to one it may not
            // belong to: nothing is sent until the user chooses the site.
            m_strKey.clear();
            strMessage = u"The stored site \"" + m_strSite + u"\" is neither " + kSiteLabelQRZ +
                         u" nor " + kSiteLabelHamQTH + u": choose the site again.";
        } else if (SendLogin(strPassword, strAnswer) == 0) {
            m_strLastAnswer = strAnswer;
            std::u16string strValue;
            m_strKey = FindElementText(strAnswer, keyName, strValue) ? strValue : u"";
            if (FindElementText(strAnswer, u"Message", strValue)) {
                strMessage = strValue;
            } else if (m_strKey.empty() &&
                       FindElementText(strAnswer, bHamQTH ? u"error" : u"Error", strValue)) {
                // A refusal without a message would otherwise leave the user guessing.
                strMessage = strValue;
            } else if (m_strKey.empty()) {
                strMessage = u"The service gave no session key";
                if (m_http.GetLastStatus() >= 400)
                    strMessage += u" (HTTP " + IntToText(m_http.GetLastStatus()) + u")";
                strMessage += u".";
            }
        } else {
            m_strKey.clear();
            strMessage = u"No answer from the service: " + FromUtf8(m_http.GetLastError());
        }
        WipeSecret(strPassword);  // when nothing was sent
        const bool bFallback = m_eRole == ECallbookRole::kFallback;
        if (!strMessage.empty())
            m_ui.SetMessageLine(bFallback ? u"Fallback " + m_strSite + u": " + strMessage
                                          : strMessage);
        if (!m_strKey.empty()) {
            ++m_nLogins;
            m_bKeyProven = false;
            return 0;
        }
        m_strLastError = strMessage;
        if (!(bFallback ? m_ui.AskFallbackCredentials(m_strSite) : m_ui.AskCredentials()))
            return -1;
    }
}

int CCallbookSession::SendLogin(std::u16string& strPassword, std::u16string& strAnswer) {
    std::u16string strAddress =
        BuildLoginAddress(GetSite(), m_strServiceAddress, m_strCall, strPassword);
    WipeSecret(strPassword);
    const int nResult = m_http.Get(strAddress, strAnswer);
    WipeSecret(strAddress);
    return nResult;
}

int CCallbookSession::LoginAgain() {
    if (Login() == 0)
        return 0;
    m_bGivenUp = true;
    return -1;
}

void CCallbookSession::DropLapsedKey(const std::u16string& strKey) {
    if (m_strKey == strKey)
        m_strKey.clear();
}

void CCallbookSession::NoteKeyProven(const std::u16string& strKey) {
    if (!m_strKey.empty() && m_strKey == strKey)
        m_bKeyProven = true;
}

int CCallbookSession::FetchAnswer(const std::u16string& strCall, std::u16string& strAnswer) {
    if (m_http.Get(BuildLookupAddress(GetLookupTarget(), strCall), strAnswer) != 0) {
        m_strLastError = FromUtf8(m_http.GetLastError());
        m_bLastTimedOut = m_http.HasTimedOut();
        return -1;
    }
    m_strLastError = DescribeNonAnswer(GetSite(), m_http.GetLastStatus(), strAnswer);
    return m_strLastError.empty() ? 0 : -1;
}

int CCallbookSession::Lookup(const std::u16string& strCall) {
    m_bLastKeyRefused = false;
    m_bLastTimedOut = false;
    if (m_bGivenUp)
        return -2;
    if (m_strKey.empty() && LoginAgain() != 0)
        return -2;

    std::u16string strAnswer;
    if (FetchAnswer(strCall, strAnswer) != 0)
        return -1;
    if (IsSessionLapsedAnswer(GetSite(), strAnswer)) {
        if (m_bKeyProven) {
            // A key that served lookups has lapsed: one new login and one repeat.
            m_strKey.clear();
            if (LoginAgain() != 0)
                return -2;
            if (FetchAnswer(strCall, strAnswer) != 0)
                return -1;
        }
        // The same answer to a key fresh from its login is the service refusing lookups (too
        // many requests, a suspended account): another login would only be refused again.
        m_bLastKeyRefused = IsSessionLapsedAnswer(GetSite(), strAnswer);
    }
    if (!m_bLastKeyRefused)
        m_bKeyProven = true;
    ParseResponse(strAnswer);
    m_strLastAnswer = std::move(strAnswer);
    return 0;
}

void CCallbookSession::ParseResponse(const std::u16string& strText) {
    m_pLookupData = ParseLookupText(strText);
}

void CCallbookSession::NormalizeTagNames() {
    // There are no data before the first parse or after TakeLookupData.
    if (m_pLookupData)
        corvane::NormalizeTagNames(*m_pLookupData);
}

}  // namespace corvane
