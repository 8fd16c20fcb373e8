#include "review/record_check.h"

#include "adif/text.h"
#include "award/adif_tables.h"
#include "award/value_rules.h"

namespace corvane {

namespace {

bool IsDigit(char16_t ch) {
    return ch >= u'0' && ch <= u'9';
}

bool IsLetter(char16_t ch) {
    return (ch >= u'A' && ch <= u'Z') || (ch >= u'a' && ch <= u'z');
}

// The number the digits at nStart..nStart+nCount give; the caller knows they are digits.
int DigitsValue(std::u16string_view text, size_t nStart, size_t nCount) {
    int n = 0;
    for (size_t i = nStart; i < nStart + nCount; ++i)
        n = n * 10 + (text[i] - u'0');
    return n;
}

bool AllDigits(std::u16string_view text) {
    for (const char16_t ch : text) {
        if (!IsDigit(ch))
            return false;
    }
    return true;
}

int DaysInMonth(int nYear, int nMonth) {
    static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (nMonth == 2 && nYear % 4 == 0 && (nYear % 100 != 0 || nYear % 400 == 0))
        return 29;
    return kDays[nMonth - 1];
}

// The value of a field, trimmed; empty when absent.
std::u16string_view GetValue(const CADIFRecord& record, std::u16string_view strName) {
    const CADIFField* pField = record.FindField(strName);
    return pField ? TrimView(pField->m_strValue) : std::u16string_view();
}

void CheckField(const CADIFRecord& record, std::u16string_view strName,
                std::u16string (*fnRule)(std::u16string_view),
                std::vector<SCheckFinding>& vecFindings) {
    const std::u16string_view strValue = GetValue(record, strName);
    if (strValue.empty())
        return;
    std::u16string strReason = fnRule(strValue);
    if (strReason.empty())
        return;
    SCheckFinding& finding = vecFindings.emplace_back();
    finding.m_strField = strName;
    finding.m_strValue = record.FindField(strName)->m_strValue;
    finding.m_strReason = std::move(strReason);
}

SCheckFinding& AddFinding(const CADIFRecord& record, std::u16string_view strName,
                          std::u16string strReason, std::vector<SCheckFinding>& vecFindings) {
    SCheckFinding& finding = vecFindings.emplace_back();
    finding.m_strField = strName;
    finding.m_strValue = record.FindField(strName)->m_strValue;
    finding.m_strReason = std::move(strReason);
    return finding;
}

void AddFix(const CADIFRecord& record, std::u16string_view strName, std::u16string strReason,
            std::u16string strFix, std::vector<SCheckFinding>& vecFindings) {
    SCheckFinding& finding = AddFinding(record, strName, std::move(strReason), vecFindings);
    finding.m_bFix = true;
    finding.m_strFix = std::move(strFix);
}

// Whether the value differs from its ADIF form by more than letter case, which ADIF does not
// tell apart: "Ontario" for ON and "eu5" for EU-005 do, "on" for ON does not.
bool DiffersBeyondCase(std::u16string_view strTrimmed, const std::u16string& strForm) {
    return !EqualsIgnoreCaseAZ(strTrimmed, strForm);
}

// The fields whose only normalisation is dropping a number's leading zeros.
bool IsNumberField(std::u16string_view strName) {
    return strName == u"dxcc" || strName == u"cqz" || strName == u"ituz";
}

// A field checked by its rule: a value without an ADIF form is reported with its removal
// proposed, one that has a form beyond letter case with that form. Gives the check's verdict.
SCheckedValue CheckByRule(const CADIFRecord& record, std::u16string_view strName, int nEntity,
                          std::u16string_view strState, std::vector<SCheckFinding>& vecFindings) {
    const std::u16string_view strValue = GetValue(record, strName);
    SCheckedValue checked = CheckFieldValue(strName, strValue, nEntity, strState);
    if (!checked.IsValid())
        AddFix(record, strName, checked.m_strReason, std::u16string(), vecFindings);
    else if (checked.m_eVerdict == EValueVerdict::kNormalised && !IsNumberField(strName) &&
             DiffersBeyondCase(strValue, checked.m_strValue))
        AddFix(record, strName,
               std::u16string(strValue) + u" is written " + checked.m_strValue + u" in ADIF",
               checked.m_strValue, vecFindings);
    return checked;
}

// A state of the entity's list that is deleted or may only be read: right when the QSO was
// logged, perhaps, so reported without a fix.
bool IsRetiredState(int nEntity, std::u16string_view strValue) {
    const SEntity* pEntity = CAdifTables::Get().FindEntity(nEntity);
    if (pEntity == nullptr)
        return false;
    for (const SSubdivision& state : pEntity->m_vecStates) {
        if ((state.m_bDeleted || state.m_bImportOnly) &&
            EqualsIgnoreCaseAZ(state.m_strCode, strValue))
            return true;
    }
    return false;
}

bool IsUnitedStates(int nEntity) {
    return nEntity == 291 || nEntity == 110 || nEntity == 6;
}

// The award fields against the record's DXCC entity (its logged dxcc).
void CheckAwardFields(const CADIFRecord& record, std::vector<SCheckFinding>& vecFindings) {
    // A deleted entity is the entity of a QSO made before it was deleted: not a finding.
    const std::u16string_view strDXCC = GetValue(record, u"dxcc");
    const int nEntity = FindEntityCode(strDXCC);
    if (!strDXCC.empty() && nEntity == kNoEntity)
        CheckByRule(record, u"dxcc", kNoEntity, u"", vecFindings);

    // The state: only against an entity; a retired one of the entity is told, not removed.
    std::u16string strState;
    const std::u16string_view strLoggedState = GetValue(record, u"state");
    if (!strLoggedState.empty() && nEntity != kNoEntity && nEntity != 0) {
        if (IsRetiredState(nEntity, strLoggedState)) {
            AddFinding(record, u"state", CheckState(nEntity, strLoggedState).m_strReason,
                       vecFindings);
        } else {
            const SCheckedValue checked = CheckByRule(record, u"state", nEntity, u"", vecFindings);
            if (checked.IsValid())
                strState = checked.m_strValue;
        }
    }

    // The county of the United States, Alaska and Hawaii against the record's own state; a
    // county without its state gets the record's state. Other entities' counties are not
    // enumerated in the tables the program carries: they are not checked.
    const std::u16string_view strCounty = GetValue(record, u"cnty");
    if (!strCounty.empty() && IsUnitedStates(nEntity) && !strState.empty()) {
        const SCheckedValue checked = CheckCounty(nEntity, strState, strCounty);
        const SCheckedValue withState =
            checked.IsValid() || strCounty.find(u',') != std::u16string_view::npos ||
                    CheckState(nEntity, strCounty).IsValid()
                ? SCheckedValue()
                : CheckCounty(nEntity, strState, strState + u"," + std::u16string(strCounty));
        if (!checked.IsValid() && withState.IsValid() && !withState.m_strValue.empty())
            AddFix(record, u"cnty", checked.m_strReason, withState.m_strValue, vecFindings);
        else
            CheckByRule(record, u"cnty", nEntity, strState, vecFindings);
    } else if (!strCounty.empty() && IsUnitedStates(nEntity) && strLoggedState.empty()) {
        // Without a logged state the county's own state must be one of the entity's (an Alaska
        // county in a record of the United States is not); told, not removed, as the entity
        // may be the wrong value.
        const size_t nComma = strCounty.find(u',');
        const std::u16string_view strCountyState = nComma == std::u16string_view::npos
                                                       ? std::u16string_view()
                                                       : TrimView(strCounty.substr(0, nComma));
        const bool bOwnState =
            !strCountyState.empty() && CheckState(nEntity, strCountyState).IsValid();
        const SCheckedValue checked = CheckCounty(
            nEntity, bOwnState ? CheckState(nEntity, strCountyState).m_strValue : u"", strCounty);
        if (!bOwnState && !strCountyState.empty()) {
            const SEntity* pEntity = CAdifTables::Get().FindEntity(nEntity);
            AddFinding(record, u"cnty",
                       std::u16string(strCounty) + u" is not a county of " +
                           (pEntity ? pEntity->m_strTitle : std::u16string()) + u": " +
                           std::u16string(strCountyState) + u" is not one of its states",
                       vecFindings);
        } else if (!checked.IsValid()) {
            AddFinding(record, u"cnty", checked.m_strReason, vecFindings);
        }
    }

    for (const std::u16string_view strName :
         {std::u16string_view(u"cqz"), std::u16string_view(u"ituz")}) {
        if (!GetValue(record, strName).empty())
            CheckByRule(record, strName, nEntity, strState, vecFindings);
    }
    for (const std::u16string_view strName :
         {std::u16string_view(u"iota"), std::u16string_view(u"lat"), std::u16string_view(u"lon"),
          std::u16string_view(u"email"), std::u16string_view(u"web")}) {
        if (!GetValue(record, strName).empty())
            CheckByRule(record, strName, nEntity, strState, vecFindings);
    }

    // A locator of 10 or 12 characters: its first 8 stay, the rest goes to gridsquare_ext
    // when the record has none.
    const std::u16string_view strGrid = GetValue(record, u"gridsquare");
    if (!strGrid.empty()) {
        const SCheckedValue checked = CheckGridsquare(strGrid);
        if (checked.IsValid() && !checked.m_strExtension.empty()) {
            AddFix(record, u"gridsquare",
                   std::u16string(strGrid) + u" has " +
                       IntToText(static_cast<int64_t>(strGrid.size())) +
                       u" characters: gridsquare holds 8, gridsquare_ext the rest",
                   checked.m_strValue, vecFindings);
            if (record.FindField(u"gridsquare_ext") == nullptr)
                vecFindings.back().m_strExtension = checked.m_strExtension;
        } else {
            CheckByRule(record, u"gridsquare", nEntity, strState, vecFindings);
        }
    }

    // The country is the entity's name; letter case aside, as ADIF compares it.
    const std::u16string_view strCountry = GetValue(record, u"country");
    if (!strCountry.empty() && nEntity != kNoEntity && nEntity != 0) {
        const SCheckedValue checked = CheckCountry(nEntity, strCountry);
        if (!checked.IsValid())
            AddFix(record, u"country", checked.m_strReason, GetEntityCountry(nEntity), vecFindings);
    }
}

}  // namespace

std::u16string CheckCallForm(std::u16string_view strValue) {
    strValue = TrimView(strValue);
    bool bLetter = false;
    bool bDigit = false;
    for (size_t i = 0; i < strValue.size(); ++i) {
        const char16_t ch = strValue[i];
        if (ch == u'/') {
            if (i == 0 || i + 1 == strValue.size() || strValue[i - 1] == u'/')
                return u"not a call sign: a \"/\" stands between two parts";
            continue;
        }
        if (!IsDigit(ch) && !IsLetter(ch))
            return u"not a call sign: only letters, digits and \"/\"";
        bLetter = bLetter || IsLetter(ch);
        bDigit = bDigit || IsDigit(ch);
    }
    if (!bLetter || !bDigit)
        return u"not a call sign: it needs at least one letter and one digit";
    return std::u16string();
}

std::u16string CheckDateForm(std::u16string_view strValue) {
    strValue = TrimView(strValue);
    if (strValue.size() != 8 || !AllDigits(strValue))
        return u"not a date of the form YYYYMMDD";
    const int nYear = DigitsValue(strValue, 0, 4);
    const int nMonth = DigitsValue(strValue, 4, 2);
    const int nDay = DigitsValue(strValue, 6, 2);
    if (nMonth < 1 || nMonth > 12 || nDay < 1 || nDay > DaysInMonth(nYear, nMonth))
        return u"no such day in the calendar";
    if (nYear < 1930)
        return u"before 1930, the earliest date ADIF allows";
    return std::u16string();
}

std::u16string CheckTimeForm(std::u16string_view strValue) {
    strValue = TrimView(strValue);
    if ((strValue.size() != 4 && strValue.size() != 6) || !AllDigits(strValue))
        return u"not a time of the form HHMM or HHMMSS";
    if (DigitsValue(strValue, 0, 2) > 23 || DigitsValue(strValue, 2, 2) > 59 ||
        (strValue.size() == 6 && DigitsValue(strValue, 4, 2) > 59))
        return u"no such time of day";
    return std::u16string();
}

void CheckRecord(const CADIFRecord& record, std::vector<SCheckFinding>& vecFindings) {
    CheckField(record, u"call", CheckCallForm, vecFindings);
    CheckField(record, u"qso_date", CheckDateForm, vecFindings);
    CheckField(record, u"qso_date_off", CheckDateForm, vecFindings);
    CheckField(record, u"time_on", CheckTimeForm, vecFindings);
    CheckField(record, u"time_off", CheckTimeForm, vecFindings);
    CheckAwardFields(record, vecFindings);
}

}  // namespace corvane
