#include "review/review_run.h"

#include "adif/file_encoding.h"
#include "callbook/credentials.h"
#include "review/file_hash.h"

namespace corvane {

namespace {

// The plan's run facts and the label of the service the values come from.
void DescribeRun(const CRunOptions& options, const std::string& u8InputPath, IProfileStore& profile,
                 CChangePlan& plan) {
    SPlanRun& run = plan.GetRun();
    if (HashFile(u8InputPath, run.m_u8InputSha256) != 0)
        run.m_u8InputSha256.clear();  // the run itself says why the input cannot be read
    // The encoding as chosen: apply decides auto again from the same input, as the run did.
    switch (options.m_eEncoding) {
        case EEncodingChoice::kAuto:
            run.m_u8CodePage = kAutoEncodingName;
            break;
        case EEncodingChoice::kUtf8:
            run.m_u8CodePage = kUtf8EncodingName;
            break;
        case EEncodingChoice::kCodePage:
            run.m_u8CodePage = options.m_pCodePage->GetName();
            break;
    }
    run.m_fill = options.m_fill;
    // The filler takes this from the settings too; the plan says with it whether it has reasons.
    run.m_fill.m_bCheckValues = GetGuardSettings(options, profile).m_bCheckValues;
    plan.SetSource(LoadCredentials(profile).m_strSite);
}

}  // namespace

ERunOutcome ReviewLog(CRunOptions options, const std::string& u8InputPath, IRunUi& ui,
                      IProfileStore& profile, CChangePlan& plan) {
    DescribeRun(options, u8InputPath, profile, plan);
    options.m_bReview = true;
    options.m_pChanges = &plan;
    return RunAutofill(options, u8InputPath, std::string(), ui, profile);
}

ERunOutcome RunAutofillWithReport(CRunOptions options, const std::string& u8InputPath,
                                  const std::string& u8OutputPath, IRunUi& ui,
                                  IProfileStore& profile, CChangePlan& report) {
    DescribeRun(options, u8InputPath, profile, report);
    options.m_pChanges = &report;
    return RunAutofill(options, u8InputPath, u8OutputPath, ui, profile);
}

}  // namespace corvane
