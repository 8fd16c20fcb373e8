#pragma once

#include <chrono>
#include <memory>
#include <string>

namespace corvane {

// A blocking HTTP(S) GET client that keeps its connection alive between requests.
// Certificates are verified; connect time-out 15 s, whole request 60 s; User-Agent
// "Corvane/<version>"; trailing white space of the address is stripped before sending; redirects
// are followed within the same scheme.
//
// One client serves one thread at a time (Cancel excepted); separate clients may run on
// separate threads at once (the library's process-wide set-up is done once, under a lock).
class CHttpClient {
public:
    static constexpr std::chrono::milliseconds kConnectTimeout{15000};
    static constexpr std::chrono::milliseconds kRequestTimeout{60000};
    // The longest answer body taken; a longer one fails the request as if no answer came.
    // Callbook answers are a few kilobytes: the cap (256 KiB) bounds memory and parsing time (the
    // answer map is a 17-bucket chain) against a broken or hostile server, compressed answers
    // that inflate without end included.
    static constexpr size_t kMaxBodyBytes = size_t{1} << 18;

    CHttpClient();
    ~CHttpClient();
    CHttpClient(const CHttpClient&) = delete;
    CHttpClient& operator=(const CHttpClient&) = delete;

    // 0 when any HTTP response arrived (whatever its status), with its body decoded as UTF-8;
    // -1 when none did, leaving strResponse untouched (GetLastError says why).
    int Get(const std::u16string& strAddress, std::u16string& strResponse);
    // Why the last Get gave no answer ("connection refused", "timed out", ...); empty after an
    // answer. It never holds the address, so it may be shown as it is.
    const std::string& GetLastError() const;
    // The HTTP status of the last answer; 0 when none came.
    long GetLastStatus() const;
    // True when the last Get gave no answer because the connect or request time-out ran out.
    bool HasTimedOut() const;

    // Replaces the connect and whole-request time-outs (for tests; the defaults above are the
    // product's values).
    void SetTimeouts(std::chrono::milliseconds connectTimeout,
                     std::chrono::milliseconds requestTimeout);
    // Trusts the certificates in this PEM file instead of the system's (for tests against a
    // local server with a certificate of its own); an empty path restores the system's.
    void SetCaFile(const std::string& u8PemPath);

    // The time-outs of every client made after the call (for tests that need short ones in
    // clients they do not make themselves).
    static void SetDefaultTimeouts(std::chrono::milliseconds connectTimeout,
                                   std::chrono::milliseconds requestTimeout);

    // A new client with this one's time-outs and trusted certificates, and a connection of its
    // own, for requests on another thread.
    std::unique_ptr<CHttpClient> MakeSibling() const;
    // Callable from any thread: the request in progress fails at once (-1), and so does every
    // later one.
    void Cancel();

private:
    struct SImpl;
    std::unique_ptr<SImpl> m_pImpl;
};

// One request on a client of its own.
int HttpGet(const std::u16string& strAddress, std::u16string& strResponse);

}  // namespace corvane
