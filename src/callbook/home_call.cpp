/*
 * Picks the home call out of a slashed call sign by scanning its parts from left to right and
 * keeping the longest that mixes letters and digits.
 */
#include "callbook/home_call.h"

#include <string_view>

namespace corvane {

namespace {

bool IsCompleteCall(std::u16string_view part) {
    bool bLetter = false;
    bool bDigit = false;
    for (char16_t ch : part) {
        if ((ch >= u'A' && ch <= u'Z') || (ch >= u'a' && ch <= u'z'))
            bLetter = true;
        else if (ch >= u'0' && ch <= u'9')
            bDigit = true;
        else
            return false;
    }
    return bLetter && bDigit;
}

}  // namespace

std::u16string FindHomeCall(const std::u16string& strCall) {
    if (strCall.find(u'/') == std::u16string::npos)
        return {};
    std::u16string_view best;
    const std::u16string_view call(strCall);
    size_t nStart = 0;
    for (;;) {
        const size_t nEnd = call.find(u'/', nStart);
        const std::u16string_view part = call.substr(
            nStart, nEnd == std::u16string_view::npos ? std::u16string_view::npos : nEnd - nStart);
        // Only a strictly longer part replaces the best, so the first of equals stays: in
        // "VP2V/W1ABC", VP2V (4) is taken first, then W1ABC (5) replaces it.
        if (part.size() > best.size() && IsCompleteCall(part))
            best = part;
        if (nEnd == std::u16string_view::npos)
            break;
        nStart = nEnd + 1;
    }
    return std::u16string(best);
}

}  // namespace corvane
