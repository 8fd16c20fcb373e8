/*
 * Picks the account's lookup count and subscription state out of QRZ answers. Observe parses the
 * text before it takes the mutex and holds the lock just to merge the results, which the other two
 * methods read.
 */
#include "run/service_counters.h"

#include "adif/text.h"
#include "callbook/answer_parser.h"

namespace corvane {

void CServiceCounters::Observe(ECallbookSite eSite, const std::u16string& strAnswer) {
    if (eSite != ECallbookSite::kQRZ)
        return;
    std::u16string strValue;
    int64_t nCount = -1;
    if (FindElementText(strAnswer, u"Count", strValue)) {
        strValue = Trim(strValue);
        // Twelve digits at most keep the sum far inside int64_t. Any other text leaves nCount at
        // -1, which never exceeds the stored value.
        if (!strValue.empty() && strValue.size() <= 12 &&
            strValue.find_first_not_of(u"0123456789") == std::u16string::npos) {
            nCount = 0;
            for (char16_t ch : strValue)
                nCount = nCount * 10 + (ch - u'0');
        }
    }
    const bool bNonSubscriber =
        FindElementText(strAnswer, u"SubExp", strValue) && Trim(strValue) == u"non-subscriber";
    std::lock_guard<std::mutex> lock(m_mutex);
    // Answers may be merged out of order: 41 arriving after 42 changes nothing.
    if (nCount > m_nLookupsToday)
        m_nLookupsToday = nCount;
    if (bNonSubscriber)
        m_bNonSubscriber.store(true, std::memory_order_release);
}

int64_t CServiceCounters::GetLookupsToday() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_nLookupsToday;
}

bool CServiceCounters::TakeNonSubscriberNotice() {
    if (!m_bNonSubscriber.load(std::memory_order_acquire))
        return false;
    std::lock_guard<std::mutex> lock(m_mutex);
    // Tested and set under the mutex, so two threads cannot both take the notice.
    if (m_bNoticeTaken)
        return false;
    m_bNoticeTaken = true;
    return true;
}

}  // namespace corvane
