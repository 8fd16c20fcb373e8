/*
 * Reads single elements of a parsed callbook answer to judge its location, call sign and entity,
 * and cuts the answer down to the elements that may be used. The questions leave the answer
 * unchanged, while both cutting functions rebuild it through KeepElements. KeepPersonElements also
 * removes the elements the questions read, so they have to be asked before it.
 */
#include "callbook/answer_checks.h"

#include <initializer_list>

#include "adif/text.h"

namespace corvane {

namespace {

bool IsIn(std::u16string_view strName, std::initializer_list<std::u16string_view> names) {
    for (std::u16string_view name : names) {
        if (name == strName)
            return true;
    }
    return false;
}

// The elements of data that pass the filter, in a new answer (the record type has no removal).
template <typename Fn>
void KeepElements(CLookupData& data, Fn&& fnKeep) {
    CLookupData kept;
    data.Walk([&](const CADIFField& field) {
        if (fnKeep(field.m_strName))
            kept.SetField(field.m_strName, field.m_strType, field.m_strValue);
    });
    // Replaced only after Walk has ended, since the fields it hands out belong to data.
    data = std::move(kept);
}

// The text without blanks anywhere, for comparing call signs.
bool EqualCallSigns(std::u16string_view a, std::u16string_view b) {
    size_t i = 0;
    size_t j = 0;
    for (;;) {
        while (i < a.size() && IsWhiteSpace(a[i]))
            ++i;
        while (j < b.size() && IsWhiteSpace(b[j]))
            ++j;
        // Blanks are skipped before this test, so trailing ones do not count: "dl1 abc" equals
        // "DL1ABC", but "DL1AB" ends while "C" is left and differs.
        if (i == a.size() || j == b.size())
            return i == a.size() && j == b.size();
        if (ToLowerAZ(a[i]) != ToLowerAZ(b[j]))
            return false;
        ++i;
        ++j;
    }
}

}  // namespace

bool HasCentreLocation(const CLookupData& data) {
    const CADIFField* pGeoloc = data.FindField(u"geoloc");
    if (pGeoloc == nullptr)
        return false;
    const std::u16string strGeoloc = Trim(pGeoloc->m_strValue);
    return EqualsIgnoreCaseAZ(strGeoloc, u"dxcc") || EqualsIgnoreCaseAZ(strGeoloc, u"state");
}

void DropLocation(CLookupData& data) {
    KeepElements(data, [](std::u16string_view strName) {
        return !IsIn(strName, {u"grid", u"lat", u"lon"});
    });
}

bool AnswersAnotherCall(const CLookupData& data, std::u16string_view strCall) {
    const CADIFField* pCall = data.FindField(u"callsign");
    if (pCall == nullptr)
        pCall = data.FindField(u"call");
    // Comparing with an empty text finds values made of blanks only. A blank "callsign" ends the
    // matter here; "call" is then not tried.
    if (pCall == nullptr || EqualCallSigns(pCall->m_strValue, u""))
        return false;
    // Only blanks and case are forgiven: "DL1ABC/P" is another call than "DL1ABC".
    return !EqualCallSigns(pCall->m_strValue, strCall);
}

std::u16string GetAnswerEntity(const CLookupData& data) {
    const CADIFField* pEntity = data.FindField(u"dxcc");
    if (pEntity == nullptr)
        pEntity = data.FindField(u"adif");
    if (pEntity == nullptr)
        return {};
    std::u16string strEntity = Trim(pEntity->m_strValue);
    // "0291" has its first other character at 1 and becomes "291"; "000" has none, so 3 - 1 = 2
    // characters go and "0" stays.
    const size_t nDigit = strEntity.find_first_not_of(u'0');
    // "0" and "000" name entity 0 (none), kept as one zero.
    strEntity.erase(0, nDigit == std::u16string::npos
                           ? strEntity.size() - (strEntity.empty() ? 0 : 1)
                           : nDigit);
    return strEntity;
}

void KeepPersonElements(CLookupData& data) {
    // Being a list of what stays, it also drops any element name not foreseen here.
    KeepElements(data, [](std::u16string_view strName) {
        return IsIn(strName,
                    {u"fname", u"name", u"adr_name", u"nick", u"email", u"url", u"web", u"qslmgr",
                     u"qsl_via", u"lotw", u"eqsl", u"mqsl", u"qsldirect", u"qslburo", u"qsl"});
    });
}

}  // namespace corvane
