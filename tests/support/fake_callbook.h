#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "callbook/profile_store.h"

namespace corvane {

// Element name -> text of one station, as a lookup answer shows it. The names are written as
// given, so a station may use QRZ names ("call", "fname", "grid", ...), HamQTH names
// ("callsign", "adr_name", ...) or any other. Texts are UTF-8; the fake escapes "&", "<", ">"
// when it renders them.
using CStation = std::map<std::string, std::string>;

enum class EFakeService { kQRZ, kHamQTH, kUnknown };
enum class EFakeRequestKind { kLogin, kLookup, kOther };

// One request as the fake received it.
struct SFakeRequest {
    EFakeService m_eService = EFakeService::kUnknown;
    EFakeRequestKind m_eKind = EFakeRequestKind::kOther;
    std::string m_u8Path;      // "/xml/current/", "/xml.php", ...
    std::string m_u8RawQuery;  // everything after "?", exactly as sent
    // Percent-decoded (and "+" as blank) name/value pairs in the order sent. QRZ queries are
    // split at ";" and "&", HamQTH queries at "&" only.
    std::vector<std::pair<std::string, std::string>> m_params;
    std::string m_u8UserAgent;  // the User-Agent header
    int m_nClientPort = 0;      // the client's port: equal ports mean one reused connection

    // The first value of a parameter; empty when absent.
    std::string GetParam(const std::string& u8Name) const;
    bool HasParam(const std::string& u8Name) const;
};

// An in-process stand-in for the QRZ XML data service and the HamQTH XML service on
// 127.0.0.1, on an ephemeral port. Both services are served by the same server:
//
//   QRZ     login   /xml/current/?username=USER;password=PASS
//           lookup  /xml/current/?s=KEY;callsign=CALL
//   HamQTH  login   /xml.php?u=USER&p=PASS
//           lookup  /xml.php?id=KEY&callsign=CALL&prg=...
//
// Answers follow the services' published responses: a login gives a fresh key (QRZ "Key",
// HamQTH "session_id") for a known account, else "Username/password incorrect " (QRZ "Error")
// or "Wrong user name or password" (HamQTH "error"). A lookup with a valid key gives the
// station (QRZ "<Callsign>" plus a "<Session>" with the key; HamQTH "<search>"), or the
// services' not-found answer ("Not found: CALL" with the key; "Callsign not found"). A lookup
// with a lapsed or unknown key gives the session-expired answer (QRZ "Session Timeout" or
// "Invalid session key", both without "Key"; HamQTH "Session does not exist or expired").
// Other paths get 404 with an HTML page.
//
// Every request is recorded on arrival. The settings may be changed while the server runs
// and from any thread; Start, StartTls, Stop and IsRunning belong to the owning thread.
// Destruction stops the server.
class CFakeCallbook {
public:
    enum class EFault {
        kNone,
        kNotFound404,  // every request: status 404, an HTML page
        kEmpty200,     // every request: status 200, empty body
    };

    CFakeCallbook();
    ~CFakeCallbook();
    CFakeCallbook(const CFakeCallbook&) = delete;
    CFakeCallbook& operator=(const CFakeCallbook&) = delete;

    // Starts serving plain HTTP on a new ephemeral port; 0, or -1 when it cannot listen.
    int Start();
    // Starts serving HTTPS with a fresh self-signed certificate for 127.0.0.1 (see
    // GetCertificatePath); 0 or -1. Always -1 where CanServeTls is false.
    int StartTls();
    // Whether this build of the tests can serve HTTPS: it needs OpenSSL, which the Windows
    // build leaves out (tests of HTTPS skip there, with support/system_limits.h's reason).
    static bool CanServeTls();
    // Stops serving and closes the port: later requests to it are refused. Waits for answers
    // in progress (a pending latency is cut short) and for idle kept-alive connections to
    // lapse (up to a second while a client still holds one). Accounts, stations and records
    // stay; Start again serves them on a new port.
    void Stop();
    bool IsRunning() const;

    int GetPort() const;
    // "http://127.0.0.1:PORT" or "https://127.0.0.1:PORT"; still the last address after Stop.
    std::string GetBaseAddress() const;
    // The PEM file of the TLS certificate (empty before StartTls); give it to
    // CHttpClient::SetCaFile to trust the server.
    std::string GetCertificatePath() const;
    // Writes the base address as both service addresses ("Services": "QRZ" and "HamQTH").
    void WriteServiceAddresses(IProfileStore& profile) const;
    // A port on 127.0.0.1 that nothing listens on (connections to it are refused).
    static int GetClosedPort();

    // An account both services accept (user ID and password compared exactly, UTF-8).
    void AddAccount(const std::string& u8User, const std::string& u8Password);
    // A station for lookups of u8Call (call signs compared without regard to A-Z case).
    void AddStation(const std::string& u8Call, CStation station);
    // The fictional stations of the suite's own lookup answers in the services' published
    // forms, tests/data/callbook (QRZ: N7XMPL, W6XMPL, VK2XMPL, W1XCLB; HamQTH: OK1XMPL, with
    // the HamQTH names). Gives the number added, 0 when the folder cannot be read.
    int AddPublishedStations();
    // Consulted for a call without a station: true with the station to serve, false for the
    // not-found answer. Runs on a server thread.
    void SetStationFactory(std::function<bool(const std::string& u8Call, CStation& station)> fn);
    // Serves this body verbatim for valid lookups of u8Call instead of a rendered station.
    void SetRawAnswer(const std::string& u8Call, std::string u8Body);
    // Serves this body verbatim for every login, whatever the credentials; a key in it (text
    // of "Key" or "session_id") becomes valid for lookups. Empty restores normal logins.
    void SetRawLoginAnswer(std::string u8Body);
    // Adds a "Message" element with this text to successful logins (empty: none).
    void SetLoginMessage(std::string u8Message);

    void SetFault(EFault eFault);
    // Holds every answer back this long after the request arrived.
    void SetLatency(std::chrono::milliseconds latency);
    // Sends the XML answers uncompressed (typed application/xml), even to a client that accepts
    // compressed ones: the server library compresses text answers with brotli at its highest
    // quality, which costs milliseconds of CPU per answer, too much for a benchmark.
    void SetPlainAnswers(bool bPlain);
    // The threads that serve requests, from the next Start: one for each connection kept alive
    // at once (the default serves 16 lookups in flight for each of two services). Fewer keep
    // the memory of a process that hosts the callbook itself smaller.
    void SetPoolThreads(size_t nThreads);
    // Each key serves this many lookups; the next lookup with it gets the session-expired
    // answer and the key is dropped. 0 (the default) never expires keys.
    void ExpireSessionsAfter(int nLookups);

    std::vector<SFakeRequest> GetRequests() const;
    size_t GetRequestCount() const;
    int CountRequests(EFakeRequestKind eKind) const;
    void ClearRequests();

private:
    struct SImpl;
    std::unique_ptr<SImpl> m_pImpl;
};

}  // namespace corvane
