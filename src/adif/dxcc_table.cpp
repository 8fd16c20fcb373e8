/*
 * Spreads the ascending entity rows over a directly indexed array, so a lookup needs only a parse
 * and a range check.
 */
#include "adif/dxcc_table.h"

#include "adif/dxcc_rows.h"
#include "adif/text.h"

namespace corvane {

CDXCCTable::CDXCCTable() {
    m_astrNames.reserve(kSlotCount);
    int nRow = 0;
    for (int nSlot = 0; nSlot < kSlotCount; ++nSlot) {
        // A single pass works only while numbers ascend without duplicates; otherwise nRow would
        // stick and later slots read "Unknown".
        if (nRow < g_nDXCCRows && g_aDXCCRows[nRow].m_nNumber == nSlot) {
            m_astrNames.emplace_back(g_aDXCCRows[nRow].m_pszName);
            ++nRow;
        } else {
            m_astrNames.emplace_back(u"Unknown");
        }
    }
}

std::u16string CDXCCTable::GetEntityName(std::u16string_view number) const {
    bool bOverflow = false;
    const int64_t n = ReadLeadingInt64(number, &bOverflow);
    if (bOverflow || n < 0 || n >= kSlotCount)
        return u"Unknown";
    return m_astrNames[static_cast<size_t>(n)];
}

}  // namespace corvane
