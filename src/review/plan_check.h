#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

// The user's key for the check values of plans: 32 random bytes, made once per user and kept
// beside the settings; the front ends load it and hand it in.
using PlanKey = std::array<uint8_t, 32>;

// The check value of a plan row: the key's id (8 hex digits), a keyed BLAKE2b hash of the row's
// cells (32 hex digits), then each cell after a '|' in printable ASCII ('%' and two upper-case
// hex digits for '%', '|' and every byte outside ' '..'~'). The copy lets a reader name the
// cell that was edited and what it held; the copy survives a spreadsheet, which keeps such
// text as it is.
class CPlanCheck {
public:
    explicit CPlanCheck(const PlanKey& key);

    // The check value of the cells.
    std::string Make(const std::vector<std::string_view>& vecCells) const;
    // The cells a check value holds: 0 when it was made with this key from exactly these
    // cells; -2 when it was made with another key; -1 when it is no check value or its hash
    // does not match its cells (it was edited).
    int Read(std::string_view check, std::vector<std::string>& vecCells) const;

private:
    void Hash(const std::vector<std::string_view>& vecCells, uint8_t* pHash) const;

    PlanKey m_key;
    std::string m_u8KeyId;
};

}  // namespace corvane
