#pragma once

#include <cstdint>
#include <string>

#include "callbook/session_ui.h"
#include "fill/replacement_ui.h"

namespace corvane {

// Everything a run needs of the user: the status line, the "File Exists" question, the login's
// message line and credentials question, the replacement and abort questions, progress and a
// stop request. The window, corvane-cli and the tests each implement it.
class IRunUi : public ISessionUi, public IReplacementUi {
public:
    // Replaces the status line's text (shown at once).
    virtual void SetStatusLine(const std::u16string& strText) = 0;
    // The "File Exists" question with its message; true for Overwrite, false for Cancel, Esc or
    // the close box.
    virtual bool AskOverwrite(const std::u16string& strMessage) = 0;
    // Records done of the total (total 0 when unknown); called after each record.
    virtual void SetProgress(int64_t nDone, int64_t nTotal) {
        (void)nDone;
        (void)nTotal;
    }
    // The records the run will go through, once counted and before the first one (0: not
    // counted); a question about the first record can then say "Record 1 of N".
    virtual void SetRecordTotal(int64_t nTotal) { (void)nTotal; }
    // Lookups answered so far in the run (kept answers given again not counted); called just
    // before SetProgress.
    virtual void SetLookupsDone(int64_t nLookups) { (void)nLookups; }
    // Polled between records: true ends the run after the current record as aborted.
    virtual bool IsStopRequested() { return false; }
};

}  // namespace corvane
