#include "callbook/answer_parser.h"

#include "adif/text.h"
#include "callbook/settings.h"

namespace corvane {

namespace {

constexpr char16_t kHamQTHLapsedError[] = u"Session does not exist or expired";

// Needs a code point up to 0x10FFFF that is no surrogate, as DecodeReference ensures. Above 0xFFFF
// it writes a pair: 0x1F600 less 0x10000 is 0xF600, which gives 0xD83D and 0xDE00.
void AppendUtf16(std::u16string& strOut, uint32_t cp) {
    if (cp < 0x10000) {
        strOut += static_cast<char16_t>(cp);
    } else {
        cp -= 0x10000;
        strOut += static_cast<char16_t>(0xD800 + (cp >> 10));
        strOut += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    }
}

// The character a reference between "&" and ";" stands for; false when it is none of the
// predefined entities and no valid character reference.
bool DecodeReference(std::u16string_view ref, uint32_t& cp) {
    struct SEntity {
        std::u16string_view m_name;
        char16_t m_ch;
    };
    static constexpr SEntity kEntities[] = {
        {u"lt", u'<'}, {u"gt", u'>'}, {u"amp", u'&'}, {u"quot", u'"'}, {u"apos", u'\''}};
    for (const SEntity& entity : kEntities) {
        if (ref == entity.m_name) {
            cp = entity.m_ch;
            return true;
        }
    }
    if (ref.size() < 2 || ref[0] != u'#')
        return false;
    const bool bHex = ref[1] == u'x';
    std::u16string_view digits = ref.substr(bHex ? 2 : 1);
    if (digits.empty())
        return false;
    // Leading zeros go before the length test, so "#x00000000041" is still 0x41. One digit stays,
    // so that "#0" gets as far as the zero test below.
    while (digits.size() > 1 && digits.front() == u'0')
        digits.remove_prefix(1);
    // Eight digits fit in 32 bits: at most 0xFFFFFFFF, or 99999999 in decimal.
    if (digits.size() > 8)  // beyond any character; also keeps the sum below from overflowing
        return false;
    uint32_t nValue = 0;
    for (char16_t ch : digits) {
        uint32_t nDigit;
        if (ch >= u'0' && ch <= u'9')
            nDigit = ch - u'0';
        else if (bHex && ch >= u'a' && ch <= u'f')
            nDigit = ch - u'a' + 10;
        else if (bHex && ch >= u'A' && ch <= u'F')
            nDigit = ch - u'A' + 10;
        else
            return false;
        nValue = nValue * (bHex ? 16 : 10) + nDigit;
    }
    // Zero, values past the last code point and lone surrogates are no XML characters; the caller
    // then leaves the reference as it was written.
    if (nValue == 0 || nValue > 0x10FFFF || (nValue >= 0xD800 && nValue <= 0xDFFF))
        return false;
    cp = nValue;
    return true;
}

}  // namespace

// Takes the first opening and the first closing tag in the whole text, matched by exact case and
// without attributes. In "<Key>abc</Key>" the value starts at 5 and the closing tag at 8, so 3
// characters are taken, neither trimmed nor decoded. An empty element gives true with an empty
// value; on false strValue is left alone.
bool FindElementText(const std::u16string& strText, std::u16string_view name,
                     std::u16string& strValue) {
    const std::u16string strOpen = u"<" + std::u16string(name) + u">";
    const std::u16string strClose = u"</" + std::u16string(name) + u">";
    size_t nOpen = strText.find(strOpen);
    size_t nClose = strText.find(strClose);
    if (nOpen == std::u16string::npos || nClose == std::u16string::npos || nOpen >= nClose)
        return false;
    size_t nStart = nOpen + strOpen.size();
    strValue = strText.substr(nStart, nClose - nStart);
    return true;
}

int NextTag(const std::u16string& strText, int64_t& nPos, std::u16string& strTag, int64_t& nOpen,
            int64_t& nClose) {
    const int64_t nLength = static_cast<int64_t>(strText.size());
    nOpen = -1;
    nClose = -1;
    // Both searches start at the position: a ">" before the next "<" ends the scan.
    if (nPos >= 0 && nPos <= nLength) {
        size_t nFound = strText.find(u'<', static_cast<size_t>(nPos));
        if (nFound != std::u16string::npos)
            nOpen = static_cast<int64_t>(nFound);
        nFound = strText.find(u'>', static_cast<size_t>(nPos));
        if (nFound != std::u16string::npos)
            nClose = static_cast<int64_t>(nFound);
    }
    if (nOpen < 0 || nClose < 0 || nClose < nOpen) {
        nPos = nLength;
        strTag.clear();
        return -1;
    }
    // Assigned in place: the tag's buffer is reused from one tag to the next.
    strTag.assign(TrimView(std::u16string_view(strText).substr(nOpen + 1, nClose - nOpen - 1)));
    nPos = nClose + 1;
    return 0;
}

std::u16string DecodeXmlText(std::u16string_view text) {
    // A reference is short; a ";" further away belongs to ordinary text.
    constexpr size_t kMaxReference = 32;
    std::u16string strOut;
    strOut.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        if (text[i] == u'&') {
            // Only the next few units are searched, so a text of many "&" stays linear.
            const std::u16string_view ahead = text.substr(i + 1, kMaxReference);
            const size_t nSemi = ahead.find(u';');
            uint32_t cp = 0;
            if (nSemi != std::u16string_view::npos && DecodeReference(ahead.substr(0, nSemi), cp)) {
                AppendUtf16(strOut, cp);
                // nSemi counts from behind the "&": for "&lt;" it is 2, and 2 + 2 passes all four
                // characters. The result is not scanned again, so "&amp;lt;" becomes "&lt;" and
                // not "<".
                i += nSemi + 2;
                continue;
            }
        }
        strOut += text[i++];
    }
    return strOut;
}

namespace {

// One tag of the scan, as NextTag finds it, without copying: the trimmed text between "<" and
// ">" lies in the answer.
struct STagSpan {
    std::u16string_view m_tag;
    size_t m_nOpen = 0;
    size_t m_nClose = 0;
};

// NextTag's scan over a view: false (and nPos at the end) when no "<" comes before the next
// ">", or there is no ">" after it. One pass: the ">" NextTag looks for from nPos is the first
// one after the "<" when none comes before it.
bool NextTagSpan(std::u16string_view text, size_t& nPos, STagSpan& span) {
    size_t i = nPos;
    while (i < text.size() && text[i] != u'<' && text[i] != u'>')
        ++i;
    const size_t nClose =
        i < text.size() && text[i] == u'<' ? text.find(u'>', i + 1) : std::u16string_view::npos;
    if (nClose == std::u16string_view::npos) {
        nPos = text.size();
        return false;
    }
    span.m_nOpen = i;
    span.m_nClose = nClose;
    span.m_tag = TrimView(text.substr(i + 1, nClose - i - 1));
    nPos = nClose + 1;
    return true;
}

}  // namespace

std::unique_ptr<CLookupData> ParseLookupText(const std::u16string& strText) {
    auto pData = std::make_unique<CLookupData>();
    const std::u16string_view text(strText);
    size_t nPos = 0;
    STagSpan tag, next;
    std::u16string strDecoded;
    while (nPos < text.size() && NextTagSpan(text, nPos, tag)) {
        // Each tag is paired with its successor; only "<x>text<?x>" makes an entry, where the
        // first character of the second tag is not looked at. An empty tag pairs with nothing
        // and starts the pairing afresh; the scan ends where no tag follows.
        while (!tag.m_tag.empty()) {
            if (!NextTagSpan(text, nPos, next))
                return pData;
            if (!next.m_tag.empty() && next.m_tag.substr(1) == tag.m_tag) {
                const std::u16string_view raw =
                    text.substr(tag.m_nClose + 1, next.m_nOpen - tag.m_nClose - 1);
                // Most values hold no reference: they are taken as they stand.
                std::u16string_view value = raw;
                if (raw.find(u'&') != std::u16string_view::npos) {
                    strDecoded = DecodeXmlText(raw);
                    value = strDecoded;
                }
                pData->SetField(tag.m_tag, u"", TrimView(value));
            }
            tag = next;
        }
    }
    return pData;
}

bool IsSessionLapsedAnswer(ECallbookSite eSite, const std::u16string& strAnswer) {
    std::u16string strValue;
    if (eSite == ECallbookSite::kHamQTH)
        return FindElementText(strAnswer, u"error", strValue) &&
               Trim(strValue) == kHamQTHLapsedError;
    // QRZ sends a key with every answer of a valid session, "not found" answers included.
    return strAnswer.find(u"<Session>") != std::u16string::npos &&
           (!FindElementText(strAnswer, u"Key", strValue) || strValue.empty());
}

std::u16string DescribeNonAnswer(ECallbookSite eSite, long nStatus, const std::u16string& strBody) {
    const bool bHamQTH = eSite == ECallbookSite::kHamQTH;
    for (const char16_t* pszTag :
         {bHamQTH ? u"<HamQTH" : u"<QRZDatabase", bHamQTH ? u"<session>" : u"<Session>"}) {
        if (strBody.find(pszTag) != std::u16string::npos)
            return {};
    }
    if (nStatus < 200 || nStatus > 299)
        return u"HTTP " + IntToText(nStatus);
    if (Trim(strBody).empty())
        return u"empty answer";
    return std::u16string(u"not a ") + (bHamQTH ? kSiteLabelHamQTH : kSiteLabelQRZ) + u" answer";
}

// Other error texts give false, so a failed request is not taken for an unknown call sign. When
// "Error" is found, it alone decides.
bool IsNotFoundAnswer(const CLookupData& data) {
    if (const CADIFField* pError = data.FindField(u"Error"))
        return pError->m_strValue.starts_with(u"Not found");
    if (const CADIFField* pError = data.FindField(u"error"))
        return pError->m_strValue == u"Callsign not found";
    return false;
}

std::u16string WithoutSessionKey(std::u16string_view text) {
    std::u16string strText(text);
    for (std::u16string_view name :
         {std::u16string_view(u"Key"), std::u16string_view(u"session_id")}) {
        const std::u16string strOpen = u"<" + std::u16string(name) + u">";
        const std::u16string strClose = u"</" + std::u16string(name) + u">";
        size_t nOpen = 0;
        while ((nOpen = strText.find(strOpen, nOpen)) != std::u16string::npos) {
            const size_t nClose = strText.find(strClose, nOpen + strOpen.size());
            if (nClose == std::u16string::npos)
                break;
            // nOpen stays where it is, because the rest of the text moves up to it and may begin
            // with another such element. For "<Key>ab</Key>x" 7 + 6 - 0 = 13 characters go and "x"
            // is left.
            strText.erase(nOpen, nClose + strClose.size() - nOpen);
        }
    }
    return strText;
}

}  // namespace corvane
