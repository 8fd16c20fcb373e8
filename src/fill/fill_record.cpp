#include "fill/fill_record.h"

#include "adif/text.h"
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

}  // namespace

void FillIfAbsent(const std::u16string& strField, const std::u16string& strTag, CADIFRecord& record,
                  const CLookupData& lookupData, IFieldChangeObserver* pObserver) {
    if (HasField(record, strField))
        return;
    std::u16string strValue;
    if (GetLookup(lookupData, strTag, strValue))
        SetObservedField(record, strField, u"", Trim(strValue), EChangeKind::kFilled, pObserver);
}

int FillRecord(CLookupData& lookupData, CADIFRecord& record, const CFillOptions& options,
               IReplacementUi& ui, IFieldChangeObserver* pObserver) {
    const std::u16string& sep = options.m_strSeparator;
    const SRecordGuards guards = GetRecordGuards(record, options);
    std::u16string strValue;

    // 0. Site element names to the common names.
    NormalizeTagNames(lookupData);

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
        postal = OverlayQsoLocation(lookupData, *options.m_pQsoLocation);

    // 5. United States counties in the ADIF form "state,county", in the lookup data.
    std::u16string strState;
    if (GetLookup(lookupData, u"dxcc", strValue) && IsUnitedStatesEntity(strValue) &&
        GetLookup(lookupData, u"state", strState)) {
        std::u16string strCounty = strState;
        if (GetLookup(lookupData, u"county", strValue)) {
            strCounty += u',';
            strCounty += strValue;
        }
        lookupData.SetField(u"county", u"", strCounty);
    }

    // 6. Locator, when absent.
    FillIfAbsent(u"gridsquare", u"grid", record, lookupData, pObserver);

    // 7. A 4-character locator is lengthened by a longer one that starts with it, whatever the
    // policy and the guards: that only adds precision.
    {
        std::u16string strType;
        std::u16string strLogged;
        record.GetField(u"gridsquare", strType, strLogged);
        std::u16string strGrid;
        GetLookup(lookupData, u"grid", strGrid);
        if (strLogged.size() == 4 && strGrid.size() > 4 && strGrid.compare(0, 4, strLogged) == 0)
            SetObservedField(record, u"gridsquare", u"", strGrid, EChangeKind::kRefined, pObserver);
    }

    // 8. Fields without a policy group, when absent.
    FillIfAbsent(u"dxcc", u"dxcc", record, lookupData, pObserver);
    FillIfAbsent(u"state", u"state", record, lookupData, pObserver);
    FillIfAbsent(u"cqz", u"cqzone", record, lookupData, pObserver);
    FillIfAbsent(u"country", u"country", record, lookupData, pObserver);
    FillIfAbsent(u"country", u"land", record, lookupData, pObserver);
    FillIfAbsent(u"email", u"email", record, lookupData, pObserver);
    FillIfAbsent(u"web", u"url", record, lookupData, pObserver);
    FillIfAbsent(u"ituz", u"ituzone", record, lookupData, pObserver);
    FillIfAbsent(u"iota", u"iota", record, lookupData, pObserver);

    // 9. The policy groups.
    CompareAndReplace(u"lat", u"lat", record, options.m_eLatLong, lookupData, ui, pObserver,
                      guards);
    CompareAndReplace(u"lon", u"lon", record, options.m_eLatLong, lookupData, ui, pObserver,
                      guards);
    CompareAndReplace(u"gridsquare", u"grid", record, options.m_eGrid, lookupData, ui, pObserver,
                      guards);
    CompareAndReplace(u"dxcc", u"dxcc", record, options.m_eDXCC, lookupData, ui, pObserver, guards);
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

    return 0;
}

}  // namespace corvane
