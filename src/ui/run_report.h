#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>

namespace corvane {

// What a run said, as the window keeps it for the run's summary: all that corvane-cli prints
// of a run, whose message line shows only the last message.
struct SRunReport {
    QString m_strStatus;         // the last status: the final one once the run has ended
    QStringList m_astrMessages;  // every message line text of the run, in order, none empty
    int64_t m_nDone = 0;         // records done
    int64_t m_nTotal = 0;        // records in the input; 0 when not known
    int64_t m_nLookups = 0;      // lookups answered
    int64_t m_nElapsedMs = 0;
    QString m_strChanges;  // what the run wrote, once it completed
};

// The report as the summary shows it: the status, the counts and the time, the changes, then
// each message on a line of its own.
QString FormatRunReport(const SRunReport& report);

}  // namespace corvane
