#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace corvane {

// DXCC entity names by number 0..521; "Unknown" for every other number.
class CDXCCTable {
public:
    static constexpr int kSlotCount = 522;

    CDXCCTable();
    // The number is read from the start of the text (white space, sign, digits).
    std::u16string GetEntityName(std::u16string_view number) const;

private:
    std::vector<std::u16string> m_astrNames;
};

}  // namespace corvane
