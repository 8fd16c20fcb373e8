#include "fill/fill_record.h"

#include <algorithm>
#include <vector>

#include "adif/text.h"
#include "award/value_rules.h"
#include "callbook/answer_parser.h"
#include "callbook/normalize_tags.h"
#include "fill/compare_and_replace.h"
#include "fill/person_fields.h"
#include "fill/qso_location.h"
#include "fill/record_guards.h"

namespace corvane {

namespace {

bool HasField(const CADIFRecord& record, const std::u16string& strField) {
    return record.FindField(strField) != nullptr;
}

bool IsUnitedStatesEntity(const std::u16string& strDXCC) {
    // United States of America, Hawaii, Alaska.
    return strDXCC == u"291" || strDXCC == u"110" || strDXCC == u"6";
}

bool IsUnitedStatesEntity(int nEntity) {
    return nEntity == 291 || nEntity == 110 || nEntity == 6;
}

}  // namespace

void FillIfAbsent(const std::u16string& strField, const std::u16string& strTag, CADIFRecord& record,
                  const CLookupData& lookupData, IFieldChangeObserver* pObserver) {
    // Presence alone counts: a field logged with an empty value is left as it is here.
    if (HasField(record, strField))
        return;
    std::u16string strValue;
    if (GetLookup(lookupData, strTag, strValue))
        SetObservedField(record, strField, u"", Trim(strValue), EChangeKind::kFilled, pObserver);
}

void FillIfAbsent(const std::u16string& strField, const std::u16string& strTag, CADIFRecord& record,
                  const CLookupData& lookupData, IFieldChangeObserver* pObserver,
                  const SRecordGuards& guards, bool bReportRefused) {
    if (!guards.m_bCheckValues || !IsCheckedField(strField)) {
        FillIfAbsent(strField, strTag, record, lookupData, pObserver);
        return;
    }
    if (HasField(record, strField))
        return;
    std::u16string strValue;
    if (!GetLookup(lookupData, strTag, strValue))
        return;
    std::u16string strState;
    if (strField == u"cnty") {
        std::u16string strType;
        record.GetField(u"state", strType, strState);
    }
    const SCheckedValue checked = CheckFieldValue(strField, strValue, guards.m_nEntity, strState);
    if (checked.IsValid())
        SetObservedField(record, strField, u"", checked.m_strValue, EChangeKind::kFilled,
                         pObserver);
    else if (bReportRefused)
        ReportKeptValue(record, strField, u"", checked.m_strValue, EChangeKind::kKeptNotValid,
                        pObserver, checked.m_strReason);
}

namespace {

// Answers every replacement question with Replace, for a fill that only shows what it would do.
class CReplaceEvery : public IReplacementUi {
public:
    int ShowReplacement(const std::u16string&, const std::u16string&, const std::u16string&,
                        const std::u16string&) override {
        return kReplace;
    }
    int ConfirmAbort() override { return kContinue; }
};

// What a fill would write and what it kept out, one item per field (the last word on it).
class CWouldWrite : public IFieldChangeObserver {
public:
    struct SItem {
        std::u16string m_strField;
        std::u16string m_strType;
        std::u16string m_strValue;
        EChangeKind m_eKind;
        std::u16string m_strReason;
    };

    void OnFieldChanged(const SFieldChange& change) override {
        auto it = std::find_if(m_vecItems.begin(), m_vecItems.end(), [&](const SItem& item) {
            return item.m_strField == change.m_strField;
        });
        if (it == m_vecItems.end())
            it = m_vecItems.insert(m_vecItems.end(), SItem{change.m_strField, {}, {}, {}, {}});
        it->m_strType = change.m_strTypeAfter;
        it->m_strValue = change.m_strAfter;
        it->m_eKind = change.m_eKind;
        it->m_strReason = std::u16string(change.m_strReason);
    }

    std::vector<SItem> m_vecItems;
};

// The fields that belong to the operator wherever the station is (FillPersonFields).
bool IsPersonField(const std::u16string& strField) {
    return strField == u"name" || strField == u"email" || strField == u"web" ||
           strField == u"qsl_via";
}

// An absent "country" as the entity's ADIF name; without an entity, the callbook's "land" (its
// DXCC name), else its "country". Entity 0 (none) has no name: nothing is filled.
void FillCountry(CADIFRecord& record, int nEntity, const CLookupData& lookupData,
                 IFieldChangeObserver* pObserver) {
    if (HasField(record, u"country"))
        return;
    if (nEntity == kNoEntity) {
        FillIfAbsent(u"country", u"land", record, lookupData, pObserver);
        FillIfAbsent(u"country", u"country", record, lookupData, pObserver);
        return;
    }
    const std::u16string strName = GetEntityCountry(nEntity);
    if (!strName.empty())
        SetObservedField(record, u"country", u"", strName, EChangeKind::kFilled, pObserver);
}

// Steps 1 to 11 of FillRecord. With the guards' value checks the entity is settled (a logged
// "dxcc" compared before), each callbook value goes in its ADIF form or not at all, and the
// country is the entity's name.
void FillSteps(CLookupData& lookupData, CADIFRecord& record, const CFillOptions& options,
               IReplacementUi& ui, IFieldChangeObserver* pObserver, const SRecordGuards& guards) {
    const std::u16string& sep = options.m_strSeparator;
    const bool bChecked = guards.m_bCheckValues;
    std::u16string strValue;

    // A locator's ADIF form is what the later steps compare and lengthen with; characters 9 to
    // 12 of a longer one go to "gridsquare_ext".
    bool bGridValid = true;
    std::u16string strGridExtension;
    if (bChecked && GetLookup(lookupData, u"grid", strValue)) {
        const SCheckedValue grid = CheckGridsquare(strValue);
        bGridValid = grid.IsValid();
        if (bGridValid && !grid.m_strValue.empty()) {
            lookupData.SetField(u"grid", u"", grid.m_strValue);
            strGridExtension = grid.m_strExtension;
        }
    }

    // 1. Full name, for the address, and the name in the options' format.
    const std::u16string strFullName = ComposeFullName(lookupData);
    const std::u16string strName = ComposeName(lookupData, options.m_eNameFormat);

    // 2. Name, when absent.
    if (!HasField(record, u"name"))
        SetObservedField(record, u"name", u"", strName, EChangeKind::kFilled, pObserver);

    // 3. Mailing label, when absent.
    if (!HasField(record, u"address") && !options.m_bOperatorAnswer) {
        std::u16string strAddress = strFullName;
        for (const char16_t* pszTag : {u"addr1", u"addr1a", u"addr1b", u"addr2"}) {
            if (GetLookup(lookupData, pszTag, strValue)) {
                if (!strAddress.empty())
                    strAddress += sep;
                strAddress += strValue;
            }
        }
        if (GetLookup(lookupData, u"state", strValue)) {
            strAddress += u", ";
            strAddress += strValue;
        }
        if (GetLookup(lookupData, u"zip", strValue)) {
            strAddress += u' ';
            strAddress += strValue;
        }
        if (GetLookup(lookupData, u"country", strValue)) {
            strAddress += sep;
            strAddress += strValue;
        }
        SetObservedField(record, u"address", u"M", strAddress, EChangeKind::kFilled, pObserver);
    }

    // 4. QSL route list, when absent.
    if (!HasField(record, u"qsl_via"))
        SetObservedField(record, u"qsl_via", u"", ComposeQslRoute(lookupData), EChangeKind::kFilled,
                         pObserver);

    // The QSO's own location takes the answer's place from here to the QTH.
    SPostalState postal;
    if (options.m_pQsoLocation != nullptr)
        postal = OverlayQsoState(lookupData, *options.m_pQsoLocation);

    // 5. United States counties in the ADIF form "state,county", in the lookup data.
    // Checked: the record's entity decides, the state in its ADIF form, a county that already
    // names its state as it is.
    std::u16string strState;
    if (bChecked) {
        if (IsUnitedStatesEntity(guards.m_nEntity) && GetLookup(lookupData, u"state", strState)) {
            const SCheckedValue state = CheckState(guards.m_nEntity, strState);
            std::u16string strCounty = state.IsValid() ? state.m_strValue : Trim(strState);
            if (GetLookup(lookupData, u"county", strValue)) {
                if (strValue.find(u',') != std::u16string::npos) {
                    strCounty = strValue;
                } else {
                    strCounty += u',';
                    strCounty += strValue;
                }
            }
            lookupData.SetField(u"county", u"", strCounty);
        }
    } else if (GetLookup(lookupData, u"dxcc", strValue) && IsUnitedStatesEntity(strValue) &&
               GetLookup(lookupData, u"state", strState)) {
        std::u16string strCounty = strState;
        if (GetLookup(lookupData, u"county", strValue)) {
            strCounty += u',';
            strCounty += strValue;
        }
        lookupData.SetField(u"county", u"", strCounty);
    }

    // 6. Locator, when absent.
    FillIfAbsent(u"gridsquare", u"grid", record, lookupData, pObserver, guards, false);

    // 7. A 4-character locator is lengthened by a longer one that starts with it, whatever the
    // policy and the guards: that only adds precision.
    {
        std::u16string strType;
        std::u16string strLogged;
        record.GetField(u"gridsquare", strType, strLogged);
        std::u16string strGrid;
        GetLookup(lookupData, u"grid", strGrid);
        if (bGridValid && strLogged.size() == 4 && strGrid.size() > 4 &&
            strGrid.compare(0, 4, strLogged) == 0)
            SetObservedField(record, u"gridsquare", u"", strGrid, EChangeKind::kRefined, pObserver);
    }

    // 8. Fields without a policy group, when absent. A value refused here that a policy group
    // compares again is told there, once.
    FillIfAbsent(u"dxcc", u"dxcc", record, lookupData, pObserver, guards, false);
    FillIfAbsent(u"state", u"state", record, lookupData, pObserver, guards, false);
    FillIfAbsent(u"cqz", u"cqzone", record, lookupData, pObserver, guards, false);
    if (bChecked)
        FillCountry(record, guards.m_nEntity, lookupData, pObserver);
    else {
        FillIfAbsent(u"country", u"country", record, lookupData, pObserver);
        FillIfAbsent(u"country", u"land", record, lookupData, pObserver);
    }
    FillIfAbsent(u"email", u"email", record, lookupData, pObserver, guards);
    FillIfAbsent(u"web", u"url", record, lookupData, pObserver, guards);
    FillIfAbsent(u"ituz", u"ituzone", record, lookupData, pObserver, guards);
    FillIfAbsent(u"iota", u"iota", record, lookupData, pObserver, guards);

    // 9. The policy groups.
    CompareAndReplace(u"lat", u"lat", record, options.m_eLatLong, lookupData, ui, pObserver,
                      guards);
    CompareAndReplace(u"lon", u"lon", record, options.m_eLatLong, lookupData, ui, pObserver,
                      guards);
    CompareAndReplace(u"gridsquare", u"grid", record, options.m_eGrid, lookupData, ui, pObserver,
                      guards);
    if (!strGridExtension.empty() && !HasField(record, u"gridsquare_ext")) {
        // The extension belongs to the locator only where the record holds that locator.
        std::u16string strType;
        std::u16string strLogged;
        record.GetField(u"gridsquare", strType, strLogged);
        std::u16string strGrid;
        GetLookup(lookupData, u"grid", strGrid);
        if (EqualsIgnoreCaseAZ(Trim(strLogged), strGrid))
            SetObservedField(record, u"gridsquare_ext", u"", strGridExtension, EChangeKind::kFilled,
                             pObserver);
    }
    if (!bChecked || !guards.m_bEntityCompared)
        CompareAndReplace(u"dxcc", u"dxcc", record, options.m_eDXCC, lookupData, ui, pObserver,
                          guards);
    CompareAndReplace(u"state", u"state", record, options.m_eState, lookupData, ui, pObserver,
                      guards);
    CompareAndReplace(u"cnty", u"county", record, options.m_eCounty, lookupData, ui, pObserver,
                      guards);
    CompareAndReplace(u"cqz", u"cqzone", record, options.m_eCQ, lookupData, ui, pObserver, guards);

    // 10. Name, compared with the name in the options' format.
    lookupData.SetField(u"fullname", u"", strFullName);
    CompareName(strName, lookupData, record, options, ui, pObserver, guards);

    if (options.m_pQsoLocation != nullptr)
        RestorePostalState(lookupData, postal);

    // 11. QTH: the site's own, else "city, state".
    std::u16string strQTH;
    if (!GetLookup(lookupData, u"qth", strQTH)) {
        if (GetLookup(lookupData, u"addr2", strValue))
            strQTH = strValue;
        if (GetLookup(lookupData, u"state", strValue)) {
            strQTH += u", ";
            strQTH += strValue;
        }
    }
    strQTH = Trim(strQTH);
    if (!strQTH.empty())
        lookupData.SetField(u"qth", u"", strQTH);
    CompareAndReplace(u"qth", u"qth", record, options.m_eQTH, lookupData, ui, pObserver, guards);
}

// Fills an answer that names another DXCC entity than the record's: the operator's fields
// only, the record's own entity's name as the country, and every other value the answer would
// have given a record of its own entity told as kept: other entity (a value also not valid
// too); a value another guard keeps is told with that guard's kind.
void FillForOtherEntity(CLookupData& lookupData, CADIFRecord& record, const CFillOptions& options,
                        IReplacementUi& ui, IFieldChangeObserver* pObserver,
                        const SRecordGuards& guards, int nAnswerEntity) {
    CWouldWrite wouldWrite;
    if (pObserver != nullptr) {
        CADIFRecord scratch = record;
        CLookupData scratchData = lookupData;
        SRecordGuards scratchGuards = guards;
        scratchGuards.m_nEntity = nAnswerEntity;
        CReplaceEvery replaceUi;
        FillSteps(scratchData, scratch, options, replaceUi, &wouldWrite, scratchGuards);
    }
    FillPersonFields(lookupData, record, options, ui, pObserver);
    FillCountry(record, guards.m_nEntity, lookupData, pObserver);
    const std::u16string strReason = u"the answer is for " + GetEntityTitle(nAnswerEntity) +
                                     u", the record for " + GetEntityTitle(guards.m_nEntity);
    for (const CWouldWrite::SItem& item : wouldWrite.m_vecItems) {
        if (IsPersonField(item.m_strField) || item.m_strField == u"country")
            continue;
        if (IsKeptKind(item.m_eKind) && item.m_eKind != EChangeKind::kKeptNotValid) {
            ReportKeptValue(record, item.m_strField, item.m_strType, item.m_strValue, item.m_eKind,
                            pObserver, item.m_strReason);
            continue;
        }
        const CADIFField* pField = record.FindField(item.m_strField);
        if (pField != nullptr && pField->m_strValue == item.m_strValue &&
            pField->m_strType == item.m_strType)
            continue;
        ReportKeptValue(record, item.m_strField, item.m_strType, item.m_strValue,
                        EChangeKind::kKeptOtherEntity, pObserver, strReason);
    }
}

}  // namespace

int FillRecord(CLookupData& lookupData, CADIFRecord& record, const CFillOptions& options,
               IReplacementUi& ui, IFieldChangeObserver* pObserver) {
    SRecordGuards guards = GetRecordGuards(record, options);

    // 0. Site element names to the common names.
    NormalizeTagNames(lookupData);
    // A "not found" answer that no fallback completed describes no station: it fills nothing,
    // not even the country of the record's own entity, unless the QSO's confirmation lends its
    // location.
    if (options.m_pQsoLocation == nullptr && IsNotFoundAnswer(lookupData) &&
        lookupData.FindField(u"call") == nullptr)
        return 0;
    // The QSO's own location takes the answer's place, but for the state, which the address
    // takes from the answer.
    if (options.m_pQsoLocation != nullptr)
        OverlayQsoLocation(lookupData, *options.m_pQsoLocation);

    if (!guards.m_bCheckValues) {
        FillSteps(lookupData, record, options, ui, pObserver, guards);
        return 0;
    }

    // Checked: the entity first, the DXCC policy acting on it; the record's entity is then its
    // dxcc when that names one, else the answer's, and every other value must fit it.
    int nAnswerEntity = kNoEntity;
    std::u16string strValue;
    if (GetLookup(lookupData, u"dxcc", strValue)) {
        const SCheckedValue dxcc = CheckDXCC(strValue);
        if (dxcc.IsValid())
            nAnswerEntity = FindEntityCode(dxcc.m_strValue);
    }
    // A logged dxcc is compared first (a replaced field keeps its place in the record); an absent
    // one is filled in step 8, where it always was, so the record's fields keep their order.
    const bool bLoggedDXCC = HasField(record, u"dxcc");
    if (bLoggedDXCC)
        CompareAndReplace(u"dxcc", u"dxcc", record, options.m_eDXCC, lookupData, ui, pObserver,
                          guards);
    std::u16string strType;
    strValue.clear();
    record.GetField(u"dxcc", strType, strValue);
    guards.m_nEntity = FindEntityCode(strValue);
    if (guards.m_nEntity == kNoEntity)
        guards.m_nEntity = nAnswerEntity;
    guards.m_bEntityCompared = bLoggedDXCC;

    if (nAnswerEntity == kNoEntity || nAnswerEntity == guards.m_nEntity)
        FillSteps(lookupData, record, options, ui, pObserver, guards);
    else
        FillForOtherEntity(lookupData, record, options, ui, pObserver, guards, nAnswerEntity);
    return 0;
}

}  // namespace corvane
