#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "adif/adif_record.h"
#include "adif/code_page.h"
#include "run/qso_key.h"

namespace corvane {

// The source label of a value taken from a confirmation, and of one the report marks inferred.
inline constexpr char16_t kLotwLabel[] = u"LoTW";
inline constexpr char16_t kLotwInferredLabel[] = u"LoTW (inferred)";

// What one confirmation says of the other station's location for that QSO.
struct SConfirmation {
    // The location's parts: the ADIF field each fills and the lookup element (common name) that
    // carries it into filling.
    enum EPart : uint8_t { kDXCC, kCountry, kGrid, kState, kCounty, kCQZone, kITUZone, kIota };
    static constexpr size_t kParts = 8;
    static const char16_t* GetField(size_t nPart);
    static const char16_t* GetElement(size_t nPart);

    std::array<std::u16string, kParts> m_astrValue;  // trimmed; empty: not given
    uint16_t m_nInferred = 0;                        // bit per part: the report marks it inferred

    bool Has(size_t nPart) const { return !m_astrValue[nPart].empty(); }
    bool IsInferred(size_t nPart) const { return (m_nInferred >> nPart) & 1U; }
    // The label of the part's source: kLotwLabel, or kLotwInferredLabel.
    const char16_t* GetLabel(size_t nPart) const {
        return IsInferred(nPart) ? kLotwInferredLabel : kLotwLabel;
    }
    // The label of the source of the value filling offers the ADIF field from this confirmation
    // ("cnty" from its county, else from its state); null when the confirmation gives none.
    const char16_t* FindFieldLabel(std::u16string_view strField) const;
    // The parts given, as lookup elements with common names (fill/qso_location.h).
    void GetLocation(CLookupData& location) const;
};

// The confirmations of one or more LoTW QSL reports (ADIF files downloaded from LoTW, with the
// QSOs' details), indexed by call sign, and the matching of a log's QSOs against them.
//
// A report record is a confirmation when its QSL_RCVD is "Y". A confirmation needs a call, a
// band (or a frequency in a band), a mode, a date and a start time; one without is skipped and
// counted. Values the report marks invalid (APP_LoTW_<FIELD>_Invalid) are not taken; those it
// marks inferred (APP_LoTW_<FIELD>_Inferred "Y") are, and say so in their label. Memory grows
// with the confirmations, not with the log matched against them.
class CLotwReport {
public:
    // Reads each report in turn (in UTF-8 when the file is UTF-8, else in codePage), adding its
    // confirmations. 0 when every file was read; -1 at the first that cannot be read, is not an
    // ADIF file, stops at text that is no field, or holds no confirmation: strError then says
    // which, naming the file. The confirmations of the files before stay.
    int Read(const std::vector<std::string>& vecPaths, const CCodePage& codePage,
             std::u16string& strError);

    // The confirmation of the record's QSO, or null. A record matches a confirmation when the
    // calls are equal (letter case and blanks around aside, portable parts included), the bands
    // are equal (letter case aside; a missing BAND is taken from FREQ), the modes are equal or
    // in the same group (the report's APP_LoTW_MODEGROUP, else the mode's own group) and the
    // start times are at most 30 minutes apart; of several, the nearest in time, then the first
    // read. A record without call, date or start time matches nothing.
    const SConfirmation* Match(const CADIFRecord& record) const;

    int64_t GetCount() const { return static_cast<int64_t>(m_vecEntries.size()); }
    // Confirmations skipped for want of a call, band, mode, date or start time.
    int64_t GetSkipped() const { return m_nSkipped; }

    // The most seconds two start times of one QSO may be apart.
    static constexpr int64_t kMaxTimeApart = 30 * 60;

private:
    struct SEntry {
        int64_t m_nStart = 0;  // seconds since 1970, UTC
        std::u16string m_strBand;
        std::u16string m_strMode;  // upper case
        EModeGroup m_eGroup = EModeGroup::kNone;
        SConfirmation m_confirmation;
    };

    // One file; strError as Read's.
    int ReadFile(const std::string& u8Path, const CCodePage& codePage, std::u16string& strError);
    // Adds a record that is a confirmation; false when it lacks a part of its key.
    bool AddConfirmation(const CADIFRecord& record);

    std::vector<SEntry> m_vecEntries;
    std::unordered_map<std::u16string, std::vector<uint32_t>> m_mapByCall;
    int64_t m_nSkipped = 0;
};

}  // namespace corvane
