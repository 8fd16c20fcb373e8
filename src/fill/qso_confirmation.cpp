/*
 * Decides from a record's own fields whether a QSO counts as confirmed, and gives out the names of
 * those fields. The test and the list share the same constants, so a received field added to the
 * array reaches both.
 */
#include "fill/qso_confirmation.h"

#include <iterator>
#include <string_view>

#include "adif/text.h"

namespace corvane {

namespace {

constexpr std::u16string_view kReceivedFields[] = {u"qsl_rcvd", u"lotw_qsl_rcvd", u"eqsl_qsl_rcvd",
                                                   u"dcl_qsl_rcvd"};
constexpr std::u16string_view kCreditField = u"credit_granted";

}  // namespace

const std::vector<std::u16string_view>& GetConfirmationFields() {
    // Built once on the first call; the views point at string literals, so they stay valid while
    // the program runs.
    static const std::vector<std::u16string_view> s_vecFields = [] {
        std::vector<std::u16string_view> vecFields(std::begin(kReceivedFields),
                                                   std::end(kReceivedFields));
        vecFields.push_back(kCreditField);
        return vecFields;
    }();
    return s_vecFields;
}

bool IsConfirmedQso(const CADIFRecord& record) {
    // "V" (verified) is the import-only form of a received confirmation.
    for (std::u16string_view name : kReceivedFields) {
        const CADIFField* pField = record.FindField(name);
        if (pField == nullptr)
            continue;
        const std::u16string_view value = TrimView(pField->m_strValue);
        // The length test guards value[0] and rejects longer words: " y " counts, "Yes" does not.
        if (value.size() == 1 && (ToLowerAZ(value[0]) == u'y' || ToLowerAZ(value[0]) == u'v'))
            return true;
    }
    const CADIFField* pCredit = record.FindField(kCreditField);
    return pCredit != nullptr && !TrimView(pCredit->m_strValue).empty();
}

}  // namespace corvane
