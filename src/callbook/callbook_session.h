#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "adif/adif_record.h"
#include "callbook/http_client.h"
#include "callbook/profile_store.h"
#include "callbook/session_ui.h"

namespace corvane {

enum class ECallbookSite { kQRZ, kHamQTH };

// Only an exact match of the HamQTH site label selects HamQTH; anything else is QRZ.
ECallbookSite GetCallbookSite(const std::u16string& strSiteLabel);

// Percent-encodes a value for an address: ASCII letters, digits and "-._~" stay, everything
// else becomes %XX escapes of its UTF-8 bytes (upper-case hex).
std::u16string PercentEncode(std::u16string_view value);

// The tag scanner: the next "<...>" at or after nPos. 0 with the trimmed tag text, the indexes
// of its "<" and ">" and nPos just past the ">"; -1 with an empty tag and nPos at the end.
int NextTag(const std::u16string& strText, int64_t& nPos, std::u16string& strTag, int64_t& nOpen,
            int64_t& nClose);

// Replaces the predefined XML entities (&lt; &gt; &amp; &quot; &apos;) and decimal and
// hexadecimal character references by the characters they stand for; anything else that
// starts with "&" stays as written.
std::u16string DecodeXmlText(std::u16string_view text);

// The leaf elements of a callbook answer: each tag paired with the tag that follows it, the
// text between them decoded and trimmed. The pairing is the system's own scanner, not XML.
std::unique_ptr<CLookupData> ParseLookupText(const std::u16string& strText);

// The service addresses (scheme and host) from section "Services".
inline constexpr char16_t kEntryServiceQRZ[] = u"QRZ";
inline constexpr char16_t kEntryServiceHamQTH[] = u"HamQTH";
inline constexpr char16_t kDefaultServiceQRZ[] = u"https://xmldata.qrz.com";
inline constexpr char16_t kDefaultServiceHamQTH[] = u"https://www.hamqth.com";

// What a lookup address is built from: the site, the service address and the session key.
// A copy taken on the run's thread lets other threads build lookup addresses.
struct SLookupTarget {
    ECallbookSite m_eSite = ECallbookSite::kQRZ;
    std::u16string m_strService;
    std::u16string m_strKey;
};

// The lookup address of the call sign for the target.
std::u16string BuildLookupAddress(const SLookupTarget& target, const std::u16string& strCall);

// True when a lookup answer of the site says that the session key is no longer valid: a QRZ
// session element without a key, or the HamQTH error "Session does not exist or expired".
bool IsSessionLapsedAnswer(ECallbookSite eSite, const std::u16string& strAnswer);

// One run's connection to the chosen callbook: credentials, session key and the latest
// lookup data.
class CCallbookSession {
public:
    // Reads "Call", "Password" and "Site" (default: the QRZ site label) from the store.
    CCallbookSession(IProfileStore& profile, ISessionUi& ui);
    ~CCallbookSession();
    CCallbookSession(const CCallbookSession&) = delete;
    CCallbookSession& operator=(const CCallbookSession&) = delete;

    // 0 when a session key is held; -1 when the user cancelled the credentials question.
    // Every failed attempt (no answer, no key) leads to the credentials question; Save tries
    // again with the stored values.
    int Login();
    // 0 when an answer for the call sign was received and parsed into the lookup data; -1 when
    // no key could be had or the request failed (the lookup data then stay as they were).
    // An answer that says the session has lapsed leads to one new login and one repeat of the
    // request.
    int Lookup(const std::u16string& strCall);
    // Replaces the lookup data by the leaf elements of the text.
    void ParseResponse(const std::u16string& strText);
    // Copies the HamQTH element names of the lookup data to the common names.
    void NormalizeTagNames();

    // IsSessionLapsedAnswer for the session's site.
    bool IsSessionLapsed(const std::u16string& strAnswer) const;

    CLookupData* GetLookupData() { return m_pLookupData.get(); }
    void SetLookupData(std::unique_ptr<CLookupData> pLookupData) {
        m_pLookupData = std::move(pLookupData);
    }
    // Hands the lookup data over; the session holds none until the next lookup or set.
    std::unique_ptr<CLookupData> TakeLookupData() { return std::move(m_pLookupData); }
    const std::u16string& GetKey() const { return m_strKey; }
    ECallbookSite GetSite() const { return GetCallbookSite(m_strSite); }
    // The client that carries the session's requests (its connection is reused).
    CHttpClient& GetHttpClient() { return m_http; }

    std::u16string BuildLoginAddress() const;
    std::u16string BuildLookupAddress(const std::u16string& strCall) const;
    // The site, service address and key as they stand now.
    SLookupTarget GetLookupTarget() const;

private:
    void LoadCredentials();
    std::u16string GetServiceAddress() const;

    IProfileStore& m_profile;
    ISessionUi& m_ui;
    CHttpClient m_http;

    std::u16string m_strCall;
    std::u16string m_strPassword;
    std::u16string m_strKey;
    std::u16string m_strSite;
    std::unique_ptr<CLookupData> m_pLookupData;
};

}  // namespace corvane
