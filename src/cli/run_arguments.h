#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "adif/file_encoding.h"
#include "callbook/profile_store.h"
#include "cli/selection_arguments.h"
#include "fill/fill_options.h"
#include "run/run_options.h"

namespace CLI {
class App;
}

namespace corvane {

// The options that shape a run or a review: declared on the command line, checked once it is
// parsed, then turned into the run's CRunOptions over the selections the desktop program
// stored (an option not given takes its setting). CLI11 writes into this object's members, so
// it stays in place until the run is over.
class CRunArguments {
public:
    static constexpr size_t kPolicyCount = 8;

    CRunArguments() = default;
    CRunArguments(const CRunArguments&) = delete;
    CRunArguments& operator=(const CRunArguments&) = delete;

    // The files' code page, the address line separator, the lookups and their limit, the eight
    // policies, the name format, the guards on what a change may replace, and the records to
    // fill.
    void AddOptions(CLI::App& app);
    // The saved answers: --cache-days, --offline and --refresh (--help lists them after the
    // review's options, so they are declared apart).
    void AddSavedAnswerOptions(CLI::App& app);

    // After parsing: every policy given, in any letter case, spelled No, Yes or Ask. -1 (said
    // on standard error, naming the option) for any other value.
    int CheckPolicies();

    // 0 and the run's options, all but m_bCountRecords and m_bShowEstimate, which the command
    // decides; -1 (said on standard error) when the code page given or stored is not known or
    // a selection option's value is not understood. The code page the options point to lives
    // in this object.
    int GetRunOptions(IProfileStore& profile, CRunOptions& options);

private:
    void AddGuardOptions(CLI::App& app);

    std::optional<std::string> m_codePage;
    std::optional<std::string> m_multiline;
    std::optional<int> m_concurrency;
    bool m_bNoReuse = false;
    bool m_bNoHomeCall = false;
    std::array<std::optional<std::string>, kPolicyCount> m_policies;
    bool m_bNoProtectConfirmed = false;
    bool m_bCentroidLocations = false;
    std::optional<int> m_replaceWithinYears;
    bool m_bMarkModified = false;
    bool m_bNoValueChecks = false;
    std::optional<int> m_maxLookups;
    std::optional<std::string> m_nameFormat;
    CSelectionArguments m_selection;
    std::optional<int> m_cacheDays;
    bool m_bOffline = false;
    bool m_bRefresh = false;
    std::vector<std::string> m_vecLotwReports;
    SEncodingSetting m_encoding;
};

// Whether any of the eight policies is Ask.
bool AsksAny(const CFillOptions& fill);

}  // namespace corvane
