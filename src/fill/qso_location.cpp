/*
 * Lays a QSO's own location over a callbook answer in steps around the making of the address.
 * OverlayQsoLocation runs first and leaves state and country alone; OverlayQsoState then replaces
 * those two and returns the old state, which RestorePostalState later puts back. Blank location
 * elements count as absent throughout. IsFromQsoLocation tells for an ADIF field whether the
 * location supplied its value.
 */
#include "fill/qso_location.h"

#include <initializer_list>

#include "adif/text.h"

namespace corvane {

namespace {

bool HasValue(const CLookupData& data, std::u16string_view strName) {
    const CADIFField* pField = data.FindField(strName);
    return pField != nullptr && !TrimView(pField->m_strValue).empty();
}

std::u16string GetTrimmed(const CLookupData& data, std::u16string_view strName) {
    const CADIFField* pField = data.FindField(strName);
    return pField == nullptr ? std::u16string() : Trim(pField->m_strValue);
}

// Copies the elements to keep into new data and then replaces the old, so pointers from an earlier
// FindField must not be used afterwards. Names are compared with case.
void RemoveElements(CLookupData& data, std::initializer_list<std::u16string_view> names) {
    CLookupData kept;
    data.Walk([&](const CADIFField& field) {
        for (std::u16string_view strName : names) {
            if (field.m_strName == strName)
                return;
        }
        kept.SetField(field.m_strName, field.m_strType, field.m_strValue);
    });
    data = std::move(kept);
}

// The entities whose "cnty" filling composes as "state,county".
bool ComposesCounty(std::u16string_view strDXCC) {
    return strDXCC == u"291" || strDXCC == u"110" || strDXCC == u"6";
}

}  // namespace

void OverlayQsoLocation(CLookupData& data, const CLookupData& location) {
    // Removal comes before the copying below, so "lat" and "lon" given by the location itself
    // survive, while the answer's coordinates cannot stay beside a different grid.
    if (HasValue(location, u"grid"))
        RemoveElements(data, {u"grid", u"lat", u"lon"});
    // A new state alone also drops the answer's county, which could belong to another state.
    if (HasValue(location, u"state") || HasValue(location, u"county"))
        RemoveElements(data, {u"county"});
    location.Walk([&](const CADIFField& field) {
        if (field.m_strName != u"state" && field.m_strName != u"country" &&
            !TrimView(field.m_strValue).empty())
            data.SetField(field.m_strName, u"", Trim(field.m_strValue));
    });
}

SPostalState OverlayQsoState(CLookupData& data, const CLookupData& location) {
    SPostalState postal;
    // Saved before the loop below overwrites it, and untrimmed, so that restoring gives back the
    // same text.
    if (const CADIFField* pState = data.FindField(u"state")) {
        postal.m_bPresent = true;
        postal.m_strValue = pState->m_strValue;
    }
    for (std::u16string_view strName : {u"state", u"country"}) {
        if (HasValue(location, strName))
            data.SetField(strName, u"", GetTrimmed(location, strName));
    }
    const std::u16string strCounty = GetTrimmed(location, u"county");
    const size_t nComma = strCounty.find(u',');
    // The entity is read from data, where OverlayQsoLocation has already put the location's "dxcc"
    // if it has one.
    if (nComma != std::u16string::npos && ComposesCounty(GetTrimmed(data, u"dxcc"))) {
        const std::u16string strCountyState = Trim(strCounty.substr(0, nComma));
        if (!HasValue(location, u"state"))
            data.SetField(u"state", u"", strCountyState);
        // "CT,Hartford" without a location state gives state "CT" and county "Hartford"; with
        // location state "MA" the prefix disagrees and the county is removed.
        if (EqualsIgnoreCaseAZ(strCountyState, GetTrimmed(data, u"state")))
            data.SetField(u"county", u"", Trim(strCounty.substr(nComma + 1)));
        else
            RemoveElements(data, {u"county"});
    }
    return postal;
}

void RestorePostalState(CLookupData& data, const SPostalState& postal) {
    if (postal.m_bPresent)
        data.SetField(u"state", u"", postal.m_strValue);
    else if (data.FindField(u"state") != nullptr)
        RemoveElements(data, {u"state"});
}

// "cnty" also counts as the location's when only a state is given, because that state already
// displaced the answer's county.
bool IsFromQsoLocation(const CLookupData& location, std::u16string_view strField) {
    if (strField == u"gridsquare")
        return HasValue(location, u"grid");
    if (strField == u"cnty")
        return HasValue(location, u"county") || HasValue(location, u"state");
    if (strField == u"cqz")
        return HasValue(location, u"cqzone");
    if (strField == u"ituz")
        return HasValue(location, u"ituzone");
    for (std::u16string_view strSame : {u"dxcc", u"country", u"state", u"iota"}) {
        if (strField == strSame)
            return HasValue(location, strSame);
    }
    return false;
}

}  // namespace corvane
