#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "adif/adif_reader.h"

namespace corvane {

class IRunUi;

// What reading the input met, told to the user: one message line per notice, naming the record,
// the field and the declared length ("record 3: comment declares 4,000,000,000 characters; read
// up to the next tag"), the first kMaxLines of them (then one line that says more were left
// out), and the counts for the final line.
class CReadNoticeLog {
public:
    static constexpr int64_t kMaxLines = 20;

    // The notices of record nRecord (from 1, as the run counts records); a value too long is
    // always said, as it ends the run.
    void Show(const SReadNotices& notices, int64_t nRecord, IRunUi& ui);
    // The counts for the final line; empty when reading met nothing.
    std::u16string GetNote() const;

    // One notice's message line.
    static std::u16string Describe(const SReadNotice& notice, int64_t nRecord);

private:
    std::array<int64_t, 3> m_anCount{};
    int64_t m_nLines = 0;
    bool m_bSaidLeftOut = false;
};

}  // namespace corvane
