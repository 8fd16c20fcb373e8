#pragma once

#include <string>

#include "callbook/profile_store.h"
#include "review/change_plan.h"
#include "run/autofill.h"

namespace corvane {

// A review: the run of RunAutofill with these options (lookups, policies and all), except
// that every Ask is answered Replace without a question and nothing is written; every change
// goes into the plan, whose run facts (input hash, code page, policies) and source label are
// set here. The outcome as RunAutofill gives it.
ERunOutcome ReviewLog(CRunOptions options, const std::string& u8InputPath, IRunUi& ui,
                      IProfileStore& profile, CChangePlan& plan);

// RunAutofill with every change recorded in the report plan (made with bReview false).
ERunOutcome RunAutofillWithReport(CRunOptions options, const std::string& u8InputPath,
                                  const std::string& u8OutputPath, IRunUi& ui,
                                  IProfileStore& profile, CChangePlan& report);

}  // namespace corvane
