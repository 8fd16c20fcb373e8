#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <string>

#include "adif/dxcc_table.h"
#include "callbook/profile_store.h"
#include "run/run_ui.h"

namespace corvane {

// The run's questions and status on a terminal. Status texts go to standard output (the
// per-record summaries only when it is a terminal); questions and messages go to standard
// error and read their answers from standard input. Without a terminal on standard input every
// question takes its safe answer: Cancel for "File Exists" and for the credentials.
// When standard error is a terminal, a progress line there (records done of the total, lookups,
// time spent and time left, then the summary of the record being done when standard output is a
// terminal too) is redrawn in place a few times a second, one row wide, and cleared before
// anything else is written.
// The replacement question takes r, l (or Enter) and a for this difference, and R or L for
// this one and every later difference in the same field of the run; ? lists the letters.
// Ctrl-C asks the run to stop while a CStopOnInterrupt watches.
class CTerminalUi : public IRunUi {
public:
    CTerminalUi(IProfileStore& profile, const CDXCCTable& dxccTable, bool bOverwrite);

    void SetStatusLine(const std::u16string& strText) override;
    bool AskOverwrite(const std::u16string& strMessage) override;
    void SetMessageLine(const std::u16string& strText) override;
    bool AskCredentials() override;
    bool AskFallbackCredentials(const std::u16string& strSiteLabel) override;
    int ShowReplacement(const std::u16string& strSummary, const std::u16string& strField,
                        const std::u16string& strLogged,
                        const std::u16string& strSiteValue) override;
    int ConfirmAbort() override;
    void SetLookupsDone(int64_t nLookups) override;
    void SetProgress(int64_t nDone, int64_t nTotal) override;
    bool IsStopRequested() override;

    // Whether a progress line is shown (standard error is a terminal).
    bool ShowsProgress() const { return m_bStderrTerminal; }

private:
    // Takes the progress line off the terminal before other output.
    void ClearProgress();
    // The progress line with the summary of the record being done, in place.
    void DrawProgress();

    std::string DescribeValue(const std::u16string& strField, const std::u16string& strValue) const;

    IProfileStore& m_profile;
    const CDXCCTable& m_dxccTable;
    bool m_bOverwrite;
    bool m_bStdoutTerminal;
    bool m_bStdinTerminal;
    bool m_bStderrTerminal;
    bool m_bProgressShown = false;
    std::string m_u8ProgressLine;     // the progress line last drawn
    std::string m_u8RecordSummary;    // on a terminal: the last record's summary, in that line
    std::u16string m_strMessageLine;  // the message line's text as last set
    // The answers given with R or L: each field's answer for the rest of the run.
    std::map<std::u16string, int> m_mapRemembered;
    int64_t m_nLookups = 0;
    std::chrono::steady_clock::time_point m_start;
    std::chrono::steady_clock::time_point m_lastProgress{};
};

}  // namespace corvane
