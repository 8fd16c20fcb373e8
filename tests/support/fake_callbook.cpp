#include "support/fake_callbook.h"

// cpp-httplib brings the socket headers on Windows (winsock2.h, windows.h) and starts Winsock.
#include <httplib.h>
#ifdef _WIN32
// windows.h's macros would rename IProfileStore's members.
#undef GetProfileInt
#undef GetProfileString
#undef WriteProfileString
#endif
#ifndef _WIN32
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#endif
#if CORVANE_TEST_TLS
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#endif

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <regex>
#include <sstream>
#include <thread>

#include "adif/text.h"

namespace corvane {

namespace {

// Comes to 40: 32 lookups in flight, 2 login connections and 6 spare.
constexpr size_t kPoolThreads = 2 * 16 + 2 + 6;  // and a few for tests' extra clients

// Changes ASCII letters only, whatever the locale. Stations and raw answers are stored and sought
// under this form, so "dl1ae" and "DL1AE" reach the same entry.
std::string ToUpperAZ(std::string text) {
    for (char& ch : text) {
        if (ch >= 'a' && ch <= 'z')
            ch = static_cast<char>(ch - 'a' + 'A');
    }
    return text;
}

// Quotes stay as they are, which is enough for element text; a value placed in an attribute would
// need them escaped too.
std::string EscapeXml(const std::string& text) {
    std::string u8Out;
    for (char ch : text) {
        switch (ch) {
            case '&':
                u8Out += "&amp;";
                break;
            case '<':
                u8Out += "&lt;";
                break;
            case '>':
                u8Out += "&gt;";
                break;
            default:
                u8Out += ch;
        }
    }
    return u8Out;
}

// "&amp;" must come last in the table: "&amp;lt;" then ends as "&lt;", while decoding the
// ampersand first would turn it into "<". The search resumes after the character just put in, so
// no result is decoded twice by the same entry. Numeric references are left alone.
std::string UnescapeXml(std::string text) {
    static const std::pair<const char*, const char*> kEntities[] = {
        {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&apos;", "'"}, {"&amp;", "&"}};
    for (const auto& [pszFrom, pszTo] : kEntities) {
        for (size_t n = text.find(pszFrom); n != std::string::npos; n = text.find(pszFrom, n + 1))
            text.replace(n, std::strlen(pszFrom), pszTo);
    }
    return text;
}

// -1 marks a character that is no hex digit; PercentDecode tests for it before it does arithmetic
// with the value.
int HexValue(char ch) {
    if (ch >= '0' && ch <= '9')
        return ch - '0';
    if (ch >= 'a' && ch <= 'f')
        return ch - 'a' + 10;
    if (ch >= 'A' && ch <= 'F')
        return ch - 'A' + 10;
    return -1;
}

// Decodes "%41" to "A" and "+" to a space. A malformed or cut-off escape, such as "%zz" or a final
// "%4", is kept literally instead of failing.
std::string PercentDecode(const std::string& text) {
    std::string u8Out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 &&
            HexValue(text[i + 2]) >= 0) {
            u8Out += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
            i += 2;
        } else if (text[i] == '+') {
            u8Out += ' ';
        } else {
            u8Out += text[i];
        }
    }
    return u8Out;
}

// Splits first and decodes afterwards, so an encoded separator such as "%26" stays inside its
// value. Any character of u8Separators ends a piece: with ";&", "s=1;callsign=W1A" gives two
// pairs. Order and duplicates are kept, empty pieces are dropped, and a name without "=" gets an
// empty value.
std::vector<std::pair<std::string, std::string>> ParseQuery(const std::string& u8Query,
                                                            const std::string& u8Separators) {
    std::vector<std::pair<std::string, std::string>> params;
    size_t nStart = 0;
    while (nStart <= u8Query.size()) {
        size_t nEnd = u8Query.find_first_of(u8Separators, nStart);
        if (nEnd == std::string::npos)
            nEnd = u8Query.size();
        std::string u8Piece = u8Query.substr(nStart, nEnd - nStart);
        if (!u8Piece.empty()) {
            // Only the first "=" divides, so "p=a=b" has the value "a=b".
            size_t nEq = u8Piece.find('=');
            if (nEq == std::string::npos)
                params.emplace_back(PercentDecode(u8Piece), "");
            else
                params.emplace_back(PercentDecode(u8Piece.substr(0, nEq)),
                                    PercentDecode(u8Piece.substr(nEq + 1)));
        }
        // For the last piece nEnd is the size, so this steps past it and ends the loop.
        nStart = nEnd + 1;
    }
    return params;
}

// The text between the first "<name>" and the following "</name>"; empty when absent.
std::string FindElement(const std::string& u8Text, const std::string& u8Name) {
    // Matches a bare tag only; an opening tag with attributes counts as absent.
    size_t nOpen = u8Text.find("<" + u8Name + ">");
    if (nOpen == std::string::npos)
        return {};
    // Skips the name and its two angle brackets: 5 characters for "<Key>".
    nOpen += u8Name.size() + 2;
    size_t nClose = u8Text.find("</" + u8Name + ">", nOpen);
    return nClose == std::string::npos ? std::string() : u8Text.substr(nOpen, nClose - nOpen);
}

// An HTML page rather than XML, which a client of the XML services must survive. It answers
// unknown paths and the 404 fault.
const char kHtml404[] =
    "<!DOCTYPE html>\n<html><head><title>404 Not Found</title></head>\n"
    "<body><h1>Not Found</h1><p>The requested URL was not found on this server.</p>"
    "</body></html>\n";

// The head opens the root element and the tail closes it, so an answer needs both from the same
// service.
const char kQRZHead[] =
    "<?xml version=\"1.0\" encoding=\"utf-8\" ?>\n"
    "<QRZDatabase version=\"1.34\" xmlns=\"http://xmldata.qrz.com\">\n";
const char kQRZTail[] = "</QRZDatabase>\n";
const char kHamQTHHead[] =
    "<?xml version=\"1.0\"?>\n<HamQTH version=\"2.7\" xmlns=\"https://www.hamqth.com\">\n";
const char kHamQTHTail[] = "</HamQTH>\n";

// An empty argument leaves its element out. The key decides about the count and subscription too:
// a refused login or a lapsed session has an error and no key, while "Not found" has both, which
// tells a client that its session still holds.
std::string QRZSession(const std::string& u8Key, int nCount, const std::string& u8Error,
                       const std::string& u8Message) {
    std::ostringstream out;
    out << "<Session>\n";
    if (!u8Error.empty())
        out << "<Error>" << EscapeXml(u8Error) << "</Error>\n";
    if (!u8Key.empty())
        out << "<Key>" << u8Key << "</Key>\n<Count>" << nCount
            << "</Count>\n<SubExp>Sun Dec 29 00:00:00 2030</SubExp>\n";
    if (!u8Message.empty())
        out << "<Message>" << EscapeXml(u8Message) << "</Message>\n";
    // The times are fixed, so the same arguments give the same bytes on any day.
    out << "<GMTime>Sat Aug 10 03:12:19 2024</GMTime>\n<Remark>cpu: 0.020s</Remark>\n"
        << "</Session>\n";
    return out.str();
}

// Carries no session_id, whether the login, the session or the call is at fault; the error text
// alone tells these apart.
std::string HamQTHError(const std::string& u8Error) {
    return std::string(kHamQTHHead) + "<session>\n<error>" + EscapeXml(u8Error) +
           "</error>\n</session>\n" + kHamQTHTail;
}

// Values are escaped but names are not, so the keys of a station must be valid XML element names.
std::string RenderElements(const CStation& station) {
    std::string u8Out;
    for (const auto& [u8Name, strValue] : station)
        u8Out += "<" + u8Name + ">" + EscapeXml(strValue) + "</" + u8Name + ">\n";
    return u8Out;
}

#if CORVANE_TEST_TLS
// A self-signed certificate for 127.0.0.1 (also its own CA), written as PEM.
bool MakeCertificate(const std::string& u8CertPath, const std::string& u8KeyPath) {
    EVP_PKEY* pKey = EVP_EC_gen("P-256");
    X509* pCert = X509_new();
    bool bOk = pKey && pCert;
    if (bOk) {
        // The field counts from zero, so 2 means X.509 version 3, which the extensions below
        // require.
        X509_set_version(pCert, 2);
        ASN1_INTEGER_set(X509_get_serialNumber(pCert), static_cast<long>(::getpid()));
        // Starting an hour back tolerates a small clock difference; the certificate then lasts a
        // day from now.
        X509_gmtime_adj(X509_getm_notBefore(pCert), -3600);
        X509_gmtime_adj(X509_getm_notAfter(pCert), 24L * 3600);
        X509_set_pubkey(pCert, pKey);
        X509_NAME* pName = X509_get_subject_name(pCert);
        X509_NAME_add_entry_by_txt(pName, "CN", MBSTRING_ASC,
                                   reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
        // Issuer and subject are the same name, and the key signs its own certificate, which makes
        // it self-signed.
        X509_set_issuer_name(pCert, pName);
        X509V3_CTX ctx;
        X509V3_set_ctx_nodb(&ctx);
        X509V3_set_ctx(&ctx, pCert, pCert, nullptr, nullptr, 0);
        // CA:TRUE lets a client load this certificate as its own trust anchor. The alternative
        // name carries the IP address because clients check an address there and not in the common
        // name.
        const std::pair<int, const char*> kExtensions[] = {
            {NID_basic_constraints, "critical,CA:TRUE"},
            {NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost"}};
        // X509_add_ext stores a copy, so the extension is freed on success and failure alike;
        // freeing null does nothing.
        for (const auto& [nNid, pszValue] : kExtensions) {
            X509_EXTENSION* pExt = X509V3_EXT_conf_nid(nullptr, &ctx, nNid, pszValue);
            bOk = bOk && pExt && X509_add_ext(pCert, pExt, -1) == 1;
            X509_EXTENSION_free(pExt);
        }
        // Signing comes last because the signature covers the fields set above. It returns the
        // signature's length, hence the test for more than zero.
        bOk = bOk && X509_sign(pCert, pKey, EVP_sha256()) > 0;
    }
    if (bOk) {
        FILE* pFile = std::fopen(u8CertPath.c_str(), "w");
        bOk = pFile && PEM_write_X509(pFile, pCert) == 1;
        if (pFile)
            std::fclose(pFile);
        // The key is written without a passphrase, so the server can load it unattended.
        pFile = std::fopen(u8KeyPath.c_str(), "w");
        bOk = bOk && pFile &&
              PEM_write_PrivateKey(pFile, pKey, nullptr, nullptr, 0, nullptr, nullptr) == 1;
        if (pFile)
            std::fclose(pFile);
    }
    // Reached on failure too; both functions accept null, so a failed allocation needs no branch
    // of its own.
    X509_free(pCert);
    EVP_PKEY_free(pKey);
    return bOk;
}
#endif

}  // namespace

// Returns the first match. An absent parameter and an empty one both give an empty string;
// HasParam tells them apart.
std::string SFakeRequest::GetParam(const std::string& u8Name) const {
    for (const auto& [u8Key, strValue] : m_params) {
        if (u8Key == u8Name)
            return strValue;
    }
    return {};
}

bool SFakeRequest::HasParam(const std::string& u8Name) const {
    for (const auto& param : m_params) {
        if (param.first == u8Name)
            return true;
    }
    return false;
}

// Shared by the test's thread and the server's pool threads. m_mutex guards the settings, keys and
// requests that Handle uses. NewKey, Login and Lookup expect it to be held already and must not
// lock it again.
struct CFakeCallbook::SImpl {
    mutable std::mutex m_mutex;
    // Wakes answers held back by m_latency, so Stop need not wait for the latency to pass.
    std::condition_variable m_cvStop;
    bool m_bStopping = false;

    std::unique_ptr<httplib::Server> m_pServer;
    std::thread m_thread;
    int m_nPort = 0;
    bool m_bTls = false;
    std::filesystem::path m_tempDir;
    std::string m_u8CertPath;

    std::map<std::string, std::string> m_mapAccounts;
    std::map<std::string, CStation> m_mapStations;  // by upper-case call
    // These are keyed by upper-case call as well, and win over a station of the same call.
    std::map<std::string, std::string> m_mapRawAnswers;
    // Runs on a pool thread while m_mutex is held, so it must not call CFakeCallbook methods that
    // lock it: std::mutex is not recursive and the request would hang.
    std::function<bool(const std::string&, CStation&)> m_stationFactory;
    std::string m_u8RawLogin;
    std::string m_u8LoginMessage;
    EFault m_eFault = EFault::kNone;
    std::chrono::milliseconds m_latency{0};
    bool m_bPlainAnswers = false;
    // Read when the server starts, so a change reaches the next Start and not a running server.
    size_t m_nPoolThreads = kPoolThreads;
    // Lookups one key serves before it lapses; zero or less means it does not lapse.
    int m_nExpireAfter = 0;

    std::map<std::string, int> m_mapKeys;  // valid key -> lookups served
    // Not reset by a restart, so issued keys stay distinct for the life of the object.
    int m_nKeysIssued = 0;
    std::vector<SFakeRequest> m_requests;

    int Start(bool bTls);
    void Stop();
    void Handle(const httplib::Request& req, httplib::Response& res);
    std::string NewKey(EFakeService eService);
    std::string Login(EFakeService eService, const SFakeRequest& request);
    std::string Lookup(EFakeService eService, const SFakeRequest& request);
};

std::string CFakeCallbook::SImpl::NewKey(EFakeService eService) {
    // Looks like the services' keys: 32 (QRZ) or 40 (HamQTH) hex digits.
    char szKey[48];
    // The 8 fixed digits and 24 counted ones make 32; the HamQTH suffix adds 8 for 40. The buffer
    // needs 33 characters with the terminator.
    std::snprintf(szKey, sizeof szKey, "c0ffee00%024x", ++m_nKeysIssued);
    std::string u8Key = szKey;
    if (eService == EFakeService::kHamQTH)
        u8Key += "09b0ae90";
    m_mapKeys[u8Key] = 0;
    return u8Key;
}

// Checks the account and issues a key, or returns the raw login answer if one is set. Either way
// the key lands in m_mapKeys, where Lookup will look for it.
std::string CFakeCallbook::SImpl::Login(EFakeService eService, const SFakeRequest& request) {
    const bool bQRZ = eService == EFakeService::kQRZ;
    // A raw answer is sent whatever the credentials. Any key it contains is registered with a
    // count of zero, as otherwise the lookups after it would be refused.
    if (!m_u8RawLogin.empty()) {
        std::string u8Key = FindElement(m_u8RawLogin, bQRZ ? "Key" : "session_id");
        if (!u8Key.empty())
            m_mapKeys[u8Key] = 0;
        return m_u8RawLogin;
    }
    const std::string u8User = request.GetParam(bQRZ ? "username" : "u");
    const std::string u8Password = request.GetParam(bQRZ ? "password" : "p");
    auto it = m_mapAccounts.find(u8User);
    // User and password must match exactly, letter case included.
    const bool bAccepted = it != m_mapAccounts.end() && it->second == u8Password;
    if (bQRZ) {
        if (!bAccepted)
            return kQRZHead + QRZSession("", 0, "Username/password incorrect ", "") + kQRZTail;
        return kQRZHead + QRZSession(NewKey(eService), 0, "", m_u8LoginMessage) + kQRZTail;
    }
    if (!bAccepted)
        return HamQTHError("Wrong user name or password");
    std::string u8Body =
        std::string(kHamQTHHead) + "<session>\n<session_id>" + NewKey(eService) + "</session_id>\n";
    if (!m_u8LoginMessage.empty())
        u8Body += "<Message>" + EscapeXml(m_u8LoginMessage) + "</Message>\n";
    return u8Body + "</session>\n" + kHamQTHTail;
}

// Checks the session first, then tries a raw answer, a stored station and the factory, in that
// order. A raw answer therefore still needs a valid key and still counts as a lookup.
std::string CFakeCallbook::SImpl::Lookup(EFakeService eService, const SFakeRequest& request) {
    const bool bQRZ = eService == EFakeService::kQRZ;
    const std::string u8Key = request.GetParam(bQRZ ? "s" : "id");
    auto itKey = m_mapKeys.find(u8Key);
    if (itKey == m_mapKeys.end()) {
        return bQRZ ? kQRZHead + QRZSession("", 0, "Invalid session key", "") + kQRZTail
                    : HamQTHError("Session does not exist or expired");
    }
    // With a limit of 2, the first two lookups raise the count to 1 and 2; the third finds 2 >= 2,
    // drops the key and reports a time-out. QRZ then calls that key invalid, as it is no longer in
    // the map.
    if (m_nExpireAfter > 0 && itKey->second >= m_nExpireAfter) {
        m_mapKeys.erase(itKey);
        return bQRZ ? kQRZHead + QRZSession("", 0, "Session Timeout", "") + kQRZTail
                    : HamQTHError("Session does not exist or expired");
    }
    // Counted before the call is sought, so calls that are not found use up the session as well.
    const int nCount = ++itKey->second;

    const std::string u8Call = request.GetParam("callsign");
    const std::string u8Upper = ToUpperAZ(u8Call);
    auto itRaw = m_mapRawAnswers.find(u8Upper);
    if (itRaw != m_mapRawAnswers.end())
        return itRaw->second;

    CStation station;
    bool bFound = false;
    auto itStation = m_mapStations.find(u8Upper);
    if (itStation != m_mapStations.end()) {
        station = itStation->second;
        bFound = true;
    } else if (m_stationFactory) {
        // The factory gets the call as the client wrote it, not the upper-case form. Returning
        // false makes it "not found".
        bFound = m_stationFactory(u8Call, station);
    }
    if (bQRZ) {
        if (!bFound)
            return kQRZHead + QRZSession(u8Key, nCount, "Not found: " + u8Call, "") + kQRZTail;
        // The parentheses make the inner part a std::string first; two character arrays cannot be
        // added to each other.
        return kQRZHead + ("<Callsign>\n" + RenderElements(station) + "</Callsign>\n") +
               QRZSession(u8Key, nCount, "", "") + kQRZTail;
    }
    if (!bFound)
        return HamQTHError("Callsign not found");
    return kHamQTHHead + ("<search>\n" + RenderElements(station) + "</search>\n") + kHamQTHTail;
}

// Parses without the lock, then records, delays and answers under it. The raw target is parsed
// here rather than by the library, so tests see the query exactly as sent and each service gets
// its own separators.
void CFakeCallbook::SImpl::Handle(const httplib::Request& req, httplib::Response& res) {
    SFakeRequest request;
    request.m_u8UserAgent = req.get_header_value("User-Agent");
    request.m_nClientPort = req.remote_port;
    const std::string& u8Target = req.target;
    size_t nQuery = u8Target.find('?');
    // Without a "?" nQuery is npos, and substr takes the whole target as the path.
    request.m_u8Path = u8Target.substr(0, nQuery);
    if (nQuery != std::string::npos)
        request.m_u8RawQuery = u8Target.substr(nQuery + 1);
    if (request.m_u8Path == "/xml/current/") {
        request.m_eService = EFakeService::kQRZ;
        // QRZ parameters may be parted by ";" or "&". HamQTH below takes "&" alone, so a ";" there
        // belongs to the value.
        request.m_params = ParseQuery(request.m_u8RawQuery, ";&");
        // The login parameter is tested first, so a request with both a user name and a session
        // key counts as a login.
        if (request.HasParam("username"))
            request.m_eKind = EFakeRequestKind::kLogin;
        else if (request.HasParam("s"))
            request.m_eKind = EFakeRequestKind::kLookup;
    } else if (request.m_u8Path == "/xml.php") {
        request.m_eService = EFakeService::kHamQTH;
        request.m_params = ParseQuery(request.m_u8RawQuery, "&");
        if (request.HasParam("u"))
            request.m_eKind = EFakeRequestKind::kLogin;
        else if (request.HasParam("id"))
            request.m_eKind = EFakeRequestKind::kLookup;
    } else {
        request.m_params = ParseQuery(request.m_u8RawQuery, "&");
    }

    std::unique_lock<std::mutex> lock(m_mutex);
    // Recorded before the delay and the faults, so tests also count requests that are still
    // waiting or get an error.
    m_requests.push_back(request);
    // wait_for releases the mutex while it waits, so delayed requests overlap as on a real
    // network; sleeping with the lock held would serve them one by one. Settings changed during
    // the wait apply to this answer.
    if (m_latency.count() > 0)
        m_cvStop.wait_for(lock, m_latency, [this] { return m_bStopping; });

    if (m_eFault == EFault::kNotFound404 || request.m_eService == EFakeService::kUnknown) {
        res.status = 404;
        res.set_content(kHtml404, "text/html; charset=utf-8");
        return;
    }
    if (m_eFault == EFault::kEmpty200) {
        res.status = 200;
        res.set_content("", "text/xml");
        return;
    }
    // A known path with neither login nor session parameters gets the service's error for missing
    // or wrong credentials, still with status 200.
    std::string u8Body;
    if (request.m_eKind == EFakeRequestKind::kLogin)
        u8Body = Login(request.m_eService, request);
    else if (request.m_eKind == EFakeRequestKind::kLookup)
        u8Body = Lookup(request.m_eService, request);
    else if (request.m_eService == EFakeService::kQRZ)
        u8Body = kQRZHead + QRZSession("", 0, "Username / password required", "") + kQRZTail;
    else
        u8Body = HamQTHError("Wrong user name or password");
    res.status = 200;
    // The library compresses text/* answers only.
    res.set_content(u8Body,
                    m_bPlainAnswers ? "application/xml; charset=utf-8" : "text/xml; charset=utf-8");
}

// Returns 0 once the server accepts connections, otherwise -1. Stopping first makes it a restart
// if a server is already up.
int CFakeCallbook::SImpl::Start(bool bTls) {
    Stop();
    if (bTls) {
#if !CORVANE_TEST_TLS
        return -1;
#else
        // The directory is made once per object and reused by later TLS starts. The process id
        // keeps parallel test programs apart, the counter keeps objects within one program apart.
        if (m_tempDir.empty()) {
            static std::atomic<int> s_nDir{0};
            m_tempDir =
                std::filesystem::temp_directory_path() /
                ("corvane-fake-" + std::to_string(::getpid()) + "-" + std::to_string(++s_nDir));
            // An error here is not reported at once: the files then cannot be opened and
            // MakeCertificate fails.
            std::error_code ec;
            std::filesystem::create_directories(m_tempDir, ec);
        }
        const std::string u8KeyPath = (m_tempDir / "key.pem").string();
        m_u8CertPath = (m_tempDir / "cert.pem").string();
        if (!MakeCertificate(m_u8CertPath, u8KeyPath))
            return -1;
        m_pServer = std::make_unique<httplib::SSLServer>(m_u8CertPath.c_str(), u8KeyPath.c_str());
#endif
    } else {
        m_pServer = std::make_unique<httplib::Server>();
    }
    // An SSLServer is invalid when it could not load the certificate or key.
    if (!m_pServer->is_valid()) {
        m_pServer.reset();
        return -1;
    }
    // Keep connections open for many requests (the client reuses one), but let an idle one go
    // soon, so that stopping never waits long for a connection the client still holds.
    m_pServer->set_keep_alive_max_count(100000);
    // Every kept-alive connection holds a pool thread while it stays open, so the pool has one
    // for each connection a run may hold: up to 16 lookups in flight for each of two services on
    // this one server, and each session's own connection for logins. The library's default
    // pool (one thread less than the cores, at least 8) would leave requests waiting for the
    // keep-alive time-out.
    m_pServer->new_task_queue = [nThreads = m_nPoolThreads] {
        // The server takes ownership of the pool. The capture copies the thread count, so the
        // function does not touch SImpl later.
        return new httplib::ThreadPool(nThreads);
    };
    m_pServer->set_keep_alive_timeout(1);
    // Headers and body go out in separate writes; without this each answer waits for the
    // client's delayed acknowledgement.
    m_pServer->set_tcp_nodelay(true);
    // The pattern takes any path, so unknown ones are recorded by Handle as well.
    m_pServer->Get(
        ".*", [this](const httplib::Request& req, httplib::Response& res) { Handle(req, res); });
    // Binding happens before the thread starts, so the port is known here. The system picks a free
    // one, which lets several test programs run side by side.
    int nPort = m_pServer->bind_to_any_port("127.0.0.1");
    if (nPort <= 0) {
        m_pServer.reset();
        return -1;
    }
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_nPort = nPort;
        m_bTls = bTls;
        m_bStopping = false;
    }
    httplib::Server* pServer = m_pServer.get();
    // The raw pointer stays valid because Stop joins this thread before it destroys the server.
    m_thread = std::thread([pServer] { pServer->listen_after_bind(); });
    // stop() is ignored until the accept loop runs, so wait for it.
    for (int i = 0; i < 5000 && !pServer->is_running(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // After about five seconds without the accept loop this gives -1; the server and thread remain
    // for the next Stop to clear.
    return pServer->is_running() ? 0 : -1;
}

// Does nothing without a server, so it may be called twice. The order matters: release the delayed
// answers, stop the accept loop, join the thread, and only then destroy the server that thread
// uses.
void CFakeCallbook::SImpl::Stop() {
    if (!m_pServer)
        return;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Set under the mutex, so a handler between testing the flag and going to sleep cannot
        // miss the wake-up.
        m_bStopping = true;
    }
    m_cvStop.notify_all();
    m_pServer->stop();
    if (m_thread.joinable())
        m_thread.join();
    m_pServer.reset();
    std::lock_guard<std::mutex> lock(m_mutex);
    // Cleared for the next start; left set, it would cancel all latency.
    m_bStopping = false;
}

CFakeCallbook::CFakeCallbook() : m_pImpl(std::make_unique<SImpl>()) {}

// The server goes before its certificate files. The error_code form of remove_all reports failure
// without throwing, which a destructor must not do.
CFakeCallbook::~CFakeCallbook() {
    m_pImpl->Stop();
    if (!m_pImpl->m_tempDir.empty()) {
        std::error_code ec;
        std::filesystem::remove_all(m_pImpl->m_tempDir, ec);
    }
}

int CFakeCallbook::Start() {
    return m_pImpl->Start(false);
}

int CFakeCallbook::StartTls() {
    return m_pImpl->Start(true);
}

void CFakeCallbook::Stop() {
    m_pImpl->Stop();
}

bool CFakeCallbook::IsRunning() const {
    return m_pImpl->m_pServer && m_pImpl->m_pServer->is_running();
}

// 0 before the first start; after Stop it still gives the last port.
int CFakeCallbook::GetPort() const {
    std::lock_guard<std::mutex> lock(m_pImpl->m_mutex);
    return m_pImpl->m_nPort;
}

// Reads both fields under one lock. Calling GetPort here would lock the mutex a second time.
std::string CFakeCallbook::GetBaseAddress() const {
    std::lock_guard<std::mutex> lock(m_pImpl->m_mutex);
    return std::string(m_pImpl->m_bTls ? "https" : "http") +
           "://127.0.0.1:" + std::to_string(m_pImpl->m_nPort);
}

// Empty until StartTls has been called. The certificate is its own CA, so a client can be given
// this file as its CA file.
std::string CFakeCallbook::GetCertificatePath() const {
    std::lock_guard<std::mutex> lock(m_pImpl->m_mutex);
    return m_pImpl->m_u8CertPath;
}

// Both services get the same address, as Handle tells them apart by path. Call it after each
// start, because the port changes.
void CFakeCallbook::WriteServiceAddresses(IProfileStore& profile) const {
    const std::u16string strAddress = FromUtf8(GetBaseAddress());
    profile.WriteProfileString(settings::kSectionServices, u"QRZ", strAddress);
    profile.WriteProfileString(settings::kSectionServices, u"HamQTH", strAddress);
}

bool CFakeCallbook::CanServeTls() {
    return CORVANE_TEST_TLS != 0;
}

// Lets the system choose a port, reads its number and closes the socket again; tests use it for a
// refused connection. Returns -1 if a step fails.
int CFakeCallbook::GetClosedPort() {
#ifdef _WIN32
    const SOCKET nSocket = ::socket(AF_INET, SOCK_STREAM, 0);
    if (nSocket == INVALID_SOCKET)
        return -1;
    int nLen = sizeof(sockaddr_in);
#else
    int nSocket = ::socket(AF_INET, SOCK_STREAM, 0);
    if (nSocket < 0)
        return -1;
    socklen_t nLen = sizeof(sockaddr_in);
#endif
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 asks the system for a free port; getsockname then writes the real one into addr, in
    // network byte order.
    addr.sin_port = 0;
    int nPort = -1;
    if (::bind(nSocket, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
        ::getsockname(nSocket, reinterpret_cast<sockaddr*>(&addr), &nLen) == 0)
        nPort = ntohs(addr.sin_port);
        // Bound but never listening: the port stays closed once the socket is gone.
#ifdef _WIN32
    ::closesocket(nSocket);
#else
    ::close(nSocket);
#endif
    return nPort;
}

// Adding a user again replaces the password.
void CFakeCallbook::AddAccount(const std::string& u8User, const std::string& u8Password) {
    std::lock_guard<std::mutex> lock(m_pImpl->m_mutex);
    m_pImpl->m_mapAccounts[u8User] = u8Password;
}

// A stored station hides the factory for its call.
void CFakeCallbook::AddStation(const std::string& u8Call, CStation station) {
    std::lock_guard<std::mutex> lock(m_pImpl->m_mutex);
    m_pImpl->m_mapStations[ToUpperAZ(u8Call)] = std::move(station);
}

// Loads stations from the sample answers in the test data. Unreadable files and those without a
// call are skipped, so the returned count lets a test notice them. It counts files, not distinct
// calls: a repeated call replaces the earlier station.
int CFakeCallbook::AddPublishedStations() {
    static const char* const kFiles[] = {"qrz_lookup_full_us.xml", "qrz_lookup_full_us_xmlns.xml",
                                         "qrz_lookup_full_dx.xml", "qrz_lookup_partial_club.xml",
                                         "hamqth_search_full.xml"};
    // Matches an element without attributes or children; \1 demands the same name in the closing
    // tag. "<fname>Pat</fname>" gives "fname" and "Pat".
    static const std::regex kElement(R"(<([A-Za-z_][A-Za-z0-9_]*)>([^<]*)</\1>)");
    int nAdded = 0;
    for (const char* pszFile : kFiles) {
        std::ifstream in(std::filesystem::path(CORVANE_TEST_DATA_DIR) / "callbook" / pszFile,
                         std::ios::binary);
        if (!in)
            continue;
        std::stringstream buffer;
        buffer << in.rdbuf();
        const std::string u8Text = buffer.str();
        // QRZ answers hold the station in "Callsign", HamQTH answers in "search".
        std::string u8Block = FindElement(u8Text, "Callsign");
        if (u8Block.empty())
            u8Block = FindElement(u8Text, "search");
        CStation station;
        for (std::sregex_iterator it(u8Block.begin(), u8Block.end(), kElement), end; it != end;
             ++it)
            station[(*it)[1]] = ToUtf8(Trim(FromUtf8(UnescapeXml((*it)[2]))));
        // The two services name the call's own element differently: "call" or "callsign".
        std::string u8Call = station.count("call") ? station["call"] : station["callsign"];
        if (u8Call.empty())
            continue;
        // Takes the mutex itself, so this method must not hold it.
        AddStation(u8Call, std::move(station));
        ++nAdded;
    }
    return nAdded;
}

void CFakeCallbook::SetStationFactory(
    std::function<bool(const std::string& u8Call, CStation& station)> fn) {
    std::lock_guard<std::mutex> lock(m_pImpl->m_mutex);
    m_pImpl->m_stationFactory = std::move(fn);
}

// The body is sent as given, without escaping or a session block, so a test can send broken XML.
void CFakeCallbook::SetRawAnswer(const std::string& u8Call, std::string u8Body) {
    std::lock_guard<std::mutex> lock(m_pImpl->m_mutex);
    m_pImpl->m_mapRawAnswers[ToUpperAZ(u8Call)] = std::move(u8Body);
}

// An empty body brings back the normal account check.
void CFakeCallbook::SetRawLoginAnswer(std::string u8Body) {
    std::lock_guard<std::mutex> lock(m_pImpl->m_mutex);
    m_pImpl->m_u8RawLogin = std::move(u8Body);
}

void CFakeCallbook::SetLoginMessage(std::string u8Message) {
    std::lock_guard<std::mutex> lock(m_pImpl->m_mutex);
    m_pImpl->m_u8LoginMessage = std::move(u8Message);
}

void CFakeCallbook::SetFault(EFault eFault) {
    std::lock_guard<std::mutex> lock(m_pImpl->m_mutex);
    m_pImpl->m_eFault = eFault;
}

void CFakeCallbook::SetPoolThreads(size_t nThreads) {
    std::lock_guard<std::mutex> lock(m_pImpl->m_mutex);
    m_pImpl->m_nPoolThreads = nThreads;
}

void CFakeCallbook::SetPlainAnswers(bool bPlain) {
    std::lock_guard<std::mutex> lock(m_pImpl->m_mutex);
    m_pImpl->m_bPlainAnswers = bPlain;
}

void CFakeCallbook::SetLatency(std::chrono::milliseconds latency) {
    std::lock_guard<std::mutex> lock(m_pImpl->m_mutex);
    m_pImpl->m_latency = latency;
}

// Applies to keys already issued too, with the lookups they have served so far.
void CFakeCallbook::ExpireSessionsAfter(int nLookups) {
    std::lock_guard<std::mutex> lock(m_pImpl->m_mutex);
    m_pImpl->m_nExpireAfter = nLookups;
}

// Returns a copy, so a test can walk it while the server records more.
std::vector<SFakeRequest> CFakeCallbook::GetRequests() const {
    std::lock_guard<std::mutex> lock(m_pImpl->m_mutex);
    return m_pImpl->m_requests;
}

size_t CFakeCallbook::GetRequestCount() const {
    std::lock_guard<std::mutex> lock(m_pImpl->m_mutex);
    return m_pImpl->m_requests.size();
}

int CFakeCallbook::CountRequests(EFakeRequestKind eKind) const {
    std::lock_guard<std::mutex> lock(m_pImpl->m_mutex);
    int nCount = 0;
    for (const SFakeRequest& request : m_pImpl->m_requests) {
        if (request.m_eKind == eKind)
            ++nCount;
    }
    return nCount;
}

// Forgets the requests only; session keys and their lookup counts stay valid.
void CFakeCallbook::ClearRequests() {
    std::lock_guard<std::mutex> lock(m_pImpl->m_mutex);
    // Their memory too: a benchmark measures the process that hosts the callbook.
    std::vector<SFakeRequest>().swap(m_pImpl->m_requests);
}

}  // namespace corvane
