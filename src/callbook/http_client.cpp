#include "callbook/http_client.h"

#include <curl/curl.h>

#include <atomic>
#include <mutex>
#include <string_view>
#include <type_traits>
#include <vector>

#include "adif/text.h"
#include "callbook/secret_memory.h"
#include "corvane_version.h"
#include "platform/socket.h"

namespace corvane {

namespace {

void InitCurlOnce() {
    // curl_global_init is not thread-safe itself; every client comes through here first.
    static std::once_flag s_once;
    std::call_once(s_once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Returning less than given ends the transfer with an error: an answer past the cap.
size_t AppendBody(char* pData, size_t nSize, size_t nCount, void* pUser) {
    auto* pBody = static_cast<std::string*>(pUser);
    // The subtraction can't wrap, since the body never grows past the cap. With 262,000 bytes
    // held, the cap of 262,144 leaves room for 144 more.
    if (nSize * nCount > CHttpClient::kMaxBodyBytes - pBody->size())
        return 0;
    pBody->append(pData, nSize * nCount);
    return nSize * nCount;
}

// Atomic, so one thread may set new defaults while another is making a client.
std::atomic<int64_t> g_nDefaultConnectMs{CHttpClient::kConnectTimeout.count()};
std::atomic<int64_t> g_nDefaultRequestMs{CHttpClient::kRequestTimeout.count()};

// The scheme of an absolute address in lower case ("http", "https"); empty when there is none.
std::string GetScheme(std::string_view address) {
    size_t nColon = address.find("://");
    if (nColon == std::string_view::npos)
        return {};
    std::string u8Scheme;
    // Lower case lets Get compare the scheme directly: "HTTPS" becomes "https".
    for (char ch : address.substr(0, nColon))
        u8Scheme += (ch >= 'A' && ch <= 'Z') ? static_cast<char>(ch - 'A' + 'a') : ch;
    return u8Scheme;
}

// Cancel may come from another thread: it sets the flag, which the transfer's progress
// callback checks, and shuts the client's sockets down, which ends a wait on them at once.
struct SSocketWatch {
    std::atomic<bool> m_bCancelled{false};
    // Guards the list and orders additions against Cancel: a new socket is either listed in time
    // to be shut down or meets the flag in OpenSocket.
    std::mutex m_mutexSockets;
    std::vector<curl_socket_t> m_vecSockets;
};

// A reason for a failed transfer, in the user's terms; libcurl's own texts hold no address.
std::string DescribeFailure(CURLcode nCode, bool bCancelled) {
    // Cancellation is tested first, because a socket shut down by Cancel may surface as a receive
    // error and would then read as a closed connection.
    if (bCancelled)
        return "cancelled";
    switch (nCode) {
        case CURLE_COULDNT_CONNECT:
            return "connection refused";
        case CURLE_OPERATION_TIMEDOUT:
            return "timed out";
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY:
            return "host name not found";
        case CURLE_PEER_FAILED_VERIFICATION:
            return "TLS: the server's certificate is not trusted";
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_SSL_CERTPROBLEM:
        case CURLE_SSL_CIPHER:
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_SSL_ISSUER_ERROR:
            return "TLS handshake failed";
        // This is how AppendBody's refusal of a body past the cap comes back.
        case CURLE_WRITE_ERROR:
            return "answer too large";
        case CURLE_GOT_NOTHING:
        case CURLE_RECV_ERROR:
        case CURLE_PARTIAL_FILE:
            return "connection closed without an answer";
        default:
            return curl_easy_strerror(nCode);
    }
}

}  // namespace

struct CHttpClient::SImpl {
    CURL* m_pCurl = nullptr;
    std::string m_u8Body;
    std::string m_u8CaFile;
    std::string m_u8DefaultCaFile;  // the bundle libcurl was built to use; may be empty
    std::chrono::milliseconds m_connectTimeout = kConnectTimeout;
    std::chrono::milliseconds m_requestTimeout = kRequestTimeout;
    SSocketWatch m_sockets;
    std::string m_u8LastError;
    long m_nLastStatus = 0;
    bool m_bTimedOut = false;
};

namespace {

// The client opens and closes its sockets itself: they are not inherited by programs started
// meanwhile, and Cancel can shut them down from another thread.
static_assert(std::is_same_v<curl_socket_t, platform::NativeSocket>);
static_assert(CURL_SOCKET_BAD == platform::kNoSocket);

curl_socket_t OpenSocket(void* pUser, curlsocktype, struct curl_sockaddr* pAddress) {
    auto* pImpl = static_cast<SSocketWatch*>(pUser);
    const curl_socket_t nSocket =
        platform::OpenSocket(pAddress->family, pAddress->socktype, pAddress->protocol);
    if (nSocket == CURL_SOCKET_BAD)
        return CURL_SOCKET_BAD;
    std::lock_guard<std::mutex> lock(pImpl->m_mutexSockets);
    if (pImpl->m_bCancelled) {
        platform::CloseSocket(nSocket);
        return CURL_SOCKET_BAD;
    }
    pImpl->m_vecSockets.push_back(nSocket);
    return nSocket;
}

int CloseSocket(void* pUser, curl_socket_t nSocket) {
    auto* pImpl = static_cast<SSocketWatch*>(pUser);
    {
        std::lock_guard<std::mutex> lock(pImpl->m_mutexSockets);
        std::erase(pImpl->m_vecSockets, nSocket);
    }
    return platform::CloseSocket(nSocket);
}

int OnProgress(void* pUser, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    // A nonzero result makes libcurl abort the transfer.
    return static_cast<SSocketWatch*>(pUser)->m_bCancelled ? 1 : 0;
}

}  // namespace

CHttpClient::CHttpClient() : m_pImpl(std::make_unique<SImpl>()) {
    // Must come before curl_easy_init, which would otherwise do the process-wide set-up itself.
    InitCurlOnce();
    CURL* pCurl = curl_easy_init();
    m_pImpl->m_pCurl = pCurl;
    if (!pCurl)
        return;
    curl_easy_setopt(pCurl, CURLOPT_NOSIGNAL, 1L);  // time-outs without signals, thread-safe
    curl_easy_setopt(pCurl, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(pCurl, CURLOPT_USERAGENT, kUserAgent);
    curl_easy_setopt(pCurl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(pCurl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(pCurl, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(pCurl, CURLOPT_SSL_VERIFYPEER, 1L);
    // The value 2 demands that the certificate's name match the host.
    curl_easy_setopt(pCurl, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(pCurl, CURLOPT_TCP_KEEPALIVE, 1L);
    curl_easy_setopt(pCurl, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(pCurl, CURLOPT_WRITEFUNCTION, &AppendBody);
    curl_easy_setopt(pCurl, CURLOPT_WRITEDATA, &m_pImpl->m_u8Body);
    curl_easy_setopt(pCurl, CURLOPT_OPENSOCKETFUNCTION, &OpenSocket);
    curl_easy_setopt(pCurl, CURLOPT_OPENSOCKETDATA, &m_pImpl->m_sockets);
    curl_easy_setopt(pCurl, CURLOPT_CLOSESOCKETFUNCTION, &CloseSocket);
    curl_easy_setopt(pCurl, CURLOPT_CLOSESOCKETDATA, &m_pImpl->m_sockets);
    curl_easy_setopt(pCurl, CURLOPT_XFERINFOFUNCTION, &OnProgress);
    curl_easy_setopt(pCurl, CURLOPT_XFERINFODATA, &m_pImpl->m_sockets);
    // libcurl calls the progress function only when this is 0; without it a cancel would depend on
    // the sockets alone.
    curl_easy_setopt(pCurl, CURLOPT_NOPROGRESS, 0L);
    // The defaults are read once, here, so a later SetDefaultTimeouts does not reach this client.
    SetTimeouts(std::chrono::milliseconds(g_nDefaultConnectMs.load()),
                std::chrono::milliseconds(g_nDefaultRequestMs.load()));
    char* pszDefaultCaFile = nullptr;
    // Kept so that SetCaFile can return to this bundle when given an empty path.
    if (curl_easy_getinfo(pCurl, CURLINFO_CAINFO, &pszDefaultCaFile) == CURLE_OK &&
        pszDefaultCaFile)
        m_pImpl->m_u8DefaultCaFile = pszDefaultCaFile;
}

CHttpClient::~CHttpClient() {
    // The clean-up closes kept-alive connections through CloseSocket, which needs the socket list,
    // so it must run before m_pImpl is destroyed.
    if (m_pImpl->m_pCurl)
        curl_easy_cleanup(m_pImpl->m_pCurl);
}

void CHttpClient::SetTimeouts(std::chrono::milliseconds connectTimeout,
                              std::chrono::milliseconds requestTimeout) {
    m_pImpl->m_connectTimeout = connectTimeout;
    m_pImpl->m_requestTimeout = requestTimeout;
    if (!m_pImpl->m_pCurl)
        return;
    curl_easy_setopt(m_pImpl->m_pCurl, CURLOPT_CONNECTTIMEOUT_MS,
                     static_cast<long>(connectTimeout.count()));
    curl_easy_setopt(m_pImpl->m_pCurl, CURLOPT_TIMEOUT_MS,
                     static_cast<long>(requestTimeout.count()));
}

void CHttpClient::SetDefaultTimeouts(std::chrono::milliseconds connectTimeout,
                                     std::chrono::milliseconds requestTimeout) {
    g_nDefaultConnectMs = connectTimeout.count();
    g_nDefaultRequestMs = requestTimeout.count();
}

void CHttpClient::SetCaFile(const std::string& u8PemPath) {
    if (!m_pImpl->m_pCurl)
        return;
    m_pImpl->m_u8CaFile = u8PemPath.empty() ? m_pImpl->m_u8DefaultCaFile : u8PemPath;
    curl_easy_setopt(m_pImpl->m_pCurl, CURLOPT_CAINFO,
                     m_pImpl->m_u8CaFile.empty() ? nullptr : m_pImpl->m_u8CaFile.c_str());
}

std::unique_ptr<CHttpClient> CHttpClient::MakeSibling() const {
    auto pSibling = std::make_unique<CHttpClient>();
    pSibling->SetTimeouts(m_pImpl->m_connectTimeout, m_pImpl->m_requestTimeout);
    // A client whose SetCaFile was never called holds an empty path, which may differ from the
    // default. SetCaFile then maps it back to the default, so the sibling still trusts the same
    // bundle.
    if (m_pImpl->m_u8CaFile != m_pImpl->m_u8DefaultCaFile)
        pSibling->SetCaFile(m_pImpl->m_u8CaFile);
    return pSibling;
}

void CHttpClient::Cancel() {
    SSocketWatch& sockets = m_pImpl->m_sockets;
    std::lock_guard<std::mutex> lock(sockets.m_mutexSockets);
    sockets.m_bCancelled = true;
    for (curl_socket_t nSocket : sockets.m_vecSockets)
        platform::ShutDownSocket(nSocket);
}

const std::string& CHttpClient::GetLastError() const {
    return m_pImpl->m_u8LastError;
}

long CHttpClient::GetLastStatus() const {
    return m_pImpl->m_nLastStatus;
}

bool CHttpClient::HasTimedOut() const {
    return m_pImpl->m_bTimedOut;
}

int CHttpClient::Get(const std::u16string& strAddress, std::u16string& strResponse) {
    CURL* pCurl = m_pImpl->m_pCurl;
    m_pImpl->m_nLastStatus = 0;
    m_pImpl->m_bTimedOut = false;
    if (!pCurl || m_pImpl->m_sockets.m_bCancelled) {
        m_pImpl->m_u8LastError = pCurl ? "cancelled" : "the network library is not available";
        return -1;
    }

    // libcurl refuses an address with white space in it; the login addresses end with a blank.
    size_t nEnd = strAddress.size();
    while (nEnd > 0 && IsWhiteSpace(strAddress[nEnd - 1]))
        --nEnd;
    std::string u8Url = ToUtf8(std::u16string_view(strAddress).substr(0, nEnd));
    // A login address holds the password: this copy is wiped however the request ends.
    const CWipeOnExit wipeUrl(u8Url);

    // A redirect may not leave the scheme of the original address (no https -> http step).
    const std::string u8Scheme = GetScheme(u8Url);
    if (u8Scheme != "http" && u8Scheme != "https") {
        m_pImpl->m_u8LastError = "the service address is not an http or https address";
        return -1;
    }
    curl_easy_setopt(pCurl, CURLOPT_REDIR_PROTOCOLS_STR, u8Scheme.c_str());
    curl_easy_setopt(pCurl, CURLOPT_URL, u8Url.c_str());

    m_pImpl->m_u8Body.clear();
    CURLcode nCode = curl_easy_perform(pCurl);
    if (nCode != CURLE_OK) {
        m_pImpl->m_u8Body.clear();
        m_pImpl->m_u8LastError = DescribeFailure(nCode, m_pImpl->m_sockets.m_bCancelled);
        m_pImpl->m_bTimedOut =
            nCode == CURLE_OPERATION_TIMEDOUT && !m_pImpl->m_sockets.m_bCancelled;
        return -1;
    }
    m_pImpl->m_u8LastError.clear();
    curl_easy_getinfo(pCurl, CURLINFO_RESPONSE_CODE, &m_pImpl->m_nLastStatus);

    std::u16string strText = FromUtf8(m_pImpl->m_u8Body);
    m_pImpl->m_u8Body.clear();
    // The text ends at its first zero character, and a byte order mark is not text.
    size_t nZero = strText.find(u'\0');
    if (nZero != std::u16string::npos)
        strText.resize(nZero);
    if (!strText.empty() && strText.front() == u'\uFEFF')
        strText.erase(0, 1);
    strResponse = std::move(strText);
    return 0;
}

int HttpGet(const std::u16string& strAddress, std::u16string& strResponse) {
    // The client lives for this call only, so no connection is reused and the time-outs are the
    // current defaults.
    CHttpClient client;
    return client.Get(strAddress, strResponse);
}

}  // namespace corvane
