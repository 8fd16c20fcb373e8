#pragma once

#include "run/run_ui.h"

namespace corvane {

// The run UI of a review's Write: every call passed on to the window's, remembering whether
// the "File Exists" question was answered Cancel, so the window can go back to the review
// instead of ending the write as failed.
class CWriteRunUi : public IRunUi {
public:
    explicit CWriteRunUi(IRunUi& ui) : m_ui(ui) {}

    bool IsOverwriteRefused() const { return m_bOverwriteRefused; }

    void SetStatusLine(const std::u16string& strText) override;
    bool AskOverwrite(const std::u16string& strMessage) override;
    void SetMessageLine(const std::u16string& strText) override;
    bool AskCredentials() override;
    bool AskFallbackCredentials(const std::u16string& strSiteLabel) override;
    int ShowReplacement(const std::u16string& strSummary, const std::u16string& strField,
                        const std::u16string& strLogged,
                        const std::u16string& strSiteValue) override;
    int ConfirmAbort() override;
    void SetProgress(int64_t nDone, int64_t nTotal) override;
    void SetLookupsDone(int64_t nLookups) override;
    bool IsStopRequested() override;

private:
    IRunUi& m_ui;
    bool m_bOverwriteRefused = false;
};

}  // namespace corvane
