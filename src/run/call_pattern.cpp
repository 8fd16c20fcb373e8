#include "run/call_pattern.h"

#include <cstddef>
#include <optional>

namespace corvane {

namespace {

// The characters of a text, one code point at a time; an unpaired surrogate stands for itself.
// The end (or a U+0000, where a C string ends) reads as 0.
class CTextCursor {
public:
    explicit CTextCursor(std::u16string_view text) : m_text(text) {}

    bool AtEnd() const { return m_nAt >= m_text.size() || m_text[m_nAt] == 0; }
    char32_t Current(size_t* pnNext = nullptr) const {
        if (AtEnd())
            return 0;
        const char32_t ch = m_text[m_nAt];
        if (ch >= 0xD800 && ch <= 0xDBFF && m_nAt + 1 < m_text.size() &&
            m_text[m_nAt + 1] >= 0xDC00 && m_text[m_nAt + 1] <= 0xDFFF) {
            if (pnNext)
                *pnNext = m_nAt + 2;
            return 0x10000 + ((ch - 0xD800) << 10) + (m_text[m_nAt + 1] - 0xDC00);
        }
        if (pnNext)
            *pnNext = m_nAt + 1;
        return ch;
    }
    void Advance() {
        size_t nNext = m_nAt;
        Current(&nNext);
        m_nAt = nNext;
    }

private:
    std::u16string_view m_text;
    size_t m_nAt = 0;
};

char32_t Fold(char32_t ch) {
    return ch >= U'A' && ch <= U'Z' ? ch + (U'a' - U'A') : ch;
}

// The ASCII classes of the "C" locale; nullopt for a name that is none.
std::optional<bool> IsInClass(std::u32string_view name, char32_t ch) {
    const bool bUpper = ch >= U'A' && ch <= U'Z';
    const bool bLower = ch >= U'a' && ch <= U'z';
    const bool bDigit = ch >= U'0' && ch <= U'9';
    const bool bPrint = ch >= 0x20 && ch < 0x7F;
    const bool bGraph = bPrint && ch != U' ';
    const bool bAlnum = bUpper || bLower || bDigit;
    if (name == U"alpha")
        return bUpper || bLower;
    if (name == U"upper")
        return bUpper;
    if (name == U"lower")
        return bLower;
    if (name == U"digit")
        return bDigit;
    if (name == U"alnum")
        return bAlnum;
    if (name == U"xdigit")
        return bDigit || (Fold(ch) >= U'a' && Fold(ch) <= U'f');
    if (name == U"space")
        return ch == U' ' || (ch >= U'\t' && ch <= U'\r');
    if (name == U"blank")
        return ch == U' ' || ch == U'\t';
    if (name == U"punct")
        return bGraph && !bAlnum;
    if (name == U"print")
        return bPrint;
    if (name == U"graph")
        return bGraph;
    if (name == U"cntrl")
        return ch < 0x20 || ch == 0x7F;
    return std::nullopt;
}

// What a bracket expression does at one character of the text.
enum class EBracket { kMatched, kNoMatch, kLiteral };

// The rest of a bracket expression that already matched, skipped to after its "]" (p then
// points there): kMatched, or kLiteral when the pattern ends first, kNoMatch when what is
// left is malformed.
EBracket SkipBracketRest(const char32_t*& p) {
    char32_t c = 0;
    do {
        c = *p++;
        if (c == 0)
            return EBracket::kLiteral;
        if (c == U'\\') {
            if (*p == 0)
                return EBracket::kNoMatch;
            ++p;
        } else if (c == U'[' && *p == U':') {
            const char32_t* q = p + 1;
            while (*q >= U'a' && *q < U'z')
                ++q;
            if (q - p > 255)
                return EBracket::kNoMatch;
            if (*q == U':' && q[1] == U']')
                p = q + 2;  // the class is skipped whole; c is not its end
        } else if (c == U'[' && (*p == U'=' || *p == U'.')) {
            const char32_t chMark = *p;
            const char32_t* q = p + 1;
            if (*q == 0)
                return EBracket::kNoMatch;
            if (chMark == U'=') {
                if (q[1] != U'=' || q[2] != U']')
                    return EBracket::kNoMatch;
                q += 1;
            } else {
                // Skipped, a collating symbol may be empty.
                while (!(q[0] == U'.' && q[1] == U']')) {
                    if (*++q == 0)
                        return EBracket::kNoMatch;
                }
            }
            p = q + 2;
            c = 0;
        }
    } while (c != U']');
    return EBracket::kMatched;
}

// Reads the bracket expression after the "[" at p (the pattern ends with a 0) against ch:
// kMatched with p after its "]", kNoMatch, or kLiteral when it has no "]" (the "[" is then a
// plain character and p is left as it was). The set is read from the left up to the first
// item that matches. A class name is letters from "a" to "y", as in the C library; "[=c=]"
// and "[.c.]" stand for c itself, its letter case kept; a malformed item matches nothing.
EBracket MatchBracket(const char32_t*& pPattern, char32_t chText) {
    const char32_t* p = pPattern;
    const bool bNot = *p == U'!' || *p == U'^';
    if (bNot)
        ++p;
    const char32_t chFolded = Fold(chText);
    const auto Matched = [&]() {
        const EBracket eRest = SkipBracketRest(p);
        if (eRest != EBracket::kMatched)
            return eRest;
        pPattern = p;
        return bNot ? EBracket::kNoMatch : EBracket::kMatched;
    };
    char32_t c = *p++;
    for (;;) {
        char32_t chLow = 0;  // a single character, which may start a range
        bool bSingle = false;
        if (c == U'\\') {
            if (*p == 0)
                return EBracket::kNoMatch;
            c = Fold(*p++);
            bSingle = true;
        } else if (c == U'[' && *p == U':') {
            const char32_t* const pName = p + 1;
            const char32_t* q = pName;
            while (*q >= U'a' && *q < U'z')
                ++q;
            if (q - pName >= 256)
                return EBracket::kNoMatch;
            if (*q == U':' && q[1] == U']') {
                const std::optional<bool> optIn =
                    IsInClass(std::u32string_view(pName, static_cast<size_t>(q - pName)), chText);
                if (!optIn)
                    return EBracket::kNoMatch;
                p = q + 2;
                if (*optIn)
                    return Matched();
                c = *p++;
            } else {
                // Not a class name: the "[" is a character of the set.
                c = U'[';
                bSingle = true;
            }
        } else if (c == 0) {
            return EBracket::kLiteral;
        } else if (c == U'[' && *p == U'=' && !(p[1] == 0 || p[2] != U'=' || p[3] != U']')) {
            const char32_t chItem = p[1];
            p += 4;
            if (chItem == chText)
                return Matched();
            c = *p++;
        } else if (c == U'[' && *p == U'.') {
            if (p[1] == 0 || p[2] != U'.' || p[3] != U']')
                return EBracket::kNoMatch;
            const char32_t chItem = p[1];
            p += 4;
            const bool bRange = *p == U'-' && p[1] != 0 && p[1] != U']';
            if (!bRange && chItem == chText)
                return Matched();
            chLow = chItem;
            bSingle = true;
            c = *p++;
            goto range;
        } else {
            c = Fold(c);
            bSingle = true;
        }
        if (bSingle) {
            const bool bRange = *p == U'-' && p[1] != 0 && p[1] != U']';
            if (!bRange && c == chFolded)
                return Matched();
            chLow = c;
            c = *p++;
        }
    range:
        if (bSingle && c == U'-' && *p != U']') {
            char32_t chHigh = *p++;
            const bool bEscaped = chHigh == U'\\';
            if (bEscaped)
                chHigh = *p++;
            if (chHigh == 0)
                return EBracket::kNoMatch;
            if (!bEscaped && chHigh == U'[' && *p == U'.') {
                if (p[1] == 0 || p[2] != U'.' || p[3] != U']')
                    return EBracket::kNoMatch;
                chHigh = p[1];
                p += 4;
            }
            if (chLow <= chFolded && chFolded <= Fold(chHigh))
                return Matched();
            c = *p++;
        }
        if (c == U']')
            break;
    }
    pPattern = p;
    return bNot ? EBracket::kMatched : EBracket::kNoMatch;
}

// Whether the pattern's next element (not "*") matches the text's current character; p moves
// past the element.
bool MatchElement(const char32_t*& p, const CTextCursor& text) {
    if (text.AtEnd())
        return false;
    const char32_t chText = text.Current();
    char32_t c = *p++;
    switch (c) {
        case U'?':
            return true;
        case U'\\':
            c = *p;
            if (c == 0)
                return false;
            ++p;
            return Fold(c) == Fold(chText);
        case U'[': {
            switch (MatchBracket(p, chText)) {
                case EBracket::kMatched:
                    return true;
                case EBracket::kNoMatch:
                    return false;
                case EBracket::kLiteral:
                    return chText == U'[';
            }
            return false;
        }
        default:
            return Fold(c) == Fold(chText);
    }
}

}  // namespace

CCallPattern::CCallPattern(std::u16string_view pattern) {
    CTextCursor cursor(pattern);
    for (; !cursor.AtEnd(); cursor.Advance())
        m_pattern.push_back(cursor.Current());
}

// Each element but "*" takes exactly one character, so going back to the last "*" and letting it
// take one character more finds a match whenever one exists, in time linear in the pattern
// times the text.
bool CCallPattern::Matches(std::u16string_view textView) const {
    const char32_t* p = m_pattern.c_str();
    CTextCursor text(textView);
    const char32_t* pAfterStar = nullptr;
    CTextCursor textAtStar = text;
    for (;;) {
        if (*p == U'*') {
            while (*p == U'*')
                ++p;
            if (*p == 0)
                return true;
            pAfterStar = p;
            textAtStar = text;
            continue;
        }
        if (*p == 0 && text.AtEnd())
            return true;
        if (*p != 0 && MatchElement(p, text)) {
            text.Advance();
            continue;
        }
        if (pAfterStar == nullptr || textAtStar.AtEnd())
            return false;
        textAtStar.Advance();
        text = textAtStar;
        p = pAfterStar;
    }
}

}  // namespace corvane
