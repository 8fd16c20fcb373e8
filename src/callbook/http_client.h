#pragma once

#include <memory>
#include <string>

namespace corvane {

// A blocking HTTP(S) GET client that keeps its connection alive between requests.
// Certificates are verified; connect time-out 15 s, whole request 60 s; User-Agent
// "Corvane/1.9"; trailing white space of the address is stripped before sending; redirects
// are followed within the same scheme.
class CHttpClient {
public:
    CHttpClient();
    ~CHttpClient();
    CHttpClient(const CHttpClient&) = delete;
    CHttpClient& operator=(const CHttpClient&) = delete;

    // 0 when any HTTP response arrived (whatever its status), with its body decoded as UTF-8;
    // -1 when none did, leaving strResponse untouched.
    int Get(const std::u16string& strAddress, std::u16string& strResponse);

private:
    struct SImpl;
    std::unique_ptr<SImpl> m_pImpl;
};

// One request on a client of its own.
int HttpGet(const std::u16string& strAddress, std::u16string& strResponse);

}  // namespace corvane
