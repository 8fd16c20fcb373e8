#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "callbook/credentials.h"

class QWidget;

namespace corvane {

class CDialogFieldReplace;
class CDXCCTable;
class IProfileStore;

// The run's questions as the main window's dialogs, each shown modally over the window on the
// UI thread. Once the window is closing, every further question of the run gets the answer that
// ends the run soonest, without a dialog.
class CRunQuestions {
public:
    CRunQuestions(QWidget& window, IProfileStore& profile, const CDXCCTable& dxccTable);
    ~CRunQuestions();

    // Before a run: questions are shown again, and the replacement dialog starts afresh.
    void BeginRun();
    // Until the next run: no more dialogs.
    void DeclineAll() { m_bDeclineAll = true; }

    // "File Exists": true for Overwrite.
    bool AskOverwrite(const std::u16string& strMessage);
    // Whether a user ID or a password is stored for the service in that role.
    bool HasStoredCredentials(ECallbookRole eRole) const;
    // The credentials dialog of the main service, or of the fallback site, with why the last
    // login failed (empty: nothing to say): true when saved.
    bool AskCredentials(const std::u16string& strReason);
    bool AskFallbackCredentials(const std::u16string& strSiteLabel,
                                const std::u16string& strReason);
    // "Field Replacement" about record nRecord of nTotal (0: not counted): kReplace, kLeaveAsIs
    // or kAbort; bDoSame whether "Do the same for the rest of this run" was ticked. One dialog
    // serves a run, so a question asked again after Abort, Continue shows what the user ticked,
    // and each question stands where the last one did.
    int AskReplacement(const std::u16string& strSummary, const std::u16string& strField,
                       const std::u16string& strLogged, const std::u16string& strSiteValue,
                       int64_t nRecord, int64_t nTotal, bool& bDoSame);
    // "Confirm Abort": kAbort or kContinue.
    int ConfirmAbort();

private:
    QWidget& m_window;
    IProfileStore& m_profile;
    const CDXCCTable& m_dxccTable;
    bool m_bDeclineAll = false;
    std::unique_ptr<CDialogFieldReplace> m_pReplaceDialog;
};

}  // namespace corvane
