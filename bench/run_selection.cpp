// run_selection: a whole run over a generated 1,000,000-record log whose selection takes no
// record, against a plain copy of the same file in 1 MiB blocks. Nothing is looked up, so the
// run sends nothing and needs no callbook; it is the pass-through with the selection decided for
// every record. Shown beside it, not judged: the same run with the estimate it shows first, as
// corvane-cli makes it.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench_util.h"
#include "callbook/profile_store.h"
#include "log_generator.h"
#include "run/autofill.h"

namespace corvane {
namespace {

constexpr double kMaxRatio = 10.0;

// A front end that answers nothing and shows nothing; it overwrites the output.
class CQuietUi : public IRunUi {
public:
    void SetStatusLine(const std::u16string&) override {}
    bool AskOverwrite(const std::u16string&) override { return true; }
    void SetMessageLine(const std::u16string& strText) override { m_strLast = strText; }
    bool AskCredentials() override { return false; }
    bool AskFallbackCredentials(const std::u16string&) override { return false; }
    int ShowReplacement(const std::u16string&, const std::u16string&, const std::u16string&,
                        const std::u16string&) override {
        return kLeaveAsIs;
    }
    int ConfirmAbort() override { return kContinue; }

    std::u16string m_strLast;
};

int Main(int argc, char** argv) {
    int64_t nRecords = 1000000;
    int nReps = 5;
    std::string u8Dir = "/tmp";
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string u8Name = argv[i];
        if (u8Name == "--records")
            nRecords = std::atoll(argv[i + 1]);
        else if (u8Name == "--reps")
            nReps = std::atoi(argv[i + 1]);
        else if (u8Name == "--dir")
            u8Dir = argv[i + 1];
        else
            nReps = 0;
    }
    if (nReps < 1 || argc % 2 == 0) {
        std::fprintf(stderr,
                     "usage: corvane-bench-selection [--records N] [--reps R] [--dir FOLDER]\n");
        return 2;
    }
    const std::string u8Log = u8Dir + "/selection-log.adi";
    const std::string u8Out = u8Dir + "/selection-out.adi";
    SLogShape shape;
    shape.m_nRecords = nRecords;
    shape.m_nDistinctCalls = nRecords * 6 / 10;
    if (WriteGeneratedLog(u8Log, shape) != 0) {
        std::fprintf(stderr, "run_selection: cannot write the log in %s\n", u8Dir.c_str());
        return 1;
    }

    CMemoryProfileStore profile;  // the default settings
    CRunOptions options;
    options.m_u8CachePath = u8Dir + "/selection-answers.sqlite";
    std::u16string strError;
    options.m_selection.SetSince(u"2100-01-01", strError);  // no QSO of the log is that late
    CRunOptions withEstimate = options;
    withEstimate.m_bShowEstimate = true;
    CQuietUi ui;

    // The three passes alternate, so they share the machine's conditions.
    std::vector<double> vecCopy, vecRun, vecEstimated;
    bool bNoneSelected = true;
    for (int i = 0; i < nReps; ++i) {
        double dStart = NowSeconds();
        if (CopyBlocks(u8Log, u8Out) != 0)
            return 1;
        vecCopy.push_back(NowSeconds() - dStart);
        for (const CRunOptions* pOptions : {&options, &withEstimate}) {
            dStart = NowSeconds();
            const ERunOutcome eOutcome = RunAutofill(*pOptions, u8Log, u8Out, ui, profile);
            (pOptions == &options ? vecRun : vecEstimated).push_back(NowSeconds() - dStart);
            bNoneSelected = bNoneSelected && eOutcome == ERunOutcome::kCompleted &&
                            ui.m_strLast.starts_with(u"0 of ");
        }
    }
    const double dCopy = Median(vecCopy);
    const double dRun = Median(vecRun);
    const double dRatio = dCopy > 0 ? dRun / dCopy : 0;
    std::printf(
        "%lld records, none selected: run %.3f s, copy %.3f s, ratio %.1f (target at most "
        "%.0f) %s\n",
        static_cast<long long>(nRecords), dRun, dCopy, dRatio, kMaxRatio,
        dRatio <= kMaxRatio && bNoneSelected ? "PASS" : "FAIL");
    std::printf("  with the estimate shown first: %.3f s%s\n", Median(vecEstimated),
                bNoneSelected ? "" : "  FAIL: a record was selected or the run did not complete");
    for (const std::string& u8Path :
         {u8Log, u8Out, options.m_u8CachePath, options.m_u8CachePath + "-wal",
          options.m_u8CachePath + "-shm"})
        std::remove(u8Path.c_str());
    return dRatio <= kMaxRatio && bNoneSelected ? 0 : 1;
}

}  // namespace
}  // namespace corvane

int main(int argc, char** argv) {
    return corvane::Main(argc, argv);
}
