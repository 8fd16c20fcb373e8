#include "run/run_lookups.h"

#include "callbook/settings.h"

namespace corvane {

namespace {

// Records read ahead per lookup in flight: enough that repeats and records without a call
// between the new calls do not leave a lookup slot idle.
constexpr size_t kLookAheadPerLookup = 16;

// The primary's pipeline: the concurrency and the limit of requests of the options or the
// settings; answers kept unless every record is to be asked anew (offline they always are).
CLookupPipeline::SOptions GetPrimaryOptions(const CRunOptions& options, IProfileStore& profile,
                                            CSavedAnswers* pSaved, CServiceCounters& counters) {
    CLookupPipeline::SOptions primaryOptions;
    primaryOptions.m_nConcurrency = GetConcurrency(options, profile);
    primaryOptions.m_nMaxLookups = GetMaxLookups(options, profile);
    primaryOptions.m_bReuse = options.m_bReuseLookups || options.m_bOffline;
    primaryOptions.m_pSaved = pSaved;
    primaryOptions.m_pCounters = &counters;
    return primaryOptions;
}

// The fallback's lookups follow the primary's answers in record order, so it fetches nothing
// ahead.
CLookupPipeline::SOptions GetFallbackOptions(const CLookupPipeline::SOptions& primaryOptions) {
    CLookupPipeline::SOptions fallbackOptions = primaryOptions;
    fallbackOptions.m_nConcurrency = 1;
    return fallbackOptions;
}

// Records read ahead of the one processed, so that their calls can be fetched meanwhile.
size_t CountRecordsAhead(const CLookupPipeline& primary, int nConcurrency) {
    return primary.FetchesAhead() ? kLookAheadPerLookup * static_cast<size_t>(nConcurrency) - 1 : 0;
}

// The fallback service's session, logged in when first needed; null without a fallback.
std::unique_ptr<CCallbookSession> MakeFallbackSession(const std::u16string& strFallback,
                                                      IProfileStore& profile, ISessionUi& ui) {
    if (strFallback.empty())
        return nullptr;
    return std::make_unique<CCallbookSession>(profile, ui, ECallbookRole::kFallback);
}

// The primary named as its site selects it (a stored label may be empty or typed by hand).
std::u16string GetPrimaryLabel(const CCallbookSession& session) {
    return session.GetSite() == ECallbookSite::kHamQTH ? kSiteLabelHamQTH : kSiteLabelQRZ;
}

}  // namespace

CRunLookups::CRunLookups(CCallbookSession& session, const CRunOptions& options,
                         IProfileStore& profile, ISessionUi& ui, CSavedAnswers* pSaved,
                         CServiceCounters& counters)
    : CRunLookups(session, GetPrimaryOptions(options, profile, pSaved, counters), options, profile,
                  ui) {}

CRunLookups::CRunLookups(CCallbookSession& session, const CLookupPipeline::SOptions& primaryOptions,
                         const CRunOptions& options, IProfileStore& profile, ISessionUi& ui)
    : m_primary(session, primaryOptions),
      m_nRecordsAhead(CountRecordsAhead(m_primary, primaryOptions.m_nConcurrency)),
      m_strFallback(ReadSetting(profile, settings::kFallback)),
      m_pFallbackSession(MakeFallbackSession(m_strFallback, profile, ui)),
      m_pFallback(m_pFallbackSession ? std::make_unique<CLookupPipeline>(
                                           *m_pFallbackSession, GetFallbackOptions(primaryOptions))
                                     : nullptr),
      m_record(m_primary, GetPrimaryLabel(session), m_pFallback.get(), m_strFallback,
               !options.m_bNoHomeCall && ReadSetting(profile, settings::kPortableHomeCall) != 0) {}

void CRunLookups::SetBeforeWait(const std::function<void()>& fnBeforeWait) {
    m_primary.SetBeforeWait(fnBeforeWait);
    if (m_pFallback)
        m_pFallback->SetBeforeWait(fnBeforeWait);
}

}  // namespace corvane
