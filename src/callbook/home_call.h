#pragma once

#include <string>

namespace corvane {

// The home call of a call sign written with "/" (a portable or prefixed call): of the
// "/"-separated parts, those that are a complete call sign (ASCII letters and digits only, at
// least one of each) qualify; the longest wins, the first of equally long ones. Empty when the
// call has no "/" or no part qualifies. "DL/W1ABC/P" and "VP2V/W1ABC" give W1ABC.
std::u16string FindHomeCall(const std::u16string& strCall);

}  // namespace corvane
