#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace corvane {

// What a generated log looks like: nRecords QSOs with about fifteen fields each, over
// nDistinctCalls call signs (each used at least once, the rest repeats), the same bytes for the
// same seed.
struct SLogShape {
    int64_t m_nRecords = 1000;
    int64_t m_nDistinctCalls = 600;
    uint64_t m_nSeed = 1;
    bool m_bHeader = true;
    // Names and comments in UTF-8 from many scripts (the file is then UTF-8 with byte counts).
    bool m_bUtf8 = false;
    // Award fields (dxcc, state, cnty, cqz, ituz, country, and some IOTA and e-mail) of a few
    // entities on every record, one record in twenty contradicting its entity (a state, county,
    // zone or country of another) for a log check to find.
    bool m_bAwardFields = false;
};

// The call sign with this index: distinct indexes give distinct call signs.
std::string MakeCallSign(int64_t nIndex);

// The callbook's answer for any call (QRZ element names to values), its values derived from
// the call, so every record of a generated log gets changes.
std::map<std::string, std::string> MakeStation(const std::string& u8Call);

// Writes the log to u8Path; 0, or -1 when the file cannot be written.
int WriteGeneratedLog(const std::string& u8Path, const SLogShape& shape);

}  // namespace corvane
