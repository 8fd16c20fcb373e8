/*
 * Decides whether a confirmed record still needs a callbook lookup, and joins a confirmation to
 * the answer that came, if one did. Where the two name different entities, the answer is cut down
 * to the operator's fields and a full copy is set aside.
 */
#include "run/confirmed_answer.h"

#include "adif/text.h"
#include "callbook/answer_checks.h"

namespace corvane {

bool NeedsCallbook(const CADIFRecord& record, const SConfirmation& confirmation) {
    for (size_t nPart : {SConfirmation::kDXCC, SConfirmation::kGrid, SConfirmation::kCQZone,
                         SConfirmation::kITUZone}) {
        if (!confirmation.Has(nPart))
            return true;
    }
    for (std::u16string_view strField :
         {u"name", u"address", u"qsl_via", u"email", u"web", u"qth"}) {
        const CADIFField* pField = record.FindField(strField);
        if (pField == nullptr || TrimView(pField->m_strValue).empty())
            return true;
    }
    return false;
}

void AddConfirmation(SRecordAnswer& answer, const SConfirmation& confirmation) {
    // Only the address is stored, so the confirmation must outlive its use through the answer.
    answer.m_pConfirmation = &confirmation;
    if (answer.m_pData == nullptr) {
        answer.m_pData = std::make_unique<CLookupData>();
        answer.m_bPersonFieldsOnly = true;
        answer.m_vecWider.clear();
        return;
    }
    if (answer.m_bPersonFieldsOnly || !confirmation.Has(SConfirmation::kDXCC))
        return;
    // Both name an entity, and they differ: the answer describes another place.
    const std::u16string strAnswerEntity = GetAnswerEntity(*answer.m_pData);
    std::u16string_view strEntity = confirmation.m_astrValue[SConfirmation::kDXCC];
    // "005" becomes "5"; the last character stays, so "000" becomes "0".
    while (strEntity.size() > 1 && strEntity.front() == u'0')
        strEntity.remove_prefix(1);
    if (strAnswerEntity.empty() || strAnswerEntity == strEntity)
        return;
    SWiderAnswer& wider = answer.m_vecWider.emplace_back();
    wider.m_eKept = EChangeKind::kKeptOtherEntity;
    // A copy, because the answer still supplies the operator's fields from its own data.
    wider.m_pData = std::make_unique<CLookupData>(*answer.m_pData);
    wider.m_bPersonFieldsOnly = false;
    wider.m_mapSources = answer.m_mapSources;
    answer.m_bPersonFieldsOnly = true;
}

}  // namespace corvane
