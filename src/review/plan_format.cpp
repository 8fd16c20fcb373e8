/*
 * Gives the words under which policies, line separators and change kinds stand in the plan's CSV.
 */
#include "review/plan_format.h"

namespace corvane::plan_csv {

const char* GetPolicyName(EPolicy ePolicy) {
    switch (ePolicy) {
        case EPolicy::kYes:
            return "Yes";
        case EPolicy::kAsk:
            return "Ask";
        case EPolicy::kNo:
            break;
    }
    return "No";
}

const char* GetSeparatorName(const std::u16string& strSeparator) {
    if (strSeparator == u"\r")
        return "CR";
    if (strSeparator == u"\n")
        return "LF";
    // Covers every separator but a lone CR or a lone LF.
    return "CRLF";
}

const char* GetKindName(EChangeKind eKind) {
    return GetChangeKindName(eKind);
}

}  // namespace corvane::plan_csv
