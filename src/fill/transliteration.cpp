#include "fill/transliteration.h"

#include <unicode/translit.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "fill/site_text.h"

namespace corvane {

namespace {

// The one transliterator of the program: building it loads ICU's rules, which takes long.
// ICU does not promise that one transliterator may be used by two threads at once, so every
// use holds the lock.
class CSharedTransliterator {
public:
    static CSharedTransliterator& Get() {
        static CSharedTransliterator s_instance;
        return s_instance;
    }

    // The transliterated text; false when ICU cannot give a transliterator.
    bool Transliterate(std::u16string_view text, std::u16string& strOut) {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_pTransliterator)
            return false;
        icu::UnicodeString strIcu(text.data(), static_cast<int32_t>(text.size()));
        m_pTransliterator->transliterate(strIcu);
        strOut.assign(reinterpret_cast<const char16_t*>(strIcu.getBuffer()),
                      static_cast<size_t>(strIcu.length()));
        return true;
    }

private:
    CSharedTransliterator() {
        UErrorCode nStatus = U_ZERO_ERROR;
        m_pTransliterator.reset(
            icu::Transliterator::createInstance("Any-Latin; Latin-ASCII", UTRANS_FORWARD, nStatus));
        if (U_FAILURE(nStatus))
            m_pTransliterator.reset();
    }

    std::mutex m_mutex;
    std::unique_ptr<icu::Transliterator> m_pTransliterator;
};

// The code point at text[i] and the units it takes.
char32_t CodePointAt(std::u16string_view text, size_t i, size_t& nUnits) {
    const char16_t ch = text[i];
    if (ch >= 0xD800 && ch <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
        nUnits = 2;
        return 0x10000 + ((ch - 0xD800u) << 10) + (text[i + 1] - 0xDC00u);
    }
    nUnits = 1;
    return ch;
}

bool HoldsAll(std::u16string_view text, const CFileEncoding& encoding) {
    for (size_t i = 0, nUnits = 0; i < text.size(); i += nUnits) {
        if (!encoding.CanHold(CodePointAt(text, i, nUnits)))
            return false;
    }
    return true;
}

// The text with every character the encoding cannot hold as "?".
void AppendHeld(std::u16string_view text, const CFileEncoding& encoding, std::u16string& strOut) {
    for (size_t i = 0, nUnits = 0; i < text.size(); i += nUnits) {
        if (encoding.CanHold(CodePointAt(text, i, nUnits)))
            strOut.append(text.substr(i, nUnits));
        else
            strOut += u'?';
    }
}

}  // namespace

std::u16string FitToEncoding(std::u16string_view text, const CFileEncoding& encoding) {
    if (HoldsAll(text, encoding))
        return std::u16string(text);
    std::u16string strOut;
    std::u16string strLatin;
    for (size_t i = 0; i < text.size();) {
        size_t nUnits = 0;
        if (encoding.CanHold(CodePointAt(text, i, nUnits))) {
            strOut.append(text.substr(i, nUnits));
            i += nUnits;
            continue;
        }
        // The whole run of characters not held: the transliteration reads them in context.
        size_t nEnd = i + nUnits;
        while (nEnd < text.size() && !encoding.CanHold(CodePointAt(text, nEnd, nUnits)))
            nEnd += nUnits;
        const std::u16string_view strRun = text.substr(i, nEnd - i);
        if (CSharedTransliterator::Get().Transliterate(strRun, strLatin))
            AppendHeld(strLatin, encoding, strOut);
        else
            AppendHeld(strRun, encoding, strOut);
        i = nEnd;
    }
    return strOut;
}

void FitLookupData(CLookupData& lookupData, const CFileEncoding& encoding) {
    // Most values are printable ASCII: no control character, and held when the encoding holds
    // all of printable ASCII (asked once here), so their characters need no look each.
    bool bHoldsPrintable = true;
    for (char16_t ch = 0x20; ch < 0x7F && bHoldsPrintable; ++ch)
        bHoldsPrintable = encoding.CanHold(ch);
    auto isPrintableAscii = [](std::u16string_view text) {
        return std::all_of(text.begin(), text.end(),
                           [](char16_t ch) { return ch >= 0x20 && ch < 0x7F; });
    };
    std::vector<std::pair<std::u16string, CADIFField>> vecFitted;
    lookupData.Walk([&](const CADIFField& field) {
        if (bHoldsPrintable && isPrintableAscii(field.m_strValue))
            return;
        if (HasControlCharacter(field.m_strValue) || !HoldsAll(field.m_strValue, encoding))
            vecFitted.emplace_back(field.m_strName, field);
    });
    for (auto& [strName, field] : vecFitted) {
        lookupData.SetField(strName, field.m_strType,
                            FitToEncoding(ToSiteText(field.m_strValue), encoding));
    }
}

}  // namespace corvane
