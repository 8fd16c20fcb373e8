/*
 * Checks the lookup from an entity number, given as text, to the entity's name. One test samples
 * numbers and oddly formed texts, the other asks for the whole range of slots and compares the
 * count of named ones with the list g_aDXCCRows. A number without an entity gives "Unknown".
 */
#include "adif/dxcc_table.h"

#include <gtest/gtest.h>

#include "adif/adif_record.h"
#include "adif/dxcc_rows.h"

namespace corvane {
namespace {

TEST(CDXCCTable, EntityNames) {
    const CDXCCTable table;
    const struct {
        const char16_t* m_pszNumber;
        const char16_t* m_pszName;
    } rows[] = {
        {u"291", u"United States of America"},
        {u" 291", u"United States of America"},
        {u"291x", u"United States of America"},
        {u"+291", u"United States of America"},
        {u"0", u"Unknown"},
        {u"", u"Unknown"},
        {u"abc", u"Unknown"},
        {u"73", u"Unknown"},
        {u"-5", u"Unknown"},
        {u"1", u"Canada"},
        {u"521", u"South Sudan (Republic of)"},
        {u"522", u"Unknown"},
        {u"4294967587", u"Unknown"},  // 291 modulo 2^32 must not wrap around
        {u"39", u"Comoros"},
        {u"411", u"Comoros"},
        {u"196", u"Palestine"},
        {u"510", u"Palestine"},
        {u"42", u"Damao, Diu"},
        {u"255", u"St. Maarten, Saba, St. Eustatius"},
        {u"301", u"W. Kiribati (Gilbert Is. )"},
        {u"99", u"Glorioso Is."},
        {u"199", u"Peter 1 I."},
    };
    // The number is read as far as it goes, so "291x" still finds 291. 73 lies inside the range
    // but has no entity, and 522 lies just past the last one.
    for (const auto& row : rows) {
        SCOPED_TRACE(
            std::string(row.m_pszNumber,
                        row.m_pszNumber + std::char_traits<char16_t>::length(row.m_pszNumber)));
        EXPECT_EQ(table.GetEntityName(row.m_pszNumber), row.m_pszName);
    }
}

TEST(CDXCCTable, ListHas401AscendingRowsAndEverySlotFilled) {
    ASSERT_EQ(g_nDXCCRows, 401);
    // Strictly ascending order also rules out duplicates, so 401 rows are 401 different numbers.
    for (int i = 1; i < g_nDXCCRows; ++i)
        EXPECT_LT(g_aDXCCRows[i - 1].m_nNumber, g_aDXCCRows[i].m_nNumber);
    const CDXCCTable table;
    int nNamed = 0;
    for (int n = 0; n < CDXCCTable::kSlotCount; ++n) {
        std::u16string strNumber;
        for (char ch : std::to_string(n))
            strNumber += static_cast<char16_t>(ch);
        // Adds 1 for a named number. A row that did not reach its slot would leave the total below
        // 401.
        nNamed += table.GetEntityName(strNumber) != u"Unknown";
    }
    EXPECT_EQ(nNamed, 401);
}

}  // namespace
}  // namespace corvane
