#pragma once

#include <string>
#include <string_view>

namespace corvane {

// The rules of ADIF award fields against the QSO's DXCC entity, from the tables of
// CAdifTables. Each check takes a value (blanks around are ignored) and gives its ADIF form, or
// says in words why it cannot be written. An empty value is valid: there is nothing to check.

// No DXCC entity known for the record.
constexpr int kNoEntity = -1;

enum class EValueVerdict {
    kValid,       // already in its ADIF form
    kNormalised,  // valid once brought to its ADIF form (m_strValue)
    kInvalid,     // cannot be written; m_strReason says why
};

struct SCheckedValue {
    EValueVerdict m_eVerdict = EValueVerdict::kValid;
    // The ADIF form (trimmed); the value as given (trimmed) when invalid.
    std::u16string m_strValue;
    // Locators only: characters 9 to 12 of a 10- or 12-character locator, in lower case, for
    // GRIDSQUARE_EXT (m_strValue then holds the first 8); else empty.
    std::u16string m_strExtension;
    // Why the value is invalid, in words ("NY is not a state of Venezuela"); else empty.
    std::u16string m_strReason;

    bool IsValid() const { return m_eVerdict != EValueVerdict::kInvalid; }
};

// The entity a DXCC field names: its code when the text (blanks around aside) is a whole
// number that the ADIF list holds, deleted entities included (an old QSO's entity); else
// kNoEntity.
int FindEntityCode(std::u16string_view strDXCC);
// The entity's ADIF name as the list writes it ("UNITED STATES OF AMERICA"): what COUNTRY
// holds. Empty for no entity of the list.
std::u16string GetEntityCountry(int nEntity);
// The entity's name for people to read in messages ("United States of America"); for
// kNoEntity or a code the list lacks, "entity N" or "no DXCC entity".
std::u16string GetEntityTitle(int nEntity);
// Whether the entity is in the list and deleted.
bool IsDeletedEntity(int nEntity);
// Whether the entity has STATE values in the tables.
bool HasStates(int nEntity);

// DXCC: a code of the ADIF list that is not deleted; 0 (no entity) allowed; "0291" -> "291".
SCheckedValue CheckDXCC(std::u16string_view strValue);
// STATE: the code of a subdivision of the entity that is neither deleted nor import-only,
// letter case aside ("on" -> "ON"); a subdivision's name, letter case and accents aside,
// becomes its code ("Québec", "quebec" -> "QC"). Invalid for kNoEntity.
SCheckedValue CheckState(int nEntity, std::u16string_view strValue);
// CNTY: for the United States (291), Hawaii (110) and Alaska (6) the form "ST,County" with ST
// the record's state strState (letter case aside; blanks around the comma dropped), for Alaska
// one of the enumerated values; a county without its state, a state alone and a county of
// another state than the record's are invalid, as is any county when the record has no state.
// For the other entities only an enumerated value is valid (the tables enumerate Alaska's).
SCheckedValue CheckCounty(int nEntity, std::u16string_view strState, std::u16string_view strValue);
// CQZ 1-40 and ITUZ 1-90: whole numbers ("05" -> "5") among the entity's zones; for kNoEntity,
// or an entity the zone table lacks, the range alone.
SCheckedValue CheckCQZone(int nEntity, std::u16string_view strValue);
SCheckedValue CheckITUZone(int nEntity, std::u16string_view strValue);
// IOTA: continent AF AN AS EU NA OC SA and a number 1-999, written "CC-nnn" ("eu5", "EU 5",
// "Eu-05" -> "EU-005").
SCheckedValue CheckIota(std::u16string_view strValue);
// GRIDSQUARE: 2, 4, 6 or 8 characters of the locator alphabet, written with the field letters
// upper and the subsquare letters lower case ("fn31PR" -> "FN31pr"); a 10- or 12-character
// locator gives its first 8 characters and, in m_strExtension, the rest in lower case.
SCheckedValue CheckGridsquare(std::u16string_view strValue);
// LAT within -90..90 and LON within -180..180, as a decimal number of degrees (the callbook's
// form) or as ADIF's "XDDD MM.MMM" (N/S, E/W). The value is given back unchanged.
SCheckedValue CheckLatitude(std::u16string_view strValue);
SCheckedValue CheckLongitude(std::u16string_view strValue);
// EMAIL: one "@" with text before it and a dotted domain after it, no blanks.
SCheckedValue CheckEmail(std::u16string_view strValue);
// WEB: an http:// or https:// address with a host, or a domain ("www.example.org/page"), no
// blanks.
SCheckedValue CheckWeb(std::u16string_view strValue);
// COUNTRY: the entity's ADIF name, letter case aside (normalised to the list's writing).
// Invalid for kNoEntity.
SCheckedValue CheckCountry(int nEntity, std::u16string_view strValue);

// Which check an ADIF field (lower-case name) has: the one above for "dxcc", "state", "cnty",
// "cqz", "ituz", "iota", "gridsquare", "lat", "lon", "email", "web", "country"; false (the value
// given back valid) for any other field. nEntity and strState as the checks above take them.
bool IsCheckedField(std::u16string_view strField);
SCheckedValue CheckFieldValue(std::u16string_view strField, std::u16string_view strValue,
                              int nEntity, std::u16string_view strState);

}  // namespace corvane
