/*
 * Builds one record's answer by asking the primary service, narrowing what it returned, and asking
 * the fallback only if the narrowed answer still needs it. Compose then applies the guards, merges
 * the two answers and decides whether only person fields may be filled. Lookup runs it once for
 * the final answer and, before that, once for each guard that had an effect, so that the wider
 * answers can be compared with the final one. If neither service found the call, the home call's
 * answer may replace the result. A fallback that reports -2 stays given up for the life of the
 * object.
 */
#include "run/record_lookup.h"

#include <array>

#include "callbook/answer_checks.h"
#include "callbook/answer_parser.h"
#include "callbook/home_call.h"
#include "callbook/service_address.h"

namespace corvane {

// The QRZ flags read the members, not the parameters, which have been moved from by then. This
// relies on the labels being declared before the flags in the class, since members are initialised
// in declaration order.
CRecordLookup::CRecordLookup(CLookupPipeline& primary, std::u16string strPrimaryLabel,
                             CLookupPipeline* pFallback, std::u16string strFallbackLabel,
                             bool bHomeCall)
    : m_primary(primary),
      m_strPrimaryLabel(std::move(strPrimaryLabel)),
      m_pFallback(pFallback),
      m_strFallbackLabel(std::move(strFallbackLabel)),
      m_bHomeCall(bHomeCall),
      m_bPrimaryQRZ(GetCallbookSite(m_strPrimaryLabel) == ECallbookSite::kQRZ),
      m_bFallbackQRZ(GetCallbookSite(m_strFallbackLabel) == ECallbookSite::kQRZ) {}

int64_t CRecordLookup::GetLookupsDone() const {
    return m_primary.GetLookupsDone() + (m_pFallback ? m_pFallback->GetLookupsDone() : 0);
}

int CRecordLookup::AskFallback(const std::u16string& strCall, std::unique_ptr<CLookupData>& pData) {
    // After the first -2 the pipeline is not called again and pData is left untouched, but each
    // further need still adds to the missed count. Other failures are passed on and the fallback
    // is tried again for the next call.
    const int nResult = m_bFallbackGivenUp ? -2 : m_pFallback->Lookup(strCall, pData);
    if (nResult == -2) {
        m_bFallbackGivenUp = true;
        ++m_nFallbackMissed;
    }
    return nResult;
}

namespace {

// The guards that narrow an answer, in the order they are applied.
constexpr std::array<EChangeKind, 3> kGuardOrder = {
    EChangeKind::kKeptCentre, EChangeKind::kKeptOtherCall, EChangeKind::kKeptCountryDiffers};

}  // namespace

// Which of the guards (kGuardOrder) narrow one service's answer.
struct CRecordLookup::SNarrowing {
    // Indexed as kGuardOrder. A new guard needs its own index handled in Any and Apply too, as
    // both spell the indices out.
    std::array<bool, kGuardOrder.size()> m_abApplies{};

    bool Any() const { return m_abApplies[0] || m_abApplies[1] || m_abApplies[2]; }
    // Whether the answer describes another call sign once the first nGuards are applied.
    bool IsOtherCall(size_t nGuards) const { return nGuards > 1 && m_abApplies[1]; }
    // Applies the first nGuards guards that narrow the answer.
    void Apply(CLookupData& data, size_t nGuards) const {
        // With nGuards 0 nothing is dropped; 1 admits the centre guard, 2 also the other-call
        // guard, 3 all of them.
        if (nGuards > 0 && m_abApplies[0])
            DropLocation(data);
        if (IsOtherCall(nGuards) || (nGuards > 2 && m_abApplies[2]))
            KeepPersonElements(data);
    }
};

CRecordLookup::SNarrowing CRecordLookup::CheckAnswer(const CLookupData& data, bool bQRZ,
                                                     const std::u16string& strCall) const {
    // Index 2, the country guard, stays false here; Lookup sets it once both answers are known.
    SNarrowing narrowing;
    narrowing.m_abApplies[0] = !m_bUseCentreLocations && bQRZ && HasCentreLocation(data);
    narrowing.m_abApplies[1] = AnswersAnotherCall(data, strCall);
    return narrowing;
}

void CRecordLookup::Compose(std::unique_ptr<CLookupData> pPrimary, bool bPrimaryFound,
                            const SNarrowing& primaryGuards, std::unique_ptr<CLookupData> pFallback,
                            const SNarrowing& fallbackGuards, size_t nGuards,
                            std::unique_ptr<CLookupData>& pData, bool& bPersonFieldsOnly,
                            CElementSources& mapSources) const {
    primaryGuards.Apply(*pPrimary, nGuards);
    if (pFallback != nullptr) {
        fallbackGuards.Apply(*pFallback, nGuards);
        MergeLookupData(*pPrimary, *pFallback, m_strFallbackLabel, mapSources);
    }
    if (m_bNoteSources)
        NoteSources(*pPrimary, m_strPrimaryLabel, mapSources);
    // Only the person fields, as for a home call, when every answer found describes another
    // call sign.
    const bool bPrimaryFull = bPrimaryFound && !primaryGuards.IsOtherCall(nGuards);
    // A fallback held back by the country guard still counts as full here, because only the
    // other-call guard makes an answer person-only. When neither service found anything the flag
    // stays false.
    const bool bFallbackFull = pFallback != nullptr && !fallbackGuards.IsOtherCall(nGuards);
    bPersonFieldsOnly = (bPrimaryFound || pFallback != nullptr) && !bPrimaryFull && !bFallbackFull;
    pData = std::move(pPrimary);
}

int CRecordLookup::Lookup(const std::u16string& strCall, SRecordAnswer& answer) {
    std::unique_ptr<CLookupData> pPrimary;
    const int nResult = m_primary.Lookup(strCall, pPrimary);
    if (nResult != 0)
        return nResult;
    // A result of 0 must come with data, even for a not-found answer, which then serves as the
    // empty-handed side of the merge.
    const bool bPrimaryFound = !IsNotFoundAnswer(*pPrimary);
    SNarrowing primaryGuards;
    if (bPrimaryFound)
        primaryGuards = CheckAnswer(*pPrimary, m_bPrimaryQRZ, strCall);
    // The primary's answer as it came, kept only when some guard narrows an answer.
    std::unique_ptr<CLookupData> pPrimaryWide;
    if (primaryGuards.Any()) {
        // The copy has to be taken before Apply, which changes the answer in place. NeedsFallback
        // below must see the narrowed answer.
        pPrimaryWide = std::make_unique<CLookupData>(*pPrimary);
        primaryGuards.Apply(*pPrimary, kGuardOrder.size());
    }
    std::unique_ptr<CLookupData> pFallback;
    SNarrowing fallbackGuards;
    if (m_pFallback != nullptr && NeedsFallback(*pPrimary)) {
        // A not-found answer holds no station data to add.
        if (AskFallback(strCall, pFallback) != 0 || IsNotFoundAnswer(*pFallback)) {
            pFallback.reset();
        } else {
            fallbackGuards = CheckAnswer(*pFallback, m_bFallbackQRZ, strCall);
            // Both name an entity of the station asked for, and they differ.
            const std::u16string strPrimaryEntity =
                bPrimaryFound && !primaryGuards.IsOtherCall(kGuardOrder.size())
                    ? GetAnswerEntity(*pPrimary)
                    : std::u16string();
            const std::u16string strFallbackEntity = GetAnswerEntity(*pFallback);
            // An entity missing on either side is no conflict. The primary's counts as missing
            // when it was not found or describes another call. Only the fallback can get this
            // guard, so the primary prevails.
            fallbackGuards.m_abApplies[2] = !strPrimaryEntity.empty() &&
                                            !strFallbackEntity.empty() &&
                                            strPrimaryEntity != strFallbackEntity;
        }
    }
    if (primaryGuards.Any() || fallbackGuards.Any()) {
        // No guard touched the primary in this case, so it is still as received.
        if (pPrimaryWide == nullptr)
            pPrimaryWide = std::make_unique<CLookupData>(*pPrimary);
        // Here i is the number of guards already applied. If only guards 0 and 2 apply, the
        // entries are composed with 0 and 2 guards, and the record's answer with 3; guard 1 is
        // skipped as it would change nothing.
        for (size_t i = 0; i < kGuardOrder.size(); ++i) {
            if (!primaryGuards.m_abApplies[i] && !fallbackGuards.m_abApplies[i])
                continue;
            SWiderAnswer& wider = answer.m_vecWider.emplace_back();
            wider.m_eKept = kGuardOrder[i];
            // Compose consumes and narrows what it is given, so each pass gets fresh copies. The
            // fallback's answer has not been narrowed up to this point.
            Compose(std::make_unique<CLookupData>(*pPrimaryWide), bPrimaryFound, primaryGuards,
                    pFallback ? std::make_unique<CLookupData>(*pFallback) : nullptr, fallbackGuards,
                    i, wider.m_pData, wider.m_bPersonFieldsOnly, wider.m_mapSources);
        }
    }
    // Must be read before the final Compose, which moves pFallback away.
    const bool bFound = bPrimaryFound || pFallback != nullptr;
    Compose(std::move(pPrimary), bPrimaryFound, primaryGuards, std::move(pFallback), fallbackGuards,
            kGuardOrder.size(), answer.m_pData, answer.m_bPersonFieldsOnly, answer.m_mapSources);
    if (!bFound && m_bHomeCall) {
        const std::u16string strHomeCall = FindHomeCall(strCall);
        // Asking again for the same call would only repeat the not-found answer.
        if (!strHomeCall.empty() && strHomeCall != strCall)
            LookUpHomeCall(strHomeCall, answer);
    }
    return 0;
}

bool CRecordLookup::LookUpHomeCall(const std::u16string& strHomeCall, SRecordAnswer& answer) {
    std::unique_ptr<CLookupData> pData;
    const std::u16string* pLabel = &m_strPrimaryLabel;
    // A failure here does not turn to the fallback, and Lookup still returns 0 with the not-found
    // answer in place.
    if (m_primary.Lookup(strHomeCall, pData) != 0)
        return false;
    if (IsNotFoundAnswer(*pData)) {
        if (m_pFallback == nullptr || AskFallback(strHomeCall, pData) != 0 ||
            IsNotFoundAnswer(*pData))
            return false;
        pLabel = &m_strFallbackLabel;
    }
    // The answer is written only once a home call is found. No wider answers need clearing: this
    // is reached only when neither service found the call, so no guard applied.
    answer.m_pData = std::move(pData);
    answer.m_bPersonFieldsOnly = true;
    answer.m_mapSources.clear();
    if (m_bNoteSources)
        NoteSources(*answer.m_pData, *pLabel, answer.m_mapSources);
    return true;
}

}  // namespace corvane
