/*
 * Decides whether a QSO counts as confirmed by testing four received-status fields and then the
 * credit field, stopping at the first that says so.
 */
#include "fill/qso_confirmation.h"

#include <string_view>

#include "adif/text.h"

namespace corvane {

namespace {

constexpr std::u16string_view kReceivedFields[] = {u"qsl_rcvd", u"lotw_qsl_rcvd", u"eqsl_qsl_rcvd",
                                                   u"dcl_qsl_rcvd"};

}  // namespace

bool IsConfirmedQso(const CADIFRecord& record) {
    // "V" (verified) is the import-only form of a received confirmation.
    for (std::u16string_view name : kReceivedFields) {
        const CADIFField* pField = record.FindField(name);
        if (pField == nullptr)
            continue;
        const std::u16string_view value = TrimView(pField->m_strValue);
        // Exactly one letter must remain after trimming, so " y " counts while "yes" does not.
        if (value.size() == 1 && (ToLowerAZ(value[0]) == u'y' || ToLowerAZ(value[0]) == u'v'))
            return true;
    }
    const CADIFField* pCredit = record.FindField(u"credit_granted");
    return pCredit != nullptr && !TrimView(pCredit->m_strValue).empty();
}

}  // namespace corvane
