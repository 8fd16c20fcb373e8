#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "adif/adif_record.h"
#include "run/call_pattern.h"

namespace corvane {

// Which records of a log a run fills; the others are copied unchanged and never looked up.
// Every condition set must hold; with none set every record is selected. Deciding looks only
// at fields the record already holds and allocates nothing.
//
// The conditions: "qso_date" from a first to a last day, both included (a record without a
// valid date is outside); "band" one of a list of ADIF band names and "mode" or "submode" one
// of a list of modes (letter case and blanks around aside); at least one of a list of fields
// missing as filling sees it (IsFieldMissing); not confirmed (IsConfirmedQso); "call" matching
// a shell pattern (CCallPattern: as fnmatch reads it, letter case aside).
class CRecordSelection {
public:
    // Each setter reads the text as a user typed it: 0; or -1 with strError naming the value
    // that is not understood (the selection then stays as it was).
    //
    // A day as YYYY-MM-DD, a real calendar day.
    int SetSince(std::u16string_view strDate, std::u16string& strError);
    int SetUntil(std::u16string_view strDate, std::u16string& strError);
    // Comma-separated lists; blanks around each item are ignored, an empty item is an error.
    int SetBands(std::u16string_view strList, std::u16string& strError);
    int SetModes(std::u16string_view strList, std::u16string& strError);
    // Names of fields filling writes (GetFilledFields), letter case aside.
    int SetOnlyMissing(std::u16string_view strList, std::u16string& strError);
    // A shell pattern ("*", "?", "[...]"); an empty one is an error.
    int SetCallPattern(std::u16string_view strPattern, std::u16string& strError);
    void SetOnlyUnconfirmed(bool bOnlyUnconfirmed) { m_bOnlyUnconfirmed = bOnlyUnconfirmed; }

    // No condition is set: every record is selected.
    bool SelectsEverything() const;
    bool Selects(const CADIFRecord& record) const;
    // Appends the names of the fields Selects looks at: a record holding only those (and any
    // others) is selected alike.
    void ListFieldsRead(std::vector<std::u16string>& vecNames) const;

    // The ADIF band names, lower case, from the longest wavelength.
    static const std::vector<std::u16string_view>& GetBandNames();

private:
    // Sets nDay (YYYYMMDD) from a typed day: 0; -1 with strError.
    static int SetDay(std::u16string_view strDate, int32_t& nDay, std::u16string& strError);

    int32_t m_nSince = 0;   // YYYYMMDD; 0: no first day
    int32_t m_nUntil = 0;   // YYYYMMDD; 0: no last day
    uint64_t m_nBands = 0;  // bit i: GetBandNames()[i] selected; 0: any band
    std::vector<std::u16string> m_vecModes;
    std::vector<std::u16string> m_vecMissing;
    CCallPattern m_callPattern;  // empty: any call
    bool m_bOnlyUnconfirmed = false;
};

// "1,204 of 40,118 records selected".
std::u16string FormatSelectedCount(int64_t nSelected, int64_t nRecords);

}  // namespace corvane
