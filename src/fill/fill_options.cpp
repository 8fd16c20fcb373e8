#include "fill/fill_options.h"

namespace corvane {

EPolicy ParsePolicy(std::u16string_view strText) {
    if (strText.empty())
        return EPolicy::kNo;
    if (strText[0] == u'Y')
        return EPolicy::kYes;
    return strText[0] == u'A' ? EPolicy::kAsk : EPolicy::kNo;
}

void CFillOptions::SetEveryPolicy(EPolicy ePolicy) {
    for (EPolicy* p :
         {&m_eGrid, &m_eState, &m_eCounty, &m_eDXCC, &m_eCQ, &m_eQTH, &m_eName, &m_eLatLong})
        *p = ePolicy;
}

std::u16string GetSeparator(std::u16string_view strMultiline) {
    if (strMultiline == u"CR")
        return u"\r";
    if (strMultiline == u"LF")
        return u"\n";
    return u"\r\n";
}

}  // namespace corvane
