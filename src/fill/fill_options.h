#pragma once

#include <string>

namespace corvane {

// What field filling needs of a run's options: the eight policy texts (the selected item's
// text, "No", "Yes", "Ask", or empty) and the line separator (CR LF, CR or LF).
struct CFillOptions {
    std::u16string m_strGrid;
    std::u16string m_strState;
    std::u16string m_strCounty;
    std::u16string m_strDXCC;
    std::u16string m_strCQ;
    std::u16string m_strQTH;
    std::u16string m_strName;
    std::u16string m_strLatLong;
    std::u16string m_strSeparator;
};

}  // namespace corvane
