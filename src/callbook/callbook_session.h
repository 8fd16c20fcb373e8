#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "adif/adif_record.h"
#include "callbook/answer_parser.h"
#include "callbook/credentials.h"
#include "callbook/http_client.h"
#include "callbook/profile_store.h"
#include "callbook/service_address.h"
#include "callbook/session_ui.h"

namespace corvane {

// The site's service address as the settings give it, without blanks around or a final "/".
std::u16string ReadServiceAddress(IProfileStore& profile, ECallbookSite eSite);

// One run's connection to the chosen callbook: credentials, session key and the latest
// lookup data. Used on one thread.
class CCallbookSession {
public:
    // Reads "Call", "Site" (default: the QRZ site label) and the site's service address from
    // the store; they are read again at each login, not per lookup. The password is read only
    // for a login and wiped once its request is sent: between logins the session holds none. The
    // fallback's session reads the fallback's entries, asks its own credentials question and
    // names itself on the message line.
    CCallbookSession(IProfileStore& profile, ISessionUi& ui,
                     ECallbookRole eRole = ECallbookRole::kPrimary);
    ~CCallbookSession();
    CCallbookSession(const CCallbookSession&) = delete;
    CCallbookSession& operator=(const CCallbookSession&) = delete;

    // 0 when a session key is held; -1 when the user cancelled the credentials question.
    // Every failed attempt (no answer, no key) shows why on the message line, then leads to the
    // credentials question; Save tries again with the stored values.
    int Login();
    // 0 when an answer for the call sign was received and parsed into the lookup data; -1 when
    // the request got no answer, or one that is not the service's (an error page: GetLastError
    // says why); -2 when no key could be had (the lookup data then stay as they were). An answer
    // that says the session has lapsed leads to one new login and one repeat of the request
    // when the key had served lookups before; the same answer to a key fresh from its login is
    // parsed like any answer and marked as a refusal (IsKeyRefused). A new login that ends
    // without a key is not tried again: every later Lookup gives -2 at once, without a request
    // or a question.
    int Lookup(const std::u16string& strCall);
    // The key strKey has lapsed (a request with it said so): the next Lookup logs in again
    // before it sends anything. Nothing changes when the session holds another key by now.
    void DropLapsedKey(const std::u16string& strKey);
    // An answer with strKey that was no lapse came back on another client: a lapse answered to
    // it from now on is a lapse, not a refusal. Nothing changes when the session holds another
    // key by now.
    void NoteKeyProven(const std::u16string& strKey);
    // True once an answer to the current key was no lapse: a lapse from then on is a lapse
    // (one new login), before it a refusal.
    bool IsKeyProven() const { return m_bKeyProven; }
    // Logins that got a key so far; a new one may give the same key text as the last.
    int64_t GetLogins() const { return m_nLogins; }
    // The last Lookup's answer said the session has lapsed, for a key fresh from its login.
    bool IsKeyRefused() const { return m_bLastKeyRefused; }
    // The last Lookup gave -1 because the service did not answer within the time-out.
    bool HasTimedOut() const { return m_bLastTimedOut; }
    // Why the last Lookup gave -1 or -2, or the last Login found no key; never a secret.
    const std::u16string& GetLastError() const { return m_strLastError; }
    // The text of the last answer received, login or lookup, as received (a lookup's is the
    // one its data were parsed from).
    const std::u16string& GetLastAnswer() const { return m_strLastAnswer; }
    // Replaces the lookup data by the leaf elements of the text.
    void ParseResponse(const std::u16string& strText);
    // Copies the HamQTH element names of the lookup data to the common names.
    void NormalizeTagNames();

    CLookupData* GetLookupData() { return m_pLookupData.get(); }
    // Hands the lookup data over; the session holds none until the next lookup.
    std::unique_ptr<CLookupData> TakeLookupData() { return std::move(m_pLookupData); }
    const std::u16string& GetKey() const { return m_strKey; }
    ECallbookSite GetSite() const { return GetCallbookSite(m_strSite); }
    // The client that carries the session's requests (its connection is reused).
    CHttpClient& GetHttpClient() { return m_http; }

    // The site, service address and key as they stand now.
    SLookupTarget GetLookupTarget() const;

private:
    // The stored credentials: the call, site and service address kept, the password given.
    void LoadCredentials(std::u16string& strPassword);
    // Sends the login request with the password, wiping it and the address built from it:
    // the result of CHttpClient::Get.
    int SendLogin(std::u16string& strPassword, std::u16string& strAnswer);
    // The login after a lapse: 0 with a key; -1 marks the session as given up.
    int LoginAgain();
    // One lookup request: 0 with the service's answer; -1 with GetLastError saying why not.
    int FetchAnswer(const std::u16string& strCall, std::u16string& strAnswer);

    IProfileStore& m_profile;
    ISessionUi& m_ui;
    const ECallbookRole m_eRole;
    CHttpClient m_http;

    std::u16string m_strCall;
    std::u16string m_strKey;
    std::u16string m_strSite;
    std::u16string m_strServiceAddress;  // the site's, as read with the credentials
    std::u16string m_strLastError;
    std::u16string m_strLastAnswer;
    bool m_bGivenUp = false;  // a new login after a lapse ended without a key
    int64_t m_nLogins = 0;
    bool m_bKeyProven = false;       // an answer to the key was no lapse
    bool m_bLastKeyRefused = false;  // IsKeyRefused
    bool m_bLastTimedOut = false;    // HasTimedOut
    std::unique_ptr<CLookupData> m_pLookupData;
};

}  // namespace corvane
