#pragma once

#include <memory>
#include <string>

#include "adif/adif_record.h"
#include "callbook/answer_parser.h"
#include "callbook/http_client.h"
#include "callbook/profile_store.h"
#include "callbook/service_address.h"
#include "callbook/session_ui.h"

namespace corvane {

// One run's connection to the chosen callbook: credentials, session key and the latest
// lookup data. Used on one thread.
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
