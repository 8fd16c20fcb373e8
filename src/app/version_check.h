#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "callbook/profile_store.h"

namespace corvane {

// A GET as HttpGet does it: 0 with the body of any answer, -1 when none arrived.
using HttpGetFunction =
    std::function<int(const std::u16string& strAddress, std::u16string& strResponse)>;

// The number at the start of the text, read the way the "%f" conversion of formatted input
// reads it: leading white space skipped, then the longest prefix that forms a floating-point
// number, as single precision. 0 when no number starts the text.
float ReadLeadingFloat(std::u16string_view text);

// The maker's web site (scheme and host): the "Maker" setting of section "Services", trimmed
// (default empty, which means no version check).
std::u16string GetMakerAddress(IProfileStore& profile);

// The text of <maker>/adifversion exactly as it arrived, or "0" when the request failed. An
// empty maker address makes no request and gives "0". An empty fnGet means HttpGet.
std::u16string FetchLatestVersion(const std::u16string& strMaker,
                                  const HttpGetFunction& fnGet = {});

// "Version <text> is available on <maker>/software" when the fetched text is not exactly the
// own version (kVersionUtf16) and its number is greater than the own one; otherwise empty.
std::u16string MakeUpdateNotice(const std::u16string& strVersion, const std::u16string& strMaker);

// The update notice of this process. The first call reads the maker address from the store,
// fetches the version (one request) and keeps the notice; every later call returns the same
// text without a request. Safe to call from any thread: callers that arrive while the first
// request is under way wait for its result. The desktop calls it off the UI thread so the
// window opens at once.
std::u16string GetUpdateNotice(IProfileStore& profile, const HttpGetFunction& fnGet = {});

// Forgets the notice kept by GetUpdateNotice, so the next call asks again.
void ResetUpdateNotice();

}  // namespace corvane
