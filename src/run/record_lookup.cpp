#include "run/record_lookup.h"

#include "callbook/answer_parser.h"
#include "callbook/home_call.h"

namespace corvane {

CRecordLookup::CRecordLookup(CLookupPipeline& primary, std::u16string strPrimaryLabel,
                             CLookupPipeline* pFallback, std::u16string strFallbackLabel,
                             bool bHomeCall)
    : m_primary(primary),
      m_strPrimaryLabel(std::move(strPrimaryLabel)),
      m_pFallback(pFallback),
      m_strFallbackLabel(std::move(strFallbackLabel)),
      m_bHomeCall(bHomeCall) {}

int64_t CRecordLookup::GetLookupsDone() const {
    return m_primary.GetLookupsDone() + (m_pFallback ? m_pFallback->GetLookupsDone() : 0);
}

int CRecordLookup::AskFallback(const std::u16string& strCall, std::unique_ptr<CLookupData>& pData) {
    const int nResult = m_bFallbackGivenUp ? -2 : m_pFallback->Lookup(strCall, pData);
    if (nResult == -2) {
        m_bFallbackGivenUp = true;
        ++m_nFallbackMissed;
    }
    return nResult;
}

int CRecordLookup::Lookup(const std::u16string& strCall, SRecordAnswer& answer) {
    const int nResult = m_primary.Lookup(strCall, answer.m_pData);
    if (nResult != 0)
        return nResult;
    bool bFound = !IsNotFoundAnswer(*answer.m_pData);
    if (m_pFallback != nullptr && NeedsFallback(*answer.m_pData)) {
        std::unique_ptr<CLookupData> pFallbackData;
        if (AskFallback(strCall, pFallbackData) == 0 && !IsNotFoundAnswer(*pFallbackData)) {
            // A not-found answer holds no station data to add.
            MergeLookupData(*answer.m_pData, *pFallbackData, m_strFallbackLabel,
                            answer.m_mapSources);
            bFound = true;
        }
    }
    NoteSources(*answer.m_pData, m_strPrimaryLabel, answer.m_mapSources);
    if (!bFound && m_bHomeCall) {
        const std::u16string strHomeCall = FindHomeCall(strCall);
        if (!strHomeCall.empty() && strHomeCall != strCall)
            LookUpHomeCall(strHomeCall, answer);
    }
    return 0;
}

bool CRecordLookup::LookUpHomeCall(const std::u16string& strHomeCall, SRecordAnswer& answer) {
    std::unique_ptr<CLookupData> pData;
    const std::u16string* pLabel = &m_strPrimaryLabel;
    if (m_primary.Lookup(strHomeCall, pData) != 0)
        return false;
    if (IsNotFoundAnswer(*pData)) {
        if (m_pFallback == nullptr || AskFallback(strHomeCall, pData) != 0 ||
            IsNotFoundAnswer(*pData))
            return false;
        pLabel = &m_strFallbackLabel;
    }
    answer.m_pData = std::move(pData);
    answer.m_bPersonFieldsOnly = true;
    answer.m_mapSources.clear();
    NoteSources(*answer.m_pData, *pLabel, answer.m_mapSources);
    return true;
}

}  // namespace corvane
