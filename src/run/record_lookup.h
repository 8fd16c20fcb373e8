#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "adif/adif_record.h"
#include "callbook/lookup_merge.h"
#include "run/lookup_pipeline.h"

namespace corvane {

// What one record gets from the callbooks.
struct SRecordAnswer {
    std::unique_ptr<CLookupData> m_pData;
    // The answer is the home call's: only the person fields may be filled from it.
    bool m_bPersonFieldsOnly = false;
    // Element name -> the site label of the service that gave it, for every element of m_pData
    // as the lookup handed it over.
    CElementSources m_mapSources;
};

// The lookups of one record: the primary service; the fallback service when the primary's
// answer is not found or holds no location, merged element by element with the primary
// winning; and, for a call sign with "/" that neither found, its home call's answer.
//
// The fallback is asked only once the primary's answer, taken in record order, shows that it
// is needed, so no request of the fallback's quota goes to a call the primary answered. Its
// pipeline therefore fetches nothing ahead; it keeps answers, logs in when first needed and
// handles a lapse as the primary's does.
class CRecordLookup {
public:
    // pFallback null: no fallback service. bHomeCall false: no home-call lookups.
    CRecordLookup(CLookupPipeline& primary, std::u16string strPrimaryLabel,
                  CLookupPipeline* pFallback, std::u16string strFallbackLabel, bool bHomeCall);

    // The primary's result for the call itself (0, -1 or -2, as CLookupPipeline::Lookup); with
    // 0 the answer to fill the record from. A fallback that fails or has no login leaves the
    // primary's answer, and is counted.
    int Lookup(const std::u16string& strCall, SRecordAnswer& answer);

    bool HasFallback() const { return m_pFallback != nullptr; }
    const std::u16string& GetPrimaryLabel() const { return m_strPrimaryLabel; }
    const std::u16string& GetFallbackLabel() const { return m_strFallbackLabel; }
    // Lookups the fallback was needed for but could not be asked: it had no login.
    int64_t GetFallbackMissed() const { return m_nFallbackMissed; }
    // Answers received by both services (kept answers given again not counted).
    int64_t GetLookupsDone() const;

private:
    // The fallback's Lookup, with the bookkeeping of a fallback that has no login.
    int AskFallback(const std::u16string& strCall, std::unique_ptr<CLookupData>& pData);
    // The home call's found answer from the primary, else from the fallback; false for none.
    bool LookUpHomeCall(const std::u16string& strHomeCall, SRecordAnswer& answer);

    CLookupPipeline& m_primary;
    const std::u16string m_strPrimaryLabel;
    CLookupPipeline* m_pFallback;
    const std::u16string m_strFallbackLabel;
    const bool m_bHomeCall;
    bool m_bFallbackGivenUp = false;
    int64_t m_nFallbackMissed = 0;
};

}  // namespace corvane
