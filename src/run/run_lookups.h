#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "callbook/callbook_session.h"
#include "callbook/profile_store.h"
#include "callbook/session_ui.h"
#include "run/lookup_pipeline.h"
#include "run/record_lookup.h"
#include "run/run_options.h"
#include "run/saved_answers.h"
#include "run/service_counters.h"

namespace corvane {

// The lookups of one run, set up from its options and settings once the primary service is
// logged in (or the run is offline): the primary's pipeline; the fallback service's session
// and pipeline when the Fallback setting names one; and the record lookup over both, with
// home calls unless the options or the settings turn them off.
class CRunLookups {
public:
    // pSaved: the saved answers the lookups take and offer to; null: none. The session, the
    // saved answers and the counters outlive this.
    CRunLookups(CCallbookSession& session, const CRunOptions& options, IProfileStore& profile,
                ISessionUi& ui, CSavedAnswers* pSaved, CServiceCounters& counters);

    // Called by each pipeline before the run's thread blocks on the network.
    void SetBeforeWait(const std::function<void()>& fnBeforeWait);
    // Records to read ahead of the one processed so that no lookup slot idles; 0 when nothing
    // is fetched ahead.
    size_t GetRecordsAhead() const { return m_nRecordsAhead; }

    CLookupPipeline& GetPrimary() { return m_primary; }
    const CLookupPipeline& GetPrimary() const { return m_primary; }
    // Null without a fallback service.
    const CLookupPipeline* GetFallback() const { return m_pFallback.get(); }
    CRecordLookup& GetRecordLookup() { return m_record; }
    const CRecordLookup& GetRecordLookup() const { return m_record; }

private:
    CRunLookups(CCallbookSession& session, const CLookupPipeline::SOptions& primaryOptions,
                const CRunOptions& options, IProfileStore& profile, ISessionUi& ui);

    CLookupPipeline m_primary;
    const size_t m_nRecordsAhead;
    const std::u16string m_strFallback;  // the fallback's site label; empty: none
    std::unique_ptr<CCallbookSession> m_pFallbackSession;
    std::unique_ptr<CLookupPipeline> m_pFallback;
    CRecordLookup m_record;
};

}  // namespace corvane
