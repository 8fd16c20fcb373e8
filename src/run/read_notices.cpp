/*
 * Tells the user what reading the input met, as message lines during the run and as totals for its
 * end. Show adds a record's counts to the totals before it decides which notices still get a line,
 * so GetNote also covers those not shown. The line budget and the flag for the closing remark last
 * as long as the object, so one log has to serve the whole run.
 */
#include "run/read_notices.h"

#include "adif/text.h"
#include "run/run_ui.h"

namespace corvane {

std::u16string CReadNoticeLog::Describe(const SReadNotice& notice, int64_t nRecord) {
    const std::u16string strStart = u"record " + CountToText(nRecord) + u": " + notice.m_strName;
    const std::u16string strDeclares = u" declares " + CountToText(notice.m_nDeclared) +
                                       (notice.m_nDeclared == 1 ? u" character" : u" characters");
    switch (notice.m_eKind) {
        case EReadNotice::kOverrun:
            return strStart + strDeclares +
                   (notice.m_bTagFollows ? u"; read up to the next tag"
                                         : u"; read up to the end of the file");
        case EReadNotice::kRepeated:
            return strStart + u" appears again in the record; the last one is kept";
        case EReadNotice::kTooLong:
            break;
    }
    const std::u16string strLimit = CountToText(CADIFReader::kMaxValueBytes);
    // The length up to the next tag is named only when it is known, that is, above 0.
    if (notice.m_nToNextTag > 0) {
        return strStart + strDeclares + u", and up to the next tag holds " +
               CountToText(notice.m_nToNextTag) + u", more than the " + strLimit +
               u" a value may hold; reading stopped there";
    }
    return strStart + strDeclares + u", more than the " + strLimit +
           u" a value may hold; reading stopped there";
}

void CReadNoticeLog::Show(const SReadNotices& notices, int64_t nRecord, IRunUi& ui) {
    int64_t nAll = 0;
    for (size_t i = 0; i < m_anCount.size(); ++i) {
        m_anCount[i] += notices.m_anCount[i];
        nAll += notices.m_anCount[i];
    }
    // The counts can exceed the notices listed: with 5 counted and 3 listed, two are left out even
    // while lines remain.
    bool bLeftOut = nAll > static_cast<int64_t>(notices.m_vecNotices.size());
    for (const SReadNotice& notice : notices.m_vecNotices) {
        // A value too long is shown even after the limit and uses up none of the kMaxLines.
        if (notice.m_eKind == EReadNotice::kTooLong || m_nLines < kMaxLines) {
            m_nLines += notice.m_eKind == EReadNotice::kTooLong ? 0 : 1;
            ui.SetMessageLine(Describe(notice, nRecord));
        } else {
            bLeftOut = true;
        }
    }
    if (bLeftOut && !m_bSaidLeftOut) {
        m_bSaidLeftOut = true;
        ui.SetMessageLine(u"More of these notes on the input are only counted in the final line.");
    }
}

std::u16string CReadNoticeLog::GetNote() const {
    std::u16string strNote;
    // Values too long are not part of this note; Show gives those listed a line of their own.
    const int64_t nOverruns = m_anCount[static_cast<size_t>(EReadNotice::kOverrun)];
    const int64_t nRepeated = m_anCount[static_cast<size_t>(EReadNotice::kRepeated)];
    if (nOverruns > 0) {
        strNote += CountToText(nOverruns) +
                   (nOverruns == 1 ? u" declared length ran" : u" declared lengths ran") +
                   u" past a record's end or the file's: read up to the next tag.";
    }
    if (nRepeated > 0) {
        strNote += (strNote.empty() ? u"" : u" ") + CountToText(nRepeated) +
                   (nRepeated == 1 ? u" field repeated" : u" fields repeated") +
                   u" a name in its record: the last one kept.";
    }
    return strNote;
}

}  // namespace corvane
