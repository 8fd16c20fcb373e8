#pragma once

#include <optional>
#include <string>

#include "run/record_selection.h"

namespace CLI {
class App;
}

namespace corvane {

// The options that choose which records a run fills (--since, --until, --band, --mode,
// --only-missing, --only-unconfirmed, --call), as typed. CLI11 writes into this object's
// members, so it stays in place until they are read.
class CSelectionArguments {
public:
    void AddOptions(CLI::App& app);
    // 0 with the selection the options given make (every record when none is given); -1 (said
    // on standard error, naming the option and the value) for a value not understood.
    int GetSelection(CRecordSelection& selection) const;

private:
    std::optional<std::string> m_since;
    std::optional<std::string> m_until;
    std::optional<std::string> m_bands;
    std::optional<std::string> m_modes;
    std::optional<std::string> m_missing;
    std::optional<std::string> m_callPattern;
    bool m_bOnlyUnconfirmed = false;
};

}  // namespace corvane
