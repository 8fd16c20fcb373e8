/*
 * Turns downloaded LoTW reports into a list of confirmations and finds the one that belongs to a
 * given QSO of a log. Read passes each file to ReadFile, which keeps the records with QSL_RCVD Y
 * and hands them to AddConfirmation. That stores an entry in m_vecEntries and its index under the
 * normalized call in m_mapByCall, the two members Match later searches. Reading therefore has to
 * come before matching. One table, kPartNames, ties each location part to its field names, both
 * when values are taken in and when they are handed on.
 */
#include "run/lotw_report.h"

#include <cerrno>
#include <cstring>
#include <limits>

#include "adif/adif_file.h"
#include "adif/file_exception.h"
#include "adif/text.h"
#include "run/record_count.h"
#include "run/run_files.h"

namespace corvane {

namespace {

struct SPartNames {
    const char16_t* m_pszField;     // the report's and the log's ADIF field
    const char16_t* m_pszElement;   // the lookup element (common name) filling reads
    const char16_t* m_pszInvalid;   // the report's field for a value it found invalid
    const char16_t* m_pszInferred;  // the report's field saying the value was inferred
};

// Indexed by SConfirmation::EPart, so the rows must stand in the enum's order: row 2 is kGrid, row
// 3 is kState. A row moved or inserted on one side alone would file values under the wrong part.
constexpr std::array<SPartNames, SConfirmation::kParts> kPartNames = {{
    {u"dxcc", u"dxcc", u"app_lotw_dxcc_invalid", u"app_lotw_dxcc_inferred"},
    {u"country", u"country", u"app_lotw_country_invalid", u"app_lotw_country_inferred"},
    {u"gridsquare", u"grid", u"app_lotw_gridsquare_invalid", u"app_lotw_gridsquare_inferred"},
    {u"state", u"state", u"app_lotw_state_invalid", u"app_lotw_state_inferred"},
    {u"cnty", u"county", u"app_lotw_cnty_invalid", u"app_lotw_cnty_inferred"},
    {u"cqz", u"cqzone", u"app_lotw_cqz_invalid", u"app_lotw_cqz_inferred"},
    {u"ituz", u"ituzone", u"app_lotw_ituz_invalid", u"app_lotw_ituz_inferred"},
    {u"iota", u"iota", u"app_lotw_iota_invalid", u"app_lotw_iota_inferred"},
}};

// A missing field and a blank one both come back empty, so callers test only for empty. The view
// points into the record and ends with the field's value.
std::u16string_view GetTrimmed(const CADIFRecord& record, std::u16string_view strField) {
    const CADIFField* pField = record.FindField(strField);
    return pField == nullptr ? std::u16string_view() : TrimView(pField->m_strValue);
}

// "The LoTW report PATH" as a message opens.
std::u16string NameReport(const std::string& u8Path) {
    return u"The LoTW report " + FromUtf8(u8Path);
}

constexpr std::u16string_view kLotwReportTitle = u"ARRL Logbook of the World Status Report";

// LoTW's downloads open with their title; one saved again by a program that kept the header's
// fields still names LoTW as its program.
bool IsLotwHeader(std::u16string_view header) {
    // Blanks before the title are allowed, but its letter case must match; the program id below is
    // compared in lower case.
    const std::u16string_view text = TrimView(header);
    if (text.starts_with(kLotwReportTitle))
        return true;
    return ToLowerAZ(header).find(u"<programid:4>lotw") != std::u16string::npos;
}

}  // namespace

// The index is not checked; it must be below kParts.
const char16_t* SConfirmation::GetField(size_t nPart) {
    return kPartNames[nPart].m_pszField;
}

const char16_t* SConfirmation::GetElement(size_t nPart) {
    return kPartNames[nPart].m_pszElement;
}

// The part's own value is looked for first, so "cnty" reaches the state only when the confirmation
// has no county. With state "CT" and no county, the label returned is the state's, inferred or
// not.
const char16_t* SConfirmation::FindFieldLabel(std::u16string_view strField) const {
    for (size_t i = 0; i < kParts; ++i) {
        if (strField == kPartNames[i].m_pszField && Has(i))
            return GetLabel(i);
    }
    // A county of the United States is composed from the state when the county is missing.
    if (strField == u"cnty" && Has(kState))
        return GetLabel(kState);
    return nullptr;
}

// Parts the confirmation lacks are not set, so whatever the location already holds for them stays.
void SConfirmation::GetLocation(CLookupData& location) const {
    for (size_t i = 0; i < kParts; ++i) {
        if (Has(i))
            location.SetField(kPartNames[i].m_pszElement, u"", m_astrValue[i]);
    }
}

// Nothing is cleared first: a further call adds to the confirmations and the skipped count already
// held.
int CLotwReport::Read(const std::vector<std::string>& vecPaths, const CCodePage& codePage,
                      std::u16string& strError) {
    for (const std::string& u8Path : vecPaths) {
        if (ReadFile(u8Path, codePage, strError) != 0)
            return -1;
    }
    return 0;
}

int CLotwReport::ReadFile(const std::string& u8Path, const CCodePage& codePage,
                          std::u16string& strError) {
    // LoTW writes UTF-8; a report saved by another program may be in the log's code page.
    const SInputScan scan = ScanInput(u8Path);
    CADIFile file(scan.m_bUtf8 ? CFileEncoding::Utf8() : CFileEncoding::SingleByte(codePage));
    if (!file.Open(u8Path, CADIFile::EMode::kRead)) {
        strError =
            NameReport(u8Path) + u" cannot be read: " + FromUtf8(std::strerror(errno)) + u".";
        return -1;
    }
    int64_t nRecords = 0;
    int64_t nConfirmations = 0;
    bool bUnread = false;
    uint64_t nOffset = 0;
    uint64_t nLine = 0;
    bool bHeader = false;
    std::u16string strHeader;
    try {
        bHeader = file.ReadHeader(strHeader) == 0;
        CADIFRecord record;
        // The end flag is tested only after the record has been handled, so fields read before the
        // end of the file without a closing tag still go through the checks below. A continue also
        // lands on that test, which ends the loop.
        for (bool bEnd = false; !bEnd;) {
            record.Clear();
            bEnd = ReadRecord(file, record) != 0;
            // LoTW's end-of-file marker is no QSO.
            if (record.GetCount() == 0 ||
                (record.GetCount() == 1 && record.FindField(u"app_lotw_eof") != nullptr))
                continue;
            ++nRecords;
            // Only QSL_RCVD Y confirms; a record after the last end-of-record tag (LoTW's
            // end-of-file marker) has none.
            if (!EqualsIgnoreCaseAZ(GetTrimmed(record, u"qsl_rcvd"), u"Y"))
                continue;
            // Counted before the key is checked: a file whose confirmations all lack a part of
            // their key still passes the test for no confirmation, and only m_nSkipped shows it.
            ++nConfirmations;
            // Entries are indexed with uint32_t, so once that range is used up further
            // confirmations are skipped, not given an index that wraps.
            if (m_vecEntries.size() >= std::numeric_limits<uint32_t>::max() ||
                !AddConfirmation(record))
                ++m_nSkipped;
        }
        bUnread = file.FindUnreadTag(nOffset, nLine);
        file.Close();
    } catch (const CFileException& e) {
        strError = NameReport(u8Path) + u" cannot be read: " + FromUtf8(e.GetReason()) + u".";
        return -1;
    }
    if (bUnread) {
        strError = NameReport(u8Path) + u" cannot be read past byte " +
                   CountToText(static_cast<int64_t>(nOffset)) + u" (line " +
                   CountToText(static_cast<int64_t>(nLine)) +
                   u"): the text there is no ADIF field.";
        return -1;
    }
    // A file with a header but no record passes here and gets the more exact message further down.
    if (nRecords == 0 && !bHeader) {
        strError = NameReport(u8Path) + u" is not an ADIF file: it holds no record.";
        return -1;
    }
    if (!IsLotwHeader(strHeader)) {
        // Another program's log holds QSL_RCVD Y too: its values would pass for the other
        // station's own confirmation.
        strError = NameReport(u8Path) +
                   u" is not a LoTW QSL report: its header does not start with \"" +
                   std::u16string(kLotwReportTitle) + u"\".";
        return -1;
    }
    if (nConfirmations == 0) {
        strError =
            NameReport(u8Path) + u" holds no confirmation: " +
            (nRecords == 0 ? std::u16string(u"it has no QSO record")
                           : u"none of its " + CountToText(nRecords) +
                                 (nRecords == 1 ? u" record" : u" records") + u" has QSL_RCVD Y") +
            u".";
        return -1;
    }
    return 0;
}

bool CLotwReport::AddConfirmation(const CADIFRecord& record) {
    const std::u16string strCall = NormalizeCall(GetTrimmed(record, u"call"));
    SEntry entry;
    entry.m_strBand = GetRecordBand(record);
    entry.m_strMode = NormalizeCall(GetTrimmed(record, u"mode"));
    // Match compares call, band, mode and start time, so a record lacking one is turned away
    // before anything is stored.
    if (strCall.empty() || entry.m_strBand.empty() || entry.m_strMode.empty() ||
        !ParseQsoStart(GetTrimmed(record, u"qso_date"), GetTrimmed(record, u"time_on"),
                       entry.m_nStart))
        return false;
    // The report's own group comes first; the group derived from the mode only fills in when the
    // report names none.
    entry.m_eGroup = ParseModeGroup(GetTrimmed(record, u"app_lotw_modegroup"));
    if (entry.m_eGroup == EModeGroup::kNone)
        entry.m_eGroup = GetModeGroup(entry.m_strMode);
    SConfirmation& confirmation = entry.m_confirmation;
    for (size_t i = 0; i < SConfirmation::kParts; ++i) {
        const SPartNames& names = kPartNames[i];
        std::u16string_view strValue = GetTrimmed(record, names.m_pszField);
        // A value LoTW found invalid stands in a field of its own; should it also stand in the
        // field itself, it is not taken from there either.
        const std::u16string_view strInvalid = GetTrimmed(record, names.m_pszInvalid);
        // Only an equal value is dropped. If the field holds something other than the invalid
        // value, it is kept.
        if (!strInvalid.empty() && EqualsIgnoreCaseAZ(strInvalid, strValue))
            strValue = {};
        confirmation.m_astrValue[i] = std::u16string(strValue);
        // The bit is set only for a value that was kept. An inferred state, part 3, sets 1 << 3 =
        // 8, which IsInferred(3) shifts back down.
        if (!strValue.empty() && EqualsIgnoreCaseAZ(GetTrimmed(record, names.m_pszInferred), u"Y"))
            confirmation.m_nInferred |= static_cast<uint16_t>(1U << i);
    }
    // Characters 9 to 12 of a long locator stand in GRIDSQUARE_EXT.
    const std::u16string_view strExtension = GetTrimmed(record, u"gridsquare_ext");
    std::u16string& strGrid = confirmation.m_astrValue[SConfirmation::kGrid];
    // The extension only continues a full eight-character locator: 8 + 4 gives 12. After a shorter
    // one its characters would land in the wrong positions.
    if (strGrid.size() == 8 && !strExtension.empty())
        strGrid += strExtension;
    // The size before push_back is the index the new entry gets, so this line must stay ahead of
    // the next.
    m_mapByCall[strCall].push_back(static_cast<uint32_t>(m_vecEntries.size()));
    m_vecEntries.push_back(std::move(entry));
    return true;
}

// The pointer returned leads into m_vecEntries, so a later Read that grows the vector can leave it
// dangling.
const SConfirmation* CLotwReport::Match(const CADIFRecord& record) const {
    if (m_vecEntries.empty())
        return nullptr;
    const CADIFField* pCall = record.FindField(u"call");
    if (pCall == nullptr)
        return nullptr;
    // The call must be normalized just as AddConfirmation did it, or the lookup misses.
    const auto it = m_mapByCall.find(NormalizeCall(pCall->m_strValue));
    if (it == m_mapByCall.end())
        return nullptr;
    int64_t nStart = 0;
    if (!ParseQsoStart(GetTrimmed(record, u"qso_date"), GetTrimmed(record, u"time_on"), nStart))
        return nullptr;
    const std::u16string strBand = GetRecordBand(record);
    const std::u16string strMode = NormalizeCall(GetTrimmed(record, u"mode"));
    if (strBand.empty() || strMode.empty())
        return nullptr;
    const EModeGroup eGroup = GetModeGroup(strMode);
    const SEntry* pBest = nullptr;
    // Starting at 1801 lets a difference of exactly 1800 seconds pass the test below. That test
    // skips equal differences, so with entries 600 seconds before and 600 after, the one read
    // first stays.
    int64_t nBestApart = kMaxTimeApart + 1;
    for (uint32_t nIndex : it->second) {
        const SEntry& entry = m_vecEntries[nIndex];
        const int64_t nApart =
            entry.m_nStart > nStart ? entry.m_nStart - nStart : nStart - entry.m_nStart;
        if (nApart >= nBestApart || entry.m_strBand != strBand ||
            (entry.m_strMode != strMode && entry.m_eGroup != eGroup))
            continue;
        pBest = &entry;
        nBestApart = nApart;
    }
    return pBest ? &pBest->m_confirmation : nullptr;
}

}  // namespace corvane
