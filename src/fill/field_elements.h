#pragma once

#include <span>
#include <string_view>
#include <vector>

namespace corvane {

// The lookup elements (common names) that filling makes a record field's value from, the one
// that decides it first: "gridsquare" from "grid", "name" from "fname" and "name", and so on.
// Empty for a field filling never sets. Used to say which service a written value came from.
std::span<const std::u16string_view> GetFieldElements(std::u16string_view strField);

// Every field filling sets, in a fixed order.
std::vector<std::u16string_view> GetFilledFields();

}  // namespace corvane
