/*
 * Turns option texts into the values filling works with. Policies and separators fall back to a
 * default on unknown text, while a name format reports failure instead.
 */
#include "fill/fill_options.h"

#include "adif/text.h"

namespace corvane {

EPolicy ParsePolicy(std::u16string_view strText) {
    if (strText.empty())
        return EPolicy::kNo;
    // Case counts here: "Yes" gives kYes, but "yes" falls through to kNo, the policy that replaces
    // nothing.
    if (strText[0] == u'Y')
        return EPolicy::kYes;
    return strText[0] == u'A' ? EPolicy::kAsk : EPolicy::kNo;
}

void CFillOptions::SetEveryPolicy(EPolicy ePolicy) {
    // A policy added to CFillOptions must be listed here too, or it keeps its old value.
    for (EPolicy* p :
         {&m_eGrid, &m_eState, &m_eCounty, &m_eDXCC, &m_eCQ, &m_eQTH, &m_eName, &m_eLatLong})
        *p = ePolicy;
}

int ParseNameFormat(std::u16string_view strText, ENameFormat& eFormat) {
    static constexpr struct {
        std::u16string_view m_strName;
        ENameFormat m_eFormat;
    } kFormats[] = {{u"full", ENameFormat::kFull},
                    {u"first", ENameFormat::kFirst},
                    {u"nickname", ENameFormat::kNickname}};
    const std::u16string_view strName = TrimView(strText);
    for (const auto& format : kFormats) {
        if (EqualsIgnoreCaseAZ(strName, format.m_strName)) {
            eFormat = format.m_eFormat;
            return 0;
        }
    }
    return -1;
}

std::u16string GetSeparator(std::u16string_view strMultiline) {
    if (strMultiline == u"CR")
        return u"\r";
    if (strMultiline == u"LF")
        return u"\n";
    return u"\r\n";
}

}  // namespace corvane
