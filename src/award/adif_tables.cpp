/*
 * Builds the one read-only table object behind the lookups by entity code, from four CSV texts
 * embedded in the program. The constructor joins the pieces of each text, parses them into rows
 * and fills the entities first; the subdivision and zone rows are then attached through
 * FindMutable, which finds an entity only once the list is sorted and indexed. Folded names are
 * stored with each subdivision, so a search has to fold just its own text. Rows whose code is
 * unusable or unknown are passed over silently.
 */
#include "award/adif_tables.h"

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <string>

#include "adif/dxcc_rows.h"
#include "adif/text.h"

namespace corvane {

// The embedded files (adif_table_data.cpp, generated from src/award/data).
// Each file as pieces, ended by a null pointer.
extern const char* const g_sz_dxcc_entities_csv[];
extern const char* const g_sz_primary_subdivisions_csv[];
extern const char* const g_sz_secondary_subdivisions_csv[];
extern const char* const g_sz_entity_zones_csv[];

namespace {

using CRow = std::vector<std::u16string>;

// The pieces are joined before any parsing, so a row or a quoted field may run across the border
// between two of them.
std::string JoinPieces(const char* const* ppszPieces) {
    std::string u8Text;
    for (; *ppszPieces != nullptr; ++ppszPieces)
        u8Text += *ppszPieces;
    return u8Text;
}

// The rows of a CSV text after its heading row: fields split at commas, a field in double
// quotes may hold commas, "" stands for one quote.
std::vector<CRow> ParseCsv(std::string_view u8Text) {
    std::vector<CRow> vecRows;
    CRow row;
    std::string u8Field;
    bool bQuoted = false;
    bool bHeading = true;
    // Closes the pending field and then the row. The first row closed is dropped as the heading,
    // even if it is blank; after that, a row of one empty field, which is what a blank line gives,
    // is dropped.
    auto endRow = [&] {
        row.push_back(FromUtf8(u8Field));
        u8Field.clear();
        if (!bHeading && !(row.size() == 1 && row[0].empty()))
            vecRows.push_back(std::move(row));
        bHeading = false;
        // The row may just have been moved from; clearing puts it back into a known empty state.
        row.clear();
    };
    for (size_t i = 0; i < u8Text.size(); ++i) {
        const char ch = u8Text[i];
        if (bQuoted) {
            // The doubled quote must be tested before the single one, or the first of the pair
            // would end the field. "a ""b""" in quotes gives a "b".
            if (ch == '"' && i + 1 < u8Text.size() && u8Text[i + 1] == '"') {
                u8Field += '"';
                ++i;
            } else if (ch == '"') {
                bQuoted = false;
            } else {
                u8Field += ch;
            }
        } else if (ch == '"') {
            bQuoted = true;
        } else if (ch == ',') {
            row.push_back(FromUtf8(u8Field));
            u8Field.clear();
        } else if (ch == '\n') {
            endRow();
        } else if (ch != '\r') {
            // Outside quotes a carriage return is dropped, so both kinds of line end parse alike;
            // inside quotes it stays in the field.
            u8Field += ch;
        }
    }
    // A last line without a line feed still counts. After a final line feed both are empty and no
    // extra row appears.
    if (!u8Field.empty() || !row.empty())
        endRow();
    return vecRows;
}

// A short row reads as if its missing columns were empty. The empty string is static so that the
// returned reference stays valid.
const std::u16string& Column(const CRow& row, size_t i) {
    static const std::u16string kEmpty;
    return i < row.size() ? row[i] : kEmpty;
}

// Gives -1 for a code that cannot be used. The upper bound also limits m_vecIndex, whose size
// follows the largest code.
int ToCode(const std::u16string& strText) {
    bool bOverflow = false;
    const int64_t n = ReadLeadingInt64(strText, &bOverflow);
    return bOverflow || n < 0 || n > 100000 ? -1 : static_cast<int>(n);
}

// Anything but a digit merely separates, so "15, 14;15" gives 14 and 15. The result must stay
// sorted, since CheckZone searches it by halves.
std::vector<int> ParseZones(const std::u16string& strList) {
    std::vector<int> vecZones;
    std::u16string strNumber;
    // Runs one step past the end so that a number closing the text is stored too.
    for (size_t i = 0; i <= strList.size(); ++i) {
        if (i < strList.size() && strList[i] >= u'0' && strList[i] <= u'9') {
            strNumber += strList[i];
        } else if (!strNumber.empty()) {
            vecZones.push_back(ReadLeadingInt(strNumber));
            strNumber.clear();
        }
    }
    std::sort(vecZones.begin(), vecZones.end());
    vecZones.erase(std::unique(vecZones.begin(), vecZones.end()), vecZones.end());
    return vecZones;
}

// "REPUBLIC OF KOSOVO" -> "Republic of Kosovo", for an entity the name list lacks.
std::u16string ToTitle(const std::u16string& strName) {
    std::u16string strTitle;
    size_t nWordStart = 0;
    for (size_t i = 0; i <= strName.size(); ++i) {
        if (i < strName.size() && strName[i] != u' ')
            continue;
        std::u16string strWord =
            ToLowerAZ(std::u16string_view(strName).substr(nWordStart, i - nWordStart));
        // A minor word stays in lower case except at the start of the name.
        const bool bMinor =
            nWordStart > 0 && (strWord == u"of" || strWord == u"and" || strWord == u"the" ||
                               strWord == u"de" || strWord == u"da");
        if (!bMinor && !strWord.empty() && strWord[0] >= u'a' && strWord[0] <= u'z')
            strWord[0] = static_cast<char16_t>(strWord[0] - (u'a' - u'A'));
        strTitle += strWord;
        if (i < strName.size())
            strTitle += u' ';
        nWordStart = i + 1;
    }
    return strTitle;
}

}  // namespace

// Decomposition has to come first: it splits "é" into "e" and a combining mark, which the loop can
// then drop. A letter without a decomposition, such as "ø", stays different from "o". If the
// normalizer fails, the text is folded undecomposed.
std::u16string FoldForMatch(std::u16string_view text) {
    UErrorCode nStatus = U_ZERO_ERROR;
    const icu::Normalizer2* pNfd = icu::Normalizer2::getNFDInstance(nStatus);
    icu::UnicodeString strIn(text.data(), static_cast<int32_t>(text.size()));
    icu::UnicodeString strDecomposed = U_SUCCESS(nStatus) ? pNfd->normalize(strIn, nStatus) : strIn;
    if (U_FAILURE(nStatus))
        strDecomposed = strIn;
    icu::UnicodeString strOut;
    // Steps by code point, since a character outside the basic plane takes two units.
    for (int32_t i = 0; i < strDecomposed.length();) {
        const UChar32 ch = strDecomposed.char32At(i);
        if (u_charType(ch) != U_NON_SPACING_MARK)
            strOut.append(ch);
        i += U16_LENGTH(ch);
    }
    strOut.foldCase();
    return std::u16string(reinterpret_cast<const char16_t*>(strOut.getBuffer()),
                          static_cast<size_t>(strOut.length()));
}

const CAdifTables& CAdifTables::Get() {
    static const CAdifTables s_tables;
    return s_tables;
}

CAdifTables::CAdifTables() {
    for (const CRow& row : ParseCsv(JoinPieces(g_sz_dxcc_entities_csv))) {
        const int nCode = ToCode(Column(row, 0));
        if (nCode < 0)
            continue;
        SEntity& entity = m_vecEntities.emplace_back();
        entity.m_nCode = nCode;
        entity.m_strName = Column(row, 1);
        entity.m_bDeleted = Column(row, 2) == u"Y";
    }
    // The index below stores positions, so the sort must come before it and no entity may be added
    // afterwards. Codes 1, 5 and 291 give 292 slots, with slot 5 holding 1 and unused slots -1.
    std::sort(m_vecEntities.begin(), m_vecEntities.end(),
              [](const SEntity& a, const SEntity& b) { return a.m_nCode < b.m_nCode; });
    const int nMax = m_vecEntities.empty() ? 0 : m_vecEntities.back().m_nCode;
    m_vecIndex.assign(static_cast<size_t>(nMax) + 1, -1);
    for (size_t i = 0; i < m_vecEntities.size(); ++i)
        m_vecIndex[static_cast<size_t>(m_vecEntities[i].m_nCode)] = static_cast<int>(i);

    // The readable names are the program's own list's, which writes them for people.
    for (int i = 0; i < g_nDXCCRows; ++i) {
        if (SEntity* pEntity = FindMutable(g_aDXCCRows[i].m_nNumber))
            pEntity->m_strTitle = g_aDXCCRows[i].m_pszName;
    }
    for (SEntity& entity : m_vecEntities) {
        if (entity.m_strTitle.empty())
            entity.m_strTitle = entity.m_nCode == 0 ? u"no DXCC entity" : ToTitle(entity.m_strName);
    }

    for (const CRow& row : ParseCsv(JoinPieces(g_sz_primary_subdivisions_csv))) {
        // An unusable code arrives as -1, for which FindMutable returns null, so one test covers
        // bad and unknown codes.
        SEntity* pEntity = FindMutable(ToCode(Column(row, 0)));
        if (pEntity == nullptr)
            continue;
        SSubdivision& state = pEntity->m_vecStates.emplace_back();
        state.m_strCode = Column(row, 1);
        state.m_strName = Column(row, 2);
        state.m_strFolded = FoldForMatch(state.m_strName);
        state.m_bDeleted = Column(row, 7) == u"Y";
        state.m_bImportOnly = Column(row, 8) == u"Y";
    }
    for (const CRow& row : ParseCsv(JoinPieces(g_sz_secondary_subdivisions_csv))) {
        SEntity* pEntity = FindMutable(ToCode(Column(row, 0)));
        if (pEntity == nullptr)
            continue;
        SSubdivision& county = pEntity->m_vecCounties.emplace_back();
        county.m_strCode = Column(row, 1);
        county.m_strName = Column(row, 2);
        county.m_strFolded = FoldForMatch(county.m_strName);
        county.m_bDeleted = Column(row, 3) == u"Y";
    }
    for (const CRow& row : ParseCsv(JoinPieces(g_sz_entity_zones_csv))) {
        // Assigned, not appended: a second row for the same entity would replace its zones.
        if (SEntity* pEntity = FindMutable(ToCode(Column(row, 0)))) {
            pEntity->m_vecCQZones = ParseZones(Column(row, 1));
            pEntity->m_vecITUZones = ParseZones(Column(row, 2));
        }
    }
}

SEntity* CAdifTables::FindMutable(int nCode) {
    if (nCode < 0 || static_cast<size_t>(nCode) >= m_vecIndex.size() ||
        m_vecIndex[static_cast<size_t>(nCode)] < 0)
        return nullptr;
    return &m_vecEntities[static_cast<size_t>(m_vecIndex[static_cast<size_t>(nCode)])];
}

// Dropping const is sound because FindMutable itself changes nothing and the result is handed out
// as const again.
const SEntity* CAdifTables::FindEntity(int nCode) const {
    return const_cast<CAdifTables*>(this)->FindMutable(nCode);
}

}  // namespace corvane
