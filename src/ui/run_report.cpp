/*
 * Builds the summary text of a run from its SRunReport, line by line, leaving out the parts that
 * are unknown or empty.
 */
#include "ui/run_report.h"

#include "adif/text.h"
#include "ui/qt_text.h"

namespace corvane {

namespace {

QString Count(int64_t n) {
    return ToQString(CountToText(n));
}

// "m:ss", or "h:mm:ss" from an hour on.
QString FormatDuration(int64_t nMs) {
    // Rounded to the nearest second before it is split, so the parts agree: 3,599,600 ms becomes
    // 3600 s and shows as "1:00:00", while 65,400 ms becomes 65 s and shows as "1:05".
    const int64_t nSeconds = (nMs + 500) / 1000;
    const QString strMinutesSeconds =
        QStringLiteral("%1:%2")
            .arg(nSeconds / 60 % 60, nSeconds >= 3600 ? 2 : 1, 10, QLatin1Char('0'))
            .arg(nSeconds % 60, 2, 10, QLatin1Char('0'));
    return nSeconds >= 3600 ? QString::number(nSeconds / 3600) + u':' + strMinutesSeconds
                            : strMinutesSeconds;
}

}  // namespace

QString FormatRunReport(const SRunReport& report) {
    QStringList astrLines;
    astrLines.append(report.m_strStatus);
    QString strCounts = QStringLiteral("Records: ") + Count(report.m_nDone);
    // The total is never shown below the records done: 12 done of a total of 10 reads "12 of 12".
    if (report.m_nTotal > 0)
        strCounts += QStringLiteral(" of ") + Count(std::max(report.m_nTotal, report.m_nDone));
    strCounts += QStringLiteral("; lookups: ") + Count(report.m_nLookups) +
                 QStringLiteral("; time: ") + FormatDuration(report.m_nElapsedMs) + u'.';
    astrLines.append(strCounts);
    if (!report.m_strChanges.isEmpty())
        astrLines.append(QStringLiteral("Written: ") + report.m_strChanges);
    if (!report.m_astrMessages.isEmpty()) {
        // An empty line sets the messages apart from the counts.
        astrLines.append(QString());
        astrLines.append(report.m_astrMessages);
    }
    return astrLines.join(u'\n');
}

}  // namespace corvane
