#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "adif/adif_record.h"
#include "callbook/lookup_merge.h"
#include "fill/field_change.h"
#include "run/lookup_pipeline.h"

namespace corvane {

struct SConfirmation;

// An answer as a record would have got it had fewer guards narrowed it.
struct SWiderAnswer {
    // The guard that narrows this answer next, on the way to the record's answer.
    EChangeKind m_eKept = EChangeKind::kKeptCentre;
    std::unique_ptr<CLookupData> m_pData;
    bool m_bPersonFieldsOnly = false;
    CElementSources m_mapSources;
};

// What one record gets from the callbooks.
struct SRecordAnswer {
    std::unique_ptr<CLookupData> m_pData;
    // The answer is the home call's, or describes another call sign: only the person fields
    // may be filled from it.
    bool m_bPersonFieldsOnly = false;
    // Element name -> the site label of the service that gave it, for every element of m_pData
    // as the lookup handed it over.
    CElementSources m_mapSources;
    // When guards narrowed the answer (a centre-of-area location dropped, another call's
    // answer or a fallback naming another DXCC entity held to the person elements): the
    // answer with none of them applied first, then with each one more, in that order. Filling
    // from these shows which values the guards kept. Empty when no guard narrowed it.
    std::vector<SWiderAnswer> m_vecWider;
    // The QSO's own confirmation, whose location takes the place of the answer's; null: none.
    const SConfirmation* m_pConfirmation = nullptr;
};

// The lookups of one record: the primary service; the fallback service when the primary's
// answer is not found or holds no location, merged element by element with the primary
// winning; and, for a call sign with "/" that neither found, its home call's answer.
//
// Guards narrow each service's answer before the merge: a QRZ.com answer whose location is the
// centre of its DXCC entity or state lends no grid, latitude or longitude (unless centre
// locations are used); an answer that describes another call sign lends only its person
// elements; so does a fallback's answer that names another DXCC entity than the primary's.
// The primary's answer is narrowed before the fallback is considered, so a dropped location
// or another call's answer leaves the fallback's location to be used.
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

    // true: centre-of-area locations are used as any other (default false).
    void SetUseCentreLocations(bool bUse) { m_bUseCentreLocations = bUse; }
    // false: SRecordAnswer::m_mapSources is left without the answers' elements (default true),
    // for a run that tells nobody where a value came from.
    void SetNoteSources(bool bNote) { m_bNoteSources = bNote; }

    bool HasFallback() const { return m_pFallback != nullptr; }
    const std::u16string& GetPrimaryLabel() const { return m_strPrimaryLabel; }
    const std::u16string& GetFallbackLabel() const { return m_strFallbackLabel; }
    // Lookups the fallback was needed for but could not be asked: it had no login.
    int64_t GetFallbackMissed() const { return m_nFallbackMissed; }
    // Answers received by both services (kept answers given again not counted).
    int64_t GetLookupsDone() const;

private:
    struct SNarrowing;

    // The guards that narrow a found answer for strCall, of QRZ.com or not (the country guard,
    // which compares two answers, aside).
    SNarrowing CheckAnswer(const CLookupData& data, bool bQRZ, const std::u16string& strCall) const;
    // The record's answer from the primary's and the fallback's (null: none) with the first
    // nGuards guards applied to each; the data, whether only the person fields may be filled,
    // and the element sources.
    void Compose(std::unique_ptr<CLookupData> pPrimary, bool bPrimaryFound,
                 const SNarrowing& primaryGuards, std::unique_ptr<CLookupData> pFallback,
                 const SNarrowing& fallbackGuards, size_t nGuards,
                 std::unique_ptr<CLookupData>& pData, bool& bPersonFieldsOnly,
                 CElementSources& mapSources) const;
    // The fallback's Lookup, with the bookkeeping of a fallback that has no login.
    int AskFallback(const std::u16string& strCall, std::unique_ptr<CLookupData>& pData);
    // The home call's found answer from the primary, else from the fallback; false for none.
    bool LookUpHomeCall(const std::u16string& strHomeCall, SRecordAnswer& answer);

    CLookupPipeline& m_primary;
    const std::u16string m_strPrimaryLabel;
    CLookupPipeline* m_pFallback;
    const std::u16string m_strFallbackLabel;
    const bool m_bHomeCall;
    const bool m_bPrimaryQRZ;   // the primary is QRZ.com, whose answers carry "geoloc"
    const bool m_bFallbackQRZ;  // the fallback is
    bool m_bUseCentreLocations = false;
    bool m_bNoteSources = true;
    bool m_bFallbackGivenUp = false;
    int64_t m_nFallbackMissed = 0;
};

}  // namespace corvane
