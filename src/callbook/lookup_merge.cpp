/*
 * Fills the gaps in one callbook answer from a second one and notes which service gave each
 * element. Both answers are first brought to the common names. The rename rows are then tried on a
 * simulated merge, and one fallback element is dropped per round until no rename would put a
 * fallback value over a differing primary one. Only then are the remaining elements copied into
 * the primary and labelled.
 */
#include "callbook/lookup_merge.h"

#include <set>

#include "adif/text.h"
#include "callbook/answer_parser.h"
#include "callbook/normalize_tags.h"

namespace corvane {

namespace {

// An element while the renaming is tried out on the merged answer.
struct SSimulated {
    std::u16string m_strValue;
    bool m_bFallback = false;
    std::u16string m_strOrigin;  // the fallback element whose value it holds
};

// A fallback element (of those not dropped) whose value the renaming would copy over a
// differing element of the primary; empty when the merge is stable under the renaming.
std::u16string FindOverridingElement(const CLookupData& primary, const CLookupData& fallback,
                                     const std::set<std::u16string>& setDropped) {
    std::map<std::u16string, SSimulated> mapMerged;
    primary.Walk([&](const CADIFField& field) {
        mapMerged[field.m_strName] = SSimulated{field.m_strValue, false, {}};
    });
    fallback.Walk([&](const CADIFField& field) {
        if (primary.FindField(field.m_strName) == nullptr && !setDropped.count(field.m_strName))
            mapMerged[field.m_strName] = SSimulated{field.m_strValue, true, field.m_strName};
    });
    // Rows run in table order on the growing map, so chains show up. If the primary has only
    // "land" and the fallback has a differing "adr_country", "country" and "land", round one
    // reports "adr_country", round two "country", and round three finds nothing.
    for (const SRenameRow& row : GetRenameRows()) {
        const auto itSource = mapMerged.find(row.m_pszSource);
        if (itSource == mapMerged.end())
            continue;
        const SSimulated source = itSource->second;
        const auto itTarget = mapMerged.find(row.m_pszTarget);
        // Equal values do no harm, so such a fallback element is kept.
        if (source.m_bFallback && itTarget != mapMerged.end() && !itTarget->second.m_bFallback &&
            itTarget->second.m_strValue != source.m_strValue)
            return source.m_strOrigin;
        // The copy keeps its origin, so a clash in a later row names the element to drop and not
        // the name in between.
        mapMerged[row.m_pszTarget] = source;
    }
    return {};
}

}  // namespace

bool NeedsFallback(const CLookupData& data) {
    if (IsNotFoundAnswer(data))
        return true;
    // Both spellings are tried, so the test does not depend on NormalizeTagNames having run. One
    // value that is not blank is enough, even a latitude without a longitude.
    for (const char16_t* pszTag : {u"grid", u"lat", u"lon", u"latitude", u"longitude"}) {
        const CADIFField* pField = data.FindField(pszTag);
        if (pField != nullptr && !Trim(pField->m_strValue).empty())
            return false;
    }
    return true;
}

void NoteSources(const CLookupData& data, const std::u16string& strLabel,
                 CElementSources& mapSources) {
    // emplace leaves an existing note alone, so the first label noted for a name stays.
    data.Walk([&](const CADIFField& field) { mapSources.emplace(field.m_strName, strLabel); });
}

void MergeLookupData(CLookupData& primary, const CLookupData& fallback,
                     const std::u16string& strFallbackLabel, CElementSources& mapSources) {
    NormalizeTagNames(primary);
    CLookupData common = fallback;
    NormalizeTagNames(common);
    std::set<std::u16string> setDropped;
    // The loop ends because each round adds a name that the next simulation leaves out.
    for (;;) {
        std::u16string strOverriding = FindOverridingElement(primary, common, setDropped);
        if (strOverriding.empty())
            break;
        setDropped.insert(std::move(strOverriding));
    }
    common.Walk([&](const CADIFField& field) {
        if (primary.FindField(field.m_strName) != nullptr || setDropped.count(field.m_strName))
            return;
        primary.SetField(field.m_strName, field.m_strType, field.m_strValue);
        mapSources[field.m_strName] = strFallbackLabel;
    });
}

}  // namespace corvane
