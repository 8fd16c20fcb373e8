#pragma once

#include <cstdint>
#include <string>

#include "callbook/profile_store.h"
#include "run/record_count.h"
#include "run/record_selection.h"
#include "run/run_options.h"

namespace corvane {

// The lookups one service would get: those certain from what is saved, and at most those that
// the answers still to come may add (a fallback asked when the primary's answer has no
// location, a home call asked when the call itself is not found).
struct SServiceEstimate {
    std::u16string m_strLabel;   // the service's site label
    int64_t m_nAsked = 0;        // calls it is asked for whatever the answers say
    int64_t m_nAskedAtMost = 0;  // with those it may be asked for; never below m_nAsked
};

// What a run would do, told from the log and the saved answers alone.
struct SRunEstimate {
    int64_t m_nRecords = 0;   // records of the log (with at least one field)
    int64_t m_nSelected = 0;  // of them, those the selection takes
    bool m_bSelection = false;
    int64_t m_nCalls = 0;  // distinct call signs of the selected records, exactly as logged
    int64_t m_nSaved = 0;  // of them, those with a saved answer of the primary a run would take
    SServiceEstimate m_primary;
    bool m_bFallback = false;
    SServiceEstimate m_fallback;
    bool m_bOffline = false;     // nothing is asked; the calls without a saved answer fail
    bool m_bLotw = false;        // the run takes LoTW reports
    int64_t m_nLotwMatched = 0;  // selected records a confirmation matches
    std::u16string m_strNotice;  // a fault of the saved answers, as a run would say it; or empty
    // Under auto, the pass over the input that chose the encoding: the run that follows at once
    // takes it rather than reading the file once more.
    bool m_bScanned = false;
    SInputScan m_scan;
};

// Reads the log and the saved answers as a run with these options, settings and selection
// would, without logging in and without sending anything: each distinct call of the selected
// records is asked once a service, unless a saved answer young enough stands in; the fallback
// and home calls follow the saved answers where there are some. 0 with the figures; -1 when
// the input cannot be opened (strError says why). A failed read throws CFileException.
int EstimateRun(const std::string& u8InputPath, const CRunOptions& options,
                const CRecordSelection& selection, IProfileStore& profile, SRunEstimate& estimate,
                std::u16string& strError);

// The line a run shows before it starts and --estimate prints, e.g. "1,204 of 40,118 records
// selected, 950 distinct calls, 600 with a saved answer: QRZ.com would be asked for 350 calls,
// HamQTH for at most 410." nMaxLookups above 0 adds what that limit leaves for later runs.
std::u16string FormatEstimate(const SRunEstimate& estimate, int nMaxLookups = 0);

}  // namespace corvane
