/*
 * Asks the maker's site for its current version and turns a higher number into a line of text for
 * the user. GetUpdateNotice runs the steps in order, holding the mutex through the request, and
 * keeps the result for the process.
 */
#include "app/version_check.h"

#include <locale.h>

#include <cstdlib>
#include <mutex>
#include <optional>
#include <string>

#include "adif/text.h"
#include "callbook/http_client.h"
#include "callbook/settings.h"
#include "corvane_version.h"

namespace corvane {

namespace {

std::mutex g_mutexNotice;
std::optional<std::u16string> g_optNotice;

}  // namespace

float ReadLeadingFloat(std::u16string_view text) {
    size_t i = 0;
    while (i < text.size() && IsWhiteSpace(text[i])) {
        ++i;
    }
    // A number is ASCII; the first other unit ends it.
    std::string u8Ascii;
    // The text also ends at a NUL, since strtof_l reads a C string and would stop there anyway.
    for (; i < text.size() && text[i] < 0x80 && text[i] != 0; ++i) {
        u8Ascii.push_back(static_cast<char>(text[i]));
    }
    // strtof in the "C" locale reads the longest prefix that forms a number, as "%f" does,
    // whatever decimal point the process locale has.
    static const locale_t s_localeC = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    char* pszEnd = nullptr;
    float fValue = strtof_l(u8Ascii.c_str(), &pszEnd, s_localeC);
    // An end pointer still at the start means that no number was read.
    return pszEnd == u8Ascii.c_str() ? 0.0f : fValue;
}

std::u16string GetMakerAddress(IProfileStore& profile) {
    return Trim(ReadSetting(profile, settings::kServiceMaker));
}

std::u16string FetchLatestVersion(const std::u16string& strMaker, const HttpGetFunction& fnGet) {
    if (strMaker.empty()) {
        return u"0";
    }
    std::u16string strAddress = strMaker + u"/adifversion";
    std::u16string strResponse;
    int nResult = fnGet ? fnGet(strAddress, strResponse) : HttpGet(strAddress, strResponse);
    return nResult == 0 ? strResponse : std::u16string(u"0");
}

std::u16string MakeUpdateNotice(const std::u16string& strVersion, const std::u16string& strMaker) {
    if (strVersion == kVersionUtf16) {
        return {};
    }
    // Written as a negated "greater" so that NaN, which strtof accepts as text, gives no notice.
    // The "0" of a failed request and an error page starting with "<html>" both count as 0, which
    // is not above a positive own version.
    if (!(ReadLeadingFloat(strVersion) > ReadLeadingFloat(kVersionUtf16))) {
        return {};
    }
    return u"Version " + strVersion + u" is available on " + strMaker + u"/software";
}

std::u16string GetUpdateNotice(IProfileStore& profile, const HttpGetFunction& fnGet) {
    std::lock_guard<std::mutex> lock(g_mutexNotice);
    // An empty notice is kept as well, so a failed request or a missing maker address is not tried
    // again until ResetUpdateNotice.
    if (!g_optNotice) {
        std::u16string strMaker = GetMakerAddress(profile);
        std::u16string strVersion = FetchLatestVersion(strMaker, fnGet);
        g_optNotice = strMaker.empty() ? std::u16string() : MakeUpdateNotice(strVersion, strMaker);
    }
    return *g_optNotice;
}

void ResetUpdateNotice() {
    std::lock_guard<std::mutex> lock(g_mutexNotice);
    g_optNotice.reset();
}

}  // namespace corvane
