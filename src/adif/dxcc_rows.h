#pragma once

namespace corvane {

struct SDXCCRow {
    int m_nNumber;
    const char16_t* m_pszName;
};

// The DXCC entity list in ascending order of number.
extern const SDXCCRow g_aDXCCRows[];
extern const int g_nDXCCRows;

}  // namespace corvane
