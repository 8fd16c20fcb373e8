/*
 * Checks field values against the entity tables and fixed formats, and returns a verdict with
 * either the form to store or the reason for refusal. CheckFieldValue picks the check by field
 * name; the state, county, zone and country checks also need the entity code, and the county check
 * the record's state. The individual checks trim the value first, accept an empty one as valid,
 * and finish through Valid or Invalid. Entity data comes from CAdifTables, and nothing is
 * remembered between calls.
 */
#include "award/value_rules.h"

#include <algorithm>

#include "adif/text.h"
#include "award/adif_tables.h"

namespace corvane {

namespace {

// The tables do not change once built, so callers may hold the pointer while they work.
const SEntity* Find(int nEntity) {
    return CAdifTables::Get().FindEntity(nEntity);
}

// The verdict comes from comparing the final form with the trimmed input: "14" stays "14" and is
// kValid, while "014" becomes "14" and is kNormalised. White space around the value is already
// gone, so it alone does not make a value kNormalised. The comparison must precede the move of
// strForm.
SCheckedValue Valid(std::u16string_view strTrimmed, std::u16string strForm) {
    SCheckedValue checked;
    checked.m_eVerdict = strForm == strTrimmed ? EValueVerdict::kValid : EValueVerdict::kNormalised;
    checked.m_strValue = std::move(strForm);
    return checked;
}

// The refused text is kept as the value, trimmed but otherwise as given, beside the reason.
SCheckedValue Invalid(std::u16string_view strTrimmed, std::u16string strReason) {
    SCheckedValue checked;
    checked.m_eVerdict = EValueVerdict::kInvalid;
    checked.m_strValue = std::u16string(strTrimmed);
    checked.m_strReason = std::move(strReason);
    return checked;
}

// Only the ASCII digits count, because the callers compute values by subtracting '0'.
bool IsDigit(char16_t ch) {
    return ch >= u'0' && ch <= u'9';
}

// The test for empty text is needed because all_of is true for an empty range; without it
// ReadWholeNumber would read empty text as 0.
bool IsAllDigits(std::u16string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), IsDigit);
}

char16_t ToUpperAZ(char16_t ch) {
    return (ch >= u'a' && ch <= u'z') ? static_cast<char16_t>(ch - (u'a' - u'A')) : ch;
}

// Only a to z change, one unit for one, so the result has the length of the input and does not
// depend on a locale.
std::u16string ToUpperAZ(std::u16string_view text) {
    std::u16string strOut(text);
    for (char16_t& ch : strOut)
        ch = ToUpperAZ(ch);
    return strOut;
}

bool HasWhiteSpace(std::u16string_view text) {
    return std::any_of(text.begin(), text.end(), IsWhiteSpace);
}

// A whole number without sign, leading zeros dropped; -1 when the text is not one or is large.
int64_t ReadWholeNumber(std::u16string_view text) {
    if (!IsAllDigits(text))
        return -1;
    int64_t n = 0;
    for (char16_t ch : text) {
        n = n * 10 + (ch - u'0');
        // Tested after each digit, so n cannot overflow however long the text is. 1000000 itself
        // still passes, and any result fits an int, which the casts in the callers rely on.
        if (n > 1000000)
            return -1;
    }
    return n;
}

// A decimal number "[-+]digits[.digits]" or "[-+].digits"; false for any other text.
bool ReadDecimal(std::u16string_view text, double& dValue) {
    size_t i = 0;
    bool bNegative = false;
    // The sign is only noted here and applied at the end, so that the fraction is added to the
    // whole part in the same direction: "-33.5" collects 33, adds 0.5 and is then negated.
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+'))
        bNegative = text[i++] == u'-';
    double dWhole = 0;
    size_t nDigits = 0;
    for (; i < text.size() && IsDigit(text[i]); ++i, ++nDigits)
        dWhole = dWhole * 10 + (text[i] - u'0');
    double dScale = 1;
    if (i < text.size() && text[i] == u'.') {
        for (++i; i < text.size() && IsDigit(text[i]); ++i, ++nDigits) {
            dScale /= 10;
            dWhole += (text[i] - u'0') * dScale;
        }
    }
    // Digits on both sides of the point are counted together, so "5." and ".5" pass while "." and
    // "-" do not. Stopping before the end means other characters follow, and dValue is then left
    // untouched.
    if (nDigits == 0 || i != text.size())
        return false;
    dValue = bNegative ? -dWhole : dWhole;
    return true;
}

// ADIF's location "XDDD MM.MMM": the degrees, false when the text has another form.
bool ReadAdifLocation(std::u16string_view text, char16_t chPositive, char16_t chNegative,
                      double& dDegrees) {
    // The form has fixed positions, as in "N045 30.000": direction at 0, degrees at 1 to 3,
    // minutes at 5 and 6, three decimals from 8. The length is tested first because the later
    // tests index without checking.
    if (text.size() != 11 || text[4] != u' ' || text[7] != u'.')
        return false;
    const char16_t chDirection = ToUpperAZ(text[0]);
    if (chDirection != chPositive && chDirection != chNegative)
        return false;
    if (!IsAllDigits(text.substr(1, 3)) || !IsAllDigits(text.substr(5, 2)) ||
        !IsAllDigits(text.substr(8, 3)))
        return false;
    const int nMinutes = (text[5] - u'0') * 10 + (text[6] - u'0');
    if (nMinutes >= 60)
        return false;
    dDegrees = ReadLeadingInt(text.substr(1, 3)) + nMinutes / 60.0;
    return true;
}

// Shared by latitude and longitude, which differ in limit, direction letters and the noun used in
// the message. The number read serves only the range test; the trimmed text itself is returned, so
// an accepted value is not rewritten. Both limits are inclusive: for a latitude "90" passes and
// "91" gives "91 is not a latitude (-90 to 90)".
SCheckedValue CheckLocation(std::u16string_view strValue, double dLimit, char16_t chPositive,
                            char16_t chNegative, const char16_t* pszWhat) {
    const std::u16string_view strTrimmed = TrimView(strValue);
    if (strTrimmed.empty())
        return Valid(strTrimmed, std::u16string());
    double dDegrees = 0;
    // The two forms cannot be confused, as a location starts with a letter and a decimal number
    // does not.
    const bool bRead = ReadDecimal(strTrimmed, dDegrees) ||
                       ReadAdifLocation(strTrimmed, chPositive, chNegative, dDegrees);
    if (!bRead)
        return Invalid(strTrimmed, std::u16string(strTrimmed) + u" is not a " + pszWhat);
    if (dDegrees < -dLimit || dDegrees > dLimit)
        return Invalid(strTrimmed, std::u16string(strTrimmed) + u" is not a " + pszWhat + u" (-" +
                                       IntToText(static_cast<int64_t>(dLimit)) + u" to " +
                                       IntToText(static_cast<int64_t>(dLimit)) + u")");
    return Valid(strTrimmed, std::u16string(strTrimmed));
}

// Narrows in three steps: a whole number, then 1 to nMax, then the zones listed for the entity. An
// accepted zone loses its leading zeros, so "05" is returned as "5".
SCheckedValue CheckZone(int nEntity, std::u16string_view strValue, int nMax, bool bCQ) {
    const std::u16string_view strTrimmed = TrimView(strValue);
    if (strTrimmed.empty())
        return Valid(strTrimmed, std::u16string());
    const std::u16string strWhat = bCQ ? u"CQ zone " : u"ITU zone ";
    const int64_t nZone = ReadWholeNumber(strTrimmed);
    if (nZone < 0)
        return Invalid(strTrimmed,
                       strWhat + std::u16string(strTrimmed) + u" is not a whole number");
    if (nZone < 1 || nZone > nMax)
        return Invalid(strTrimmed,
                       strWhat + IntToText(nZone) + u" is outside 1 to " + IntToText(nMax));
    // The entity narrows the choice only when it is known and the tables list zones for it;
    // otherwise the general range decides alone. The binary search depends on ParseZones having
    // sorted the list.
    if (const SEntity* pEntity = Find(nEntity)) {
        const std::vector<int>& vecZones = bCQ ? pEntity->m_vecCQZones : pEntity->m_vecITUZones;
        if (!vecZones.empty() &&
            !std::binary_search(vecZones.begin(), vecZones.end(), static_cast<int>(nZone)))
            return Invalid(strTrimmed, strWhat + IntToText(nZone) + u" is not a zone of " +
                                           pEntity->m_strTitle);
    }
    return Valid(strTrimmed, IntToText(nZone));
}

// The subdivision whose code (letter case aside) or name (letter case and accents aside) is
// the text; written ones first, so a deleted row of the same name does not hide a current one.
// Codes are compared first: most values are codes, and folding a name takes longer.
const SSubdivision* FindSubdivision(const std::vector<SSubdivision>& vecRows,
                                    std::u16string_view strText) {
    // Holds the first match that is deleted or import-only, returned only if no current row
    // matches. Callers can then see from its flags why the value is refused.
    const SSubdivision* pFound = nullptr;
    for (const SSubdivision& row : vecRows) {
        if (!EqualsIgnoreCaseAZ(row.m_strCode, strText))
            continue;
        if (!row.m_bDeleted && !row.m_bImportOnly)
            return &row;
        if (pFound == nullptr)
            pFound = &row;
    }
    // Reached even when the code pass found a deleted or import-only row, so a current row
    // matching by name still wins over it.
    const std::u16string strFolded = FoldForMatch(strText);
    for (const SSubdivision& row : vecRows) {
        if (row.m_strFolded != strFolded)
            continue;
        if (!row.m_bDeleted && !row.m_bImportOnly)
            return &row;
        if (pFound == nullptr)
            pFound = &row;
    }
    return pFound;
}

// The entities for which CheckCounty expects the form "state,county".
bool IsUnitedStatesEntity(int nEntity) {
    return nEntity == 291 || nEntity == 110 || nEntity == 6;
}

// Refuses empty labels, meaning a dot at either end or two in a row. Characters above 0x7F pass,
// so names in other scripts are accepted as written. A dot is not demanded here; callers that need
// one test for it themselves.
bool IsHostText(std::u16string_view strHost) {
    if (strHost.empty() || strHost.front() == u'.' || strHost.back() == u'.' ||
        strHost.find(u"..") != std::u16string_view::npos)
        return false;
    return std::all_of(strHost.begin(), strHost.end(), [](char16_t ch) {
        return ch > 0x7F || IsDigit(ch) || (ch >= u'a' && ch <= u'z') ||
               (ch >= u'A' && ch <= u'Z') || ch == u'-' || ch == u'.';
    });
}

}  // namespace

// Deleted entities are found too, unlike in CheckDXCC, which refuses them. Empty text, text that
// is not a whole number and unknown codes all give kNoEntity.
int FindEntityCode(std::u16string_view strDXCC) {
    const int64_t nCode = ReadWholeNumber(TrimView(strDXCC));
    if (nCode < 0 || Find(static_cast<int>(nCode)) == nullptr)
        return kNoEntity;
    return static_cast<int>(nCode);
}

// Code 0 gives an empty name even if the tables hold a row for it, in step with CheckCountry,
// which treats 0 as having no entity.
std::u16string GetEntityCountry(int nEntity) {
    const SEntity* pEntity = Find(nEntity);
    return pEntity != nullptr && nEntity != 0 ? pEntity->m_strName : std::u16string();
}

// Gives usable text for any code: a negative one reads "no DXCC entity", and one the tables lack
// is shown by number, such as "entity 999".
std::u16string GetEntityTitle(int nEntity) {
    if (const SEntity* pEntity = Find(nEntity))
        return pEntity->m_strTitle;
    return nEntity < 0 ? u"no DXCC entity" : u"entity " + IntToText(nEntity);
}

bool IsDeletedEntity(int nEntity) {
    const SEntity* pEntity = Find(nEntity);
    return pEntity != nullptr && pEntity->m_bDeleted;
}

// Deleted and import-only rows count as well, so true does not promise that CheckState would
// accept any value.
bool HasStates(int nEntity) {
    const SEntity* pEntity = Find(nEntity);
    return pEntity != nullptr && !pEntity->m_vecStates.empty();
}

SCheckedValue CheckDXCC(std::u16string_view strValue) {
    const std::u16string_view strTrimmed = TrimView(strValue);
    if (strTrimmed.empty())
        return Valid(strTrimmed, std::u16string());
    const int64_t nCode = ReadWholeNumber(strTrimmed);
    // The sign is tested before the lookup, so text that is no number and an unknown code end in
    // the same refusal.
    const SEntity* pEntity = nCode < 0 ? nullptr : Find(static_cast<int>(nCode));
    if (pEntity == nullptr)
        return Invalid(strTrimmed, std::u16string(strTrimmed) + u" is not a DXCC entity code");
    if (pEntity->m_bDeleted)
        return Invalid(strTrimmed, IntToText(nCode) + u" is a deleted DXCC entity (" +
                                       pEntity->m_strTitle + u")");
    return Valid(strTrimmed, IntToText(nCode));
}

// A code or a name is accepted, and the table's code is returned: where the entity lists "ON" for
// Ontario, both "on" and "Ontario" become "ON" and are kNormalised. Any non-empty value is refused
// when the entity is unknown or has no states.
SCheckedValue CheckState(int nEntity, std::u16string_view strValue) {
    const std::u16string_view strTrimmed = TrimView(strValue);
    if (strTrimmed.empty())
        return Valid(strTrimmed, std::u16string());
    const std::u16string strText(strTrimmed);
    const SEntity* pEntity = Find(nEntity);
    if (pEntity == nullptr)
        return Invalid(strTrimmed, strText + u" cannot be checked: the record has no DXCC entity");
    if (pEntity->m_vecStates.empty())
        return Invalid(strTrimmed, strText + u" is not a state of " + pEntity->m_strTitle +
                                       u", which has none");
    const SSubdivision* pState = FindSubdivision(pEntity->m_vecStates, strTrimmed);
    if (pState == nullptr)
        return Invalid(strTrimmed, strText + u" is not a state of " + pEntity->m_strTitle);
    // Tested before the import-only flag, so a row carrying both is reported as deleted.
    if (pState->m_bDeleted)
        return Invalid(strTrimmed, strText + u" is a deleted state of " + pEntity->m_strTitle);
    if (pState->m_bImportOnly)
        return Invalid(strTrimmed, strText + u" is an import-only state of " + pEntity->m_strTitle);
    return Valid(strTrimmed, pState->m_strCode);
}

// There are two schemes. For the United States entities the value is "state,county" and its state
// must agree with the record's; for others it must be one of the counties listed for the entity,
// by code or name.
SCheckedValue CheckCounty(int nEntity, std::u16string_view strState, std::u16string_view strValue) {
    const std::u16string_view strTrimmed = TrimView(strValue);
    if (strTrimmed.empty())
        return Valid(strTrimmed, std::u16string());
    const std::u16string strText(strTrimmed);
    const SEntity* pEntity = Find(nEntity);
    if (pEntity == nullptr)
        return Invalid(strTrimmed, strText + u" cannot be checked: the record has no DXCC entity");
    if (!IsUnitedStatesEntity(nEntity)) {
        if (pEntity->m_vecCounties.empty())
            return Invalid(strTrimmed, strText + u" is not a county of " + pEntity->m_strTitle +
                                           u", which has none in ADIF");
        const SSubdivision* pCounty = FindSubdivision(pEntity->m_vecCounties, strTrimmed);
        if (pCounty == nullptr || pCounty->m_bDeleted)
            return Invalid(strTrimmed, strText + u" is not a county of " + pEntity->m_strTitle);
        return Valid(strTrimmed, pCounty->m_strCode);
    }
    const size_t nComma = strTrimmed.find(u',');
    // Without a comma the value is refused either way; the lookup only chooses the message. A text
    // that matches a state's code or name, even a deleted one, is reported as lacking its county,
    // any other as lacking its state.
    if (nComma == std::u16string_view::npos) {
        if (FindSubdivision(pEntity->m_vecStates, strTrimmed) != nullptr)
            return Invalid(strTrimmed, strText + u" is a state without its county");
        return Invalid(strTrimmed, strText + u" is a county without its state");
    }
    // Only the first comma divides, so further commas stay in the county part. The state part is
    // raised to upper case while the county keeps its letters: "ak, Anchorage" becomes
    // "AK,Anchorage".
    const std::u16string strCountyState = ToUpperAZ(TrimView(strTrimmed.substr(0, nComma)));
    const std::u16string_view strCounty = TrimView(strTrimmed.substr(nComma + 1));
    if (strCountyState.empty())
        return Invalid(strTrimmed, strText + u" is a county without its state");
    if (strCounty.empty())
        return Invalid(strTrimmed, strText + u" is a state without its county");
    const std::u16string_view strRecordState = TrimView(strState);
    if (strRecordState.empty())
        return Invalid(strTrimmed, strText + u" cannot be checked: the record has no state");
    // Compares the texts without consulting the table, so the record must hold the state in the
    // same form: "AK" in the value does not match "Alaska" in the record.
    if (!EqualsIgnoreCaseAZ(strCountyState, strRecordState))
        return Invalid(strTrimmed, strText + u" is not a county of " + ToUpperAZ(strRecordState));
    std::u16string strForm = strCountyState + u"," + std::u16string(strCounty);
    // Where the tables list counties, the rebuilt text must match a row that is not deleted, and
    // that row's code replaces it. Where they list none, the county name is accepted as written
    // once the state agrees.
    if (!pEntity->m_vecCounties.empty()) {
        const SSubdivision* pCounty = FindSubdivision(pEntity->m_vecCounties, strForm);
        if (pCounty == nullptr || pCounty->m_bDeleted)
            return Invalid(strTrimmed, strText + u" is not a county of " + pEntity->m_strTitle);
        strForm = pCounty->m_strCode;
    }
    return Valid(strTrimmed, std::move(strForm));
}

SCheckedValue CheckCQZone(int nEntity, std::u16string_view strValue) {
    return CheckZone(nEntity, strValue, 40, true);
}

SCheckedValue CheckITUZone(int nEntity, std::u16string_view strValue) {
    return CheckZone(nEntity, strValue, 90, false);
}

// Accepts the number with or without a separator and leading zeros: "eu5", "EU 5" and "EU-005" all
// give "EU-005".
SCheckedValue CheckIota(std::u16string_view strValue) {
    const std::u16string_view strTrimmed = TrimView(strValue);
    if (strTrimmed.empty())
        return Valid(strTrimmed, std::u16string());
    const std::u16string strReason =
        std::u16string(strTrimmed) + u" is not an IOTA reference (continent-number, as EU-005)";
    // Two letters and one digit are the least that can pass, and the length makes both substr
    // calls below valid.
    if (strTrimmed.size() < 3)
        return Invalid(strTrimmed, strReason);
    const std::u16string strContinent = ToUpperAZ(strTrimmed.substr(0, 2));
    static const char16_t* const kContinents[] = {u"AF", u"AN", u"AS", u"EU", u"NA", u"OC", u"SA"};
    if (std::none_of(std::begin(kContinents), std::end(kContinents),
                     [&](const char16_t* psz) { return strContinent == psz; }))
        return Invalid(strTrimmed, strReason);
    // At most one hyphen or space is dropped as the separator, then white space is trimmed. A
    // second hyphen stays and makes the number unreadable, so "EU--5" is refused.
    std::u16string_view strNumber = strTrimmed.substr(2);
    if (!strNumber.empty() && (strNumber.front() == u'-' || strNumber.front() == u' '))
        strNumber = TrimView(strNumber.substr(1));
    // Three digits at most keep the number below 1000, so the padding count below cannot fall
    // under zero and wrap. Number 0 is refused by the next test.
    const int64_t nNumber = strNumber.size() <= 3 ? ReadWholeNumber(strNumber) : -1;
    if (nNumber < 1)
        return Invalid(strTrimmed, strReason);
    std::u16string strDigits = IntToText(nNumber);
    strDigits.insert(0, 3 - strDigits.size(), u'0');
    return Valid(strTrimmed, strContinent + u"-" + strDigits);
}

// Letter pairs and digit pairs alternate, starting with letters. The first pair runs from A to R
// and is written in upper case, later letter pairs run from A to X and are written in lower case:
// "fn31PR" becomes "FN31pr".
SCheckedValue CheckGridsquare(std::u16string_view strValue) {
    const std::u16string_view strTrimmed = TrimView(strValue);
    if (strTrimmed.empty())
        return Valid(strTrimmed, std::u16string());
    const size_t nLength = strTrimmed.size();
    const std::u16string strReason =
        std::u16string(strTrimmed) + u" is not a locator of 2, 4, 6 or 8 characters (or 10, 12)";
    if (nLength % 2 != 0 || nLength > 12)
        return Invalid(strTrimmed, strReason);
    std::u16string strForm;
    for (size_t i = 0; i < nLength; ++i) {
        const size_t nPair = i / 2;
        const char16_t ch = strTrimmed[i];
        // Pairs are counted from 0, so the odd ones are the digit pairs.
        if (nPair % 2 == 1) {
            if (!IsDigit(ch))
                return Invalid(strTrimmed, strReason);
            strForm += ch;
            continue;
        }
        const char16_t chUpper = ToUpperAZ(ch);
        const char16_t chLast = nPair == 0 ? u'R' : u'X';
        if (chUpper < u'A' || chUpper > chLast)
            return Invalid(strTrimmed, strReason);
        strForm += nPair == 0 ? chUpper : ToLowerAZ(chUpper);
    }
    // The value holds at most eight characters and the rest goes into the extension: "FN31pr21ab"
    // is split into "FN31pr21" and "ab". A shorter locator is returned whole, since substr stops
    // at the end.
    SCheckedValue checked = Valid(strTrimmed, strForm.substr(0, 8));
    if (nLength > 8) {
        checked.m_eVerdict = EValueVerdict::kNormalised;
        checked.m_strExtension = strForm.substr(8);
    }
    return checked;
}

SCheckedValue CheckLatitude(std::u16string_view strValue) {
    return CheckLocation(strValue, 90, u'N', u'S', u"latitude");
}

SCheckedValue CheckLongitude(std::u16string_view strValue) {
    return CheckLocation(strValue, 180, u'E', u'W', u"longitude");
}

// Demands exactly one "@" with something before it, no white space, and a dotted domain. The part
// before the "@" is not examined further, and the address is returned with its letter case
// unchanged.
SCheckedValue CheckEmail(std::u16string_view strValue) {
    const std::u16string_view strTrimmed = TrimView(strValue);
    if (strTrimmed.empty())
        return Valid(strTrimmed, std::u16string());
    const std::u16string strReason = std::u16string(strTrimmed) + u" is not an e-mail address";
    const size_t nAt = strTrimmed.find(u'@');
    // The test for a missing "@" has to stand before the second search, because npos + 1 wraps to
    // 0.
    if (HasWhiteSpace(strTrimmed) || nAt == 0 || nAt == std::u16string_view::npos ||
        strTrimmed.find(u'@', nAt + 1) != std::u16string_view::npos)
        return Invalid(strTrimmed, strReason);
    const std::u16string_view strDomain = strTrimmed.substr(nAt + 1);
    // IsHostText also refuses a dot at either end, so a domain that has a dot here has text on
    // both sides of it.
    if (strDomain.find(u'.') == std::u16string_view::npos || !IsHostText(strDomain))
        return Invalid(strTrimmed, strReason);
    return Valid(strTrimmed, std::u16string(strTrimmed));
}

// Looks at the scheme, host and port only; whatever follows the host is accepted if it has no
// white space. The trimmed text is returned unchanged, even when it has no scheme.
SCheckedValue CheckWeb(std::u16string_view strValue) {
    const std::u16string_view strTrimmed = TrimView(strValue);
    if (strTrimmed.empty())
        return Valid(strTrimmed, std::u16string());
    const std::u16string strReason = std::u16string(strTrimmed) + u" is not a web address";
    if (HasWhiteSpace(strTrimmed))
        return Invalid(strTrimmed, strReason);
    std::u16string_view strRest = strTrimmed;
    // The lower-case copy serves only to recognise the scheme. The host is cut from the original
    // text, using the length of the scheme matched.
    const std::u16string strLower = ToLowerAZ(strTrimmed);
    bool bScheme = false;
    for (std::u16string_view strScheme :
         {std::u16string_view(u"https://"), std::u16string_view(u"http://")}) {
        if (strLower.compare(0, strScheme.size(), strScheme) == 0) {
            strRest = strRest.substr(strScheme.size());
            bScheme = true;
            break;
        }
    }
    if (!bScheme && strLower.find(u"://") != std::u16string::npos)
        return Invalid(strTrimmed, strReason);
    // With none of these characters present, find_first_of gives npos and the whole rest is the
    // host.
    std::u16string_view strHost = strRest.substr(0, strRest.find_first_of(u"/?#"));
    // A colon must be followed by at least one digit and nothing else up to the end of the host
    // part; the size of the port number is not checked.
    if (const size_t nColon = strHost.find(u':'); nColon != std::u16string_view::npos) {
        if (!IsAllDigits(strHost.substr(nColon + 1)))
            return Invalid(strTrimmed, strReason);
        strHost = strHost.substr(0, nColon);
    }
    // Without a scheme the host must be a dotted domain; with one, any host name.
    if (!IsHostText(strHost) || (!bScheme && strHost.find(u'.') == std::u16string_view::npos))
        return Invalid(strTrimmed, strReason);
    return Valid(strTrimmed, std::u16string(strTrimmed));
}

// Compares with the ADIF name, not with the readable title, and returns the spelling of the table,
// so a name typed in lower case is kNormalised. Entity 0 is handled like an unknown one, as it has
// no country name to compare with.
SCheckedValue CheckCountry(int nEntity, std::u16string_view strValue) {
    const std::u16string_view strTrimmed = TrimView(strValue);
    if (strTrimmed.empty())
        return Valid(strTrimmed, std::u16string());
    const SEntity* pEntity = Find(nEntity);
    if (pEntity == nullptr || nEntity == 0)
        return Invalid(strTrimmed, std::u16string(strTrimmed) +
                                       u" cannot be checked: the record has no DXCC entity");
    if (!EqualsIgnoreCaseAZ(strTrimmed, pEntity->m_strName))
        return Invalid(strTrimmed, std::u16string(strTrimmed) + u" is not the name of " +
                                       pEntity->m_strTitle + u" (" + pEntity->m_strName + u")");
    return Valid(strTrimmed, pEntity->m_strName);
}

// Names match exactly and in lower case. The list has to stay in step with the branches of
// CheckFieldValue: a field added in one place only would be reported as checked without a check,
// or the reverse.
bool IsCheckedField(std::u16string_view strField) {
    static constexpr std::u16string_view kFields[] = {u"dxcc", u"state", u"cnty",       u"cqz",
                                                      u"ituz", u"iota",  u"gridsquare", u"lat",
                                                      u"lon",  u"email", u"web",        u"country"};
    return std::find(std::begin(kFields), std::end(kFields), strField) != std::end(kFields);
}

// nEntity and strState describe the record the value belongs to, and checks that do not depend on
// them ignore them. When both a state and its county are checked, strState should already be in
// the form the county text uses.
SCheckedValue CheckFieldValue(std::u16string_view strField, std::u16string_view strValue,
                              int nEntity, std::u16string_view strState) {
    if (strField == u"dxcc")
        return CheckDXCC(strValue);
    if (strField == u"state")
        return CheckState(nEntity, strValue);
    if (strField == u"cnty")
        return CheckCounty(nEntity, strState, strValue);
    if (strField == u"cqz")
        return CheckCQZone(nEntity, strValue);
    if (strField == u"ituz")
        return CheckITUZone(nEntity, strValue);
    if (strField == u"iota")
        return CheckIota(strValue);
    if (strField == u"gridsquare")
        return CheckGridsquare(strValue);
    if (strField == u"lat")
        return CheckLatitude(strValue);
    if (strField == u"lon")
        return CheckLongitude(strValue);
    if (strField == u"email")
        return CheckEmail(strValue);
    if (strField == u"web")
        return CheckWeb(strValue);
    if (strField == u"country")
        return CheckCountry(nEntity, strValue);
    // A field without a rule gets its text back untrimmed, with the verdict left at its default.
    SCheckedValue checked;
    checked.m_strValue = std::u16string(strValue);
    return checked;
}

}  // namespace corvane
