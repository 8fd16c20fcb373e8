#pragma once

#include <string>
#include <string_view>

#include "adif/adif_record.h"

namespace corvane {

// The QSO's own location, as the other station's confirmation of that QSO gives it: lookup
// elements under the common names "dxcc", "country", "grid", "state", "county" (the ADIF form
// "ST,County" for the United States, Alaska and Hawaii), "cqzone", "ituzone" and "iota".

// The answer's postal state, which the location's state takes the place of while the location
// steps run; the address is made from it before, the QTH after.
struct SPostalState {
    bool m_bPresent = false;
    std::u16string m_strValue;
};

// Puts the location into lookup data with common names, before anything is filled: each of its
// elements but the state and the country (which the address takes from the answer) takes the
// place of the answer's; a location with a grid leaves the answer no grid, latitude or
// longitude, one with a state or county leaves it no county.
void OverlayQsoLocation(CLookupData& data, const CLookupData& location);
// Then, once the address is made: the location's state and country take the place of the
// answer's. A county in the form "ST,County" of an entity whose counties filling composes (the
// United States, Alaska, Hawaii) is stored as its county part, with ST as the state when the
// location has none; one whose ST is not the location's state is left out. Gives the answer's
// postal state, for RestorePostalState.
SPostalState OverlayQsoState(CLookupData& data, const CLookupData& location);
// Puts the answer's postal state back (or removes "state" when the answer had none).
void RestorePostalState(CLookupData& data, const SPostalState& postal);

// Whether the value filling offers for the ADIF field comes from the location: "gridsquare",
// "dxcc", "country", "state", "cnty" (from a county or a state), "cqz", "ituz", "iota".
bool IsFromQsoLocation(const CLookupData& location, std::u16string_view strField);

}  // namespace corvane
