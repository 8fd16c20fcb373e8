#pragma once

#include <string>
#include <string_view>

#include "adif/adif_record.h"

namespace corvane {

// What the guards ask of one service's answer, before it is merged with another's. The
// answers' own element names are read (QRZ's or HamQTH's), not the common ones.

// A QRZ.com answer whose "geoloc" is "dxcc" or "state" (letter case and blanks aside): its
// "grid", "lat" and "lon" are only the centre of the DXCC entity or of the state.
bool HasCentreLocation(const CLookupData& data);
// Drops "grid", "lat" and "lon".
void DropLocation(CLookupData& data);

// Whether the answer's record names a call sign other than strCall (letter case and blanks
// aside): its "callsign" element, else its "call" element; false when it names none or an
// empty one.
bool AnswersAnotherCall(const CLookupData& data, std::u16string_view strCall);

// The DXCC entity the answer names ("dxcc", else HamQTH's "adif"), trimmed, without leading
// zeros; empty when none.
std::u16string GetAnswerEntity(const CLookupData& data);

// Keeps only the elements about the operator wherever the station is: the name parts, e-mail,
// web page and QSL route, under either service's names.
void KeepPersonElements(CLookupData& data);

}  // namespace corvane
