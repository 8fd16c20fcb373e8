#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

#include "callbook/service_address.h"

namespace corvane {

// The message line's warning for a QRZ.com account without a subscription.
inline constexpr char16_t kNonSubscriberWarning[] =
    u"This QRZ.com account is not a subscriber: the service returns names and addresses only; "
    u"grid, location and zones are not filled.";

// What the QRZ service says of the account in the answers of one run: the lookups made today
// (Session/Count) and whether it is a subscriber (SubExp "non-subscriber"). Only answers
// received from the service are observed, never saved ones. Any thread.
class CServiceCounters {
public:
    void Observe(ECallbookSite eSite, const std::u16string& strAnswer);
    // The highest count received; -1 when none came.
    int64_t GetLookupsToday() const;
    // True once: the first call after a non-subscriber answer was observed.
    bool TakeNonSubscriberNotice();

private:
    mutable std::mutex m_mutex;
    int64_t m_nLookupsToday = -1;
    // Set under m_mutex; read without it first, as the run asks after every record.
    std::atomic<bool> m_bNonSubscriber{false};
    bool m_bNoticeTaken = false;
};

}  // namespace corvane
