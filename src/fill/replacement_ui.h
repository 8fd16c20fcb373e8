#pragma once

#include <string>

namespace corvane {

// The "Field Replacement" and "Confirm Abort" questions as the logic sees them.
class IReplacementUi {
public:
    enum EReplaceAnswer { kReplace = 1, kLeaveAsIs = 2, kAbort = 3 };
    enum EAbortAnswer { kConfirmAbort = 1, kContinue = 2 };

    virtual ~IReplacementUi() = default;
    // Field is the ADIF field name; logged and site values are trimmed. Esc and the close box
    // answer kLeaveAsIs.
    virtual int ShowReplacement(const std::u16string& strSummary, const std::u16string& strField,
                                const std::u16string& strLogged,
                                const std::u16string& strSiteValue) = 0;
    // Esc and the close box answer kContinue.
    virtual int ConfirmAbort() = 0;
};

// The run-abort: raised when the user confirms Abort, caught only around the run.
struct CRunAbort {
    int m_nCode = -3;
};

}  // namespace corvane
