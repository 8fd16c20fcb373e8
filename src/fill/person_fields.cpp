/*
 * Builds name and QSL route texts from lookup data and puts them, with the e-mail and web values,
 * into a record. FillPersonFields drives the rest: it takes the record's guards, normalizes the
 * tag names, composes the texts, fills absent fields and finally hands the name to CompareName.
 * The composers only read the lookup data under its common names, so normalizing has to come
 * first. CompareName passes its text on through the lookup data, since CompareAndReplace is given
 * a tag rather than a value.
 */
#include "fill/person_fields.h"

#include "adif/text.h"
#include "callbook/normalize_tags.h"
#include "fill/compare_and_replace.h"
#include "fill/field_change.h"
#include "fill/fill_record.h"
#include "fill/record_guards.h"

namespace corvane {

namespace {

// The QSL flags that count as set, compared with case.
bool IsRouteFlagSet(const std::u16string& strValue) {
    return strValue == u"1" || strValue == u"Y" || strValue == u"y";
}

}  // namespace

std::u16string ComposeFullName(const CLookupData& lookupData) {
    std::u16string strValue;
    std::u16string strFullName;
    if (GetLookup(lookupData, u"fname", strValue))
        strFullName += strValue;
    if (GetLookup(lookupData, u"name", strValue)) {
        if (!strFullName.empty())
            strFullName += u' ';
        strFullName += strValue;
    }
    return strFullName;
}

// A present "adr_name" decides the result even when blank: the word is then empty and "fname" is
// not tried. ComposeName catches the empty result and goes on to the full name.
std::u16string ComposeFirstName(const CLookupData& lookupData) {
    std::u16string strValue;
    if (GetLookup(lookupData, u"adr_name", strValue)) {
        const std::u16string_view name = TrimView(strValue);
        size_t nEnd = 0;
        while (nEnd < name.size() && !IsWhiteSpace(name[nEnd]))
            ++nEnd;
        return std::u16string(name.substr(0, nEnd));
    }
    // The return value can be ignored because an absent tag leaves strValue empty.
    GetLookup(lookupData, u"fname", strValue);
    return strValue;
}

std::u16string ComposeName(const CLookupData& lookupData, ENameFormat eFormat) {
    std::u16string strName;
    if (eFormat == ENameFormat::kNickname) {
        // A blank "nickname" does not end the search; "nick" is tried next, then the first name
        // below. Trimming serves only the test, so the text returned keeps its outer blanks.
        for (const char16_t* pszTag : {u"nickname", u"nick"}) {
            if (GetLookup(lookupData, pszTag, strName) && !Trim(strName).empty())
                return strName;
        }
    }
    if (eFormat != ENameFormat::kFull) {
        strName = ComposeFirstName(lookupData);
        if (!Trim(strName).empty())
            return strName;
    }
    return ComposeFullName(lookupData);
}

void CompareName(const std::u16string& strName, CLookupData& lookupData, CADIFRecord& record,
                 const CFillOptions& options, IReplacementUi& ui, IFieldChangeObserver* pObserver,
                 const SRecordGuards& guards) {
    lookupData.SetField(u"writtenname", u"", strName);
    CompareAndReplace(u"name", u"writtenname", record, options.m_eName, lookupData, ui, pObserver,
                      guards);
}

std::u16string ComposeQslRoute(const CLookupData& lookupData) {
    std::u16string strValue;
    std::u16string strRoute;
    if (GetLookup(lookupData, u"qslmgr", strValue))
        strRoute += strValue;
    static const struct {
        const char16_t* m_pszTag;
        const char16_t* m_pszWord;
    } kRoutes[] = {
        {u"lotw", u"LoTW"}, {u"eqsl", u"eQSL"}, {u"mqsl", u"Direct"}, {u"qslburo", u"Bureau"}};
    for (const auto& route : kRoutes) {
        // With no manager, "lotw" = "1" and "qslburo" = "Y", the result is "LoTW,Bureau"; the
        // table order sets the order of the words.
        if (GetLookup(lookupData, route.m_pszTag, strValue) && IsRouteFlagSet(strValue)) {
            if (!strRoute.empty())
                strRoute += u',';
            strRoute += route.m_pszWord;
        }
    }
    return strRoute;
}

void FillPersonFields(CLookupData& lookupData, CADIFRecord& record, const CFillOptions& options,
                      IReplacementUi& ui, IFieldChangeObserver* pObserver) {
    // The steps of FillRecord that concern these fields, in the same order.
    const SRecordGuards guards = GetRecordGuards(record, options);
    NormalizeTagNames(lookupData);
    const std::u16string strFullName = ComposeFullName(lookupData);
    const std::u16string strName = ComposeName(lookupData, options.m_eNameFormat);
    // Filling an absent name comes before CompareName, so a name added here is reported as
    // kFilled.
    if (record.FindField(u"name") == nullptr)
        SetObservedField(record, u"name", u"", strName, EChangeKind::kFilled, pObserver);
    if (record.FindField(u"qsl_via") == nullptr)
        SetObservedField(record, u"qsl_via", u"", ComposeQslRoute(lookupData), EChangeKind::kFilled,
                         pObserver);
    FillIfAbsent(u"email", u"email", record, lookupData, pObserver, guards);
    FillIfAbsent(u"web", u"url", record, lookupData, pObserver, guards);
    // Stored only after strFullName and strName are composed; CompareName adds "writtenname" but
    // leaves this element to its caller.
    lookupData.SetField(u"fullname", u"", strFullName);
    CompareName(strName, lookupData, record, options, ui, pObserver, guards);
}

}  // namespace corvane
