// review_table: a review of a 100,000-record log and its table. Two figures:
//   1. With the answers at hand (what saved answers give; no lookup is sent): the log is read,
//      every record filled under every policy Ask into a change plan, and the review window
//      built and shown with its table. Judged: under 5 s from the start to the table shown.
//      Then two sorts by a column header, judged: under 2 s for both.
//   2. The review run as the program makes it, through the lookup pipeline, against the fake
//      callbook of the tests on 127.0.0.1 answering at once: first with no saved answers
//      (shown, not judged), then again with the answers that run saved, up to its table shown.
//      Judged: under 2.5 s, in this process and in a process of its own (this program again
//      with --saved-review), whose peak resident set is the review's alone.
// Peak resident set: of this process after each part, judged under 200 MB; of the process of
// its own that reviews with saved answers, judged under 150 MB.
// --show SECONDS only shows the table of the first part that long (for the README's picture).
#include <sys/resource.h>

#include <QApplication>
#include <QTableView>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "adif/adif_file.h"
#include "adif/dxcc_table.h"
#include "adif/text.h"
#include "bench_util.h"
#include "callbook/credentials.h"
#include "callbook/settings.h"
#include "fill/fill_record.h"
#include "log_generator.h"
#include "review/apply_plan.h"
#include "review/plan_csv.h"
#include "review/plan_reader.h"
#include "review/review_run.h"
#include "run/run_files.h"
#include "support/fake_callbook.h"
#include "ui/review_dlg.h"

namespace corvane {
namespace {

constexpr double kMaxSeconds = 5.0;
constexpr double kMaxRssMb = 200.0;
// The review with saved answers, from its start to the table shown, and the peak after it.
constexpr double kMaxWarmSeconds = 2.5;
constexpr double kMaxWarmRssMb = 150.0;
constexpr double kMaxSortSeconds = 2.0;

// Asks nothing: a review never asks.
class CSilentUi : public IRunUi {
public:
    void SetStatusLine(const std::u16string&) override {}
    bool AskOverwrite(const std::u16string&) override { return false; }
    void SetMessageLine(const std::u16string& strText) override {
        if (!strText.empty())
            std::fprintf(stderr, "message: %s\n", ToUtf8(strText).c_str());
    }
    bool AskCredentials() override { return false; }
    bool AskFallbackCredentials(const std::u16string&) override { return false; }
    int ShowReplacement(const std::u16string&, const std::u16string&, const std::u16string&,
                        const std::u16string&) override {
        return kReplace;
    }
    int ConfirmAbort() override { return kContinue; }
};

// Reads the log and fills each record from its station, as a review with saved answers does.
void ReviewWithAnswersAtHand(const std::string& u8Log, CChangePlan& plan) {
    CFillOptions options;
    options.SetEveryPolicy(EPolicy::kAsk);
    plan.GetRun().m_fill = options;
    CADIFile input;
    if (!input.Open(u8Log, CADIFile::EMode::kRead))
        return;
    std::u16string strHeader;
    input.ReadHeader(strHeader);
    CSilentUi ui;
    CADIFRecord record;
    bool bEnd = false;
    for (int64_t nRecord = 1; !bEnd; ++nRecord) {
        record.Clear();
        bEnd = ReadRecord(input, record) != 0;
        const CADIFField* pCall = record.FindField(u"call");
        if (pCall == nullptr)
            continue;
        // The answer as a saved one would come back: built anew for each record.
        CLookupData data;
        for (const auto& [u8Name, u8Value] : MakeStation(ToUtf8(pCall->m_strValue)))
            data.SetField(FromUtf8(u8Name), u"", FromUtf8(u8Value));
        plan.BeginRecord(nRecord, record);
        FillRecord(data, record, options, ui, &plan);
    }
}

double PeakRssMb() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// The fake callbook answering at once with each call's station, and a profile with its
// addresses and an account: 0, or -1 when it cannot start.
int StartFakeCallbook(CFakeCallbook& fake, CMemoryProfileStore& profile) {
    // The run asks at most 4 at once; a larger pool's threads would add their memory to the
    // peak measured, which is this process's.
    fake.SetPoolThreads(8);
    if (fake.Start() != 0)
        return -1;
    fake.SetPlainAnswers(true);
    fake.AddAccount("N0USER", "secret");
    fake.SetStationFactory([](const std::string& u8Call, CStation& station) {
        station = MakeStation(u8Call);
        return true;
    });
    fake.WriteServiceAddresses(profile);
    StoreCredentials(profile, {kSiteLabelQRZ, u"N0USER", u"secret"});
    return 0;
}

// The review run's options: every policy Ask, the saved answers in the benchmark's folder.
CRunOptions MakeRunOptions(const std::string& u8Dir) {
    CRunOptions options;
    options.m_fill.SetEveryPolicy(EPolicy::kAsk);
    options.m_u8CachePath = u8Dir + "/review-answers.sqlite";
    return options;
}

// The review of the log with the answers of an earlier run saved, up to its table shown. The
// seconds from its start to the table shown; the plan keeps its changes.
double ReviewWithSavedAnswers(const std::string& u8Dir, const std::string& u8Log,
                              IProfileStore& profile, const CDXCCTable& dxccTable,
                              CChangePlan& plan, ERunOutcome& eOutcome) {
    CSilentUi ui;
    const double dStart = NowSeconds();
    eOutcome = ReviewLog(MakeRunOptions(u8Dir), u8Log, ui, profile, plan);
    CReviewDlg dialog(plan, dxccTable, false);
    dialog.show();
    QApplication::processEvents();
    dialog.GetTable()->viewport()->repaint();
    const double dShown = NowSeconds() - dStart;
    dialog.close();
    return dShown;
}

// --saved-review: only the review with saved answers (the folder's log and answers, which the
// whole benchmark wrote), in a process of its own, against the callbook at the address the
// whole benchmark hosts (--service); prints its seconds and changes.
int SavedReviewMain(int argc, char** argv, const std::string& u8Dir, const std::string& u8Service) {
    QApplication app(argc, argv);
    CMemoryProfileStore profile;
    for (const char16_t* pszService : {u"QRZ", u"HamQTH"})
        profile.WriteProfileString(settings::kSectionServices, pszService, FromUtf8(u8Service));
    StoreCredentials(profile, {kSiteLabelQRZ, u"N0USER", u"secret"});
    const CDXCCTable dxccTable;
    CChangePlan plan;
    ERunOutcome eOutcome = ERunOutcome::kCompleted;
    const double dShown = ReviewWithSavedAnswers(u8Dir, u8Dir + "/review-bench.adi", profile,
                                                 dxccTable, plan, eOutcome);
    std::printf("seconds %.3f changes %zu outcome %d\n", dShown, plan.GetChanges().size(),
                static_cast<int>(eOutcome));
    return 0;
}

// A figure of the child's output line ("seconds 1.234 ..."); -1 when absent.
double ParseFigure(const std::string& u8Output, const std::string& u8Name) {
    const size_t nAt = u8Output.find(u8Name + " ");
    return nAt == std::string::npos ? -1 : std::atof(u8Output.c_str() + nAt + u8Name.size() + 1);
}

int Main(int argc, char** argv) {
    std::string u8Dir = "/tmp";
    int64_t nRecords = 100000;
    int nShowSeconds = 0;
    bool bSavedReview = false;
    std::string u8Service;
    for (int i = 1; i < argc; ++i) {
        const std::string u8Arg = argv[i];
        if (u8Arg == "--saved-review") {
            bSavedReview = true;
            continue;
        }
        if (i + 1 >= argc)
            break;
        if (u8Arg == "--dir")
            u8Dir = argv[i + 1];
        else if (u8Arg == "--records")
            nRecords = std::atoll(argv[i + 1]);
        else if (u8Arg == "--show")
            nShowSeconds = std::atoi(argv[i + 1]);
        else if (u8Arg == "--service")
            u8Service = argv[i + 1];
        ++i;
    }
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    if (bSavedReview)
        return SavedReviewMain(argc, argv, u8Dir, u8Service);
    QApplication app(argc, argv);
    const std::string u8Log = u8Dir + "/review-bench.adi";
    SLogShape shape;
    shape.m_nRecords = nRecords;
    shape.m_nDistinctCalls = nRecords * 6 / 10;
    if (WriteGeneratedLog(u8Log, shape) != 0) {
        std::fprintf(stderr, "cannot write %s\n", u8Log.c_str());
        return 2;
    }

    // 1. Answers at hand: reading, filling, the plan and the table shown.
    const double dStart = NowSeconds();
    auto pPlan = std::make_unique<CChangePlan>();
    CChangePlan& plan = *pPlan;
    ReviewWithAnswersAtHand(u8Log, plan);
    const double dFilled = NowSeconds();
    const CDXCCTable dxccTable;
    auto pDialog = std::make_unique<CReviewDlg>(plan, dxccTable, false);
    CReviewDlg& dialog = *pDialog;
    dialog.show();
    QApplication::processEvents();
    dialog.GetTable()->viewport()->repaint();
    const double dShown = NowSeconds();
    std::printf("records %lld, proposed changes %zu\n", static_cast<long long>(nRecords),
                plan.GetChanges().size());
    std::printf(
        "answers at hand: plan %.2f s, table shown %.2f s after, total %.2f s "
        "(target < %.1f s) %s\n",
        dFilled - dStart, dShown - dFilled, dShown - dStart, kMaxSeconds,
        dShown - dStart < kMaxSeconds ? "PASS" : "FAIL");
    if (nShowSeconds > 0) {
        // For a screenshot: a few decisions made, the window at the screen's top left.
        dialog.GetModel().DecideRows({1, 2, 5}, EDecision::kAccept);
        dialog.GetModel().DecideRows({3, 8}, EDecision::kReject);
        dialog.setGeometry(0, 0, 1200, 640);
        QTimer::singleShot(nShowSeconds * 1000, &app, &QApplication::quit);
        return QApplication::exec();
    }
    // A header click sorts every row; two columns, text and values, one way and the other.
    const double dSortStart = NowSeconds();
    dialog.GetTable()->sortByColumn(CChangeTableModel::kCall, Qt::AscendingOrder);
    dialog.GetTable()->sortByColumn(CChangeTableModel::kSite, Qt::DescendingOrder);
    QApplication::processEvents();
    dialog.GetTable()->viewport()->repaint();
    const double dSorted = NowSeconds() - dSortStart;
    std::printf("two sorts of the %d rows (call, the site's value): %.3f s (target < %.1f s) %s\n",
                dialog.GetModel().rowCount(), dSorted, kMaxSortSeconds,
                dSorted < kMaxSortSeconds ? "PASS" : "FAIL");
    const double dFilterStart = NowSeconds();
    dialog.GetModel().SetFilter(EFieldGroup::kGrid, false, QStringLiteral("1"));
    dialog.GetModel().DecideGroup(EFieldGroup::kGrid, EDecision::kAccept);
    QApplication::processEvents();
    std::printf("a filter and a group decision: %.3f s\n", NowSeconds() - dFilterStart);
    dialog.hide();  // closing would ask about the decisions made
    const double dRssTable = PeakRssMb();
    std::printf("peak RSS with the plan and the table: %.1f MB (target < %.0f MB) %s\n", dRssTable,
                kMaxRssMb, dRssTable < kMaxRssMb ? "PASS" : "FAIL");

    pDialog.reset();
    pPlan.reset();

    // 2. Through the lookup pipeline against the fake callbook answering at once.
    CFakeCallbook fake;
    CMemoryProfileStore profile;
    if (StartFakeCallbook(fake, profile) != 0)
        return 2;
    CRunOptions options = MakeRunOptions(u8Dir);
    // The saved answers, empty at first.
    for (const char* pszSuffix : {"", "-wal", "-shm"})
        std::filesystem::remove(options.m_u8CachePath + pszSuffix);
    CSilentUi ui;
    {
        CChangePlan coldPlan;
        const double dColdStart = NowSeconds();
        const ERunOutcome eOutcome = ReviewLog(options, u8Log, ui, profile, coldPlan);
        std::printf(
            "review run through the lookups, no saved answers (fake callbook, %zu requests): "
            "%.2f s, %zu changes, outcome %d (shown, not judged)\n",
            fake.GetRequestCount(), NowSeconds() - dColdStart, coldPlan.GetChanges().size(),
            static_cast<int>(eOutcome));
    }
    // The same review again, its answers saved: from the start to the table shown. The fake
    // callbook's list of the cold run's requests (tens of megabytes, the test server's and not
    // the review's) is let go first; the saved run sends none.
    fake.ClearRequests();
    const size_t nRequestsBefore = fake.GetRequestCount();
    CChangePlan runPlan;
    ERunOutcome eOutcome = ERunOutcome::kCompleted;
    const double dWarmShown =
        ReviewWithSavedAnswers(u8Dir, u8Log, profile, dxccTable, runPlan, eOutcome);
    std::printf(
        "review with saved answers (%zu requests), start to table shown: %.2f s, "
        "%zu changes, outcome %d (target < %.1f s) %s\n",
        fake.GetRequestCount() - nRequestsBefore, dWarmShown, runPlan.GetChanges().size(),
        static_cast<int>(eOutcome), kMaxWarmSeconds,
        dWarmShown < kMaxWarmSeconds ? "PASS" : "FAIL");

    const double dRss = PeakRssMb();
    std::printf("peak RSS of this process after every part so far: %.1f MB (target < %.0f MB) %s\n",
                dRss, kMaxRssMb, dRss < kMaxRssMb ? "PASS" : "FAIL");

    // The same review in a process of its own: its peak is the review's, not the high-water
    // mark of the parts before it and of the callbook this process hosts for the first run.
    SChildResult child;
    const size_t nRequestsBeforeChild = fake.GetRequestCount();
    const bool bChildRan = RunChild({GetProgramFolder() + "/corvane-bench-review", "--saved-review",
                                     "--dir", u8Dir, "--service", fake.GetBaseAddress()},
                                    {"QT_QPA_PLATFORM=offscreen"}, child, true) == 0 &&
                           child.m_nExitStatus == 0;
    const size_t nChildRequests = fake.GetRequestCount() - nRequestsBeforeChild;
    const double dChildShown = bChildRan ? ParseFigure(child.m_u8Stdout, "seconds") : -1;
    const double dChildRss = static_cast<double>(child.m_nPeakRssKb) / 1024.0;
    const bool bChildPasses = bChildRan && dChildShown >= 0 && dChildShown < kMaxWarmSeconds &&
                              dChildRss < kMaxWarmRssMb && nChildRequests == 0;
    std::printf(
        "review with saved answers in a process of its own: start to table shown %.2f s "
        "(target < %.1f s), %.0f changes, %zu requests, process %.2f s, peak RSS %.1f MB "
        "(target < %.0f MB) %s\n",
        dChildShown, kMaxWarmSeconds, ParseFigure(child.m_u8Stdout, "changes"), nChildRequests,
        child.m_dSeconds, dChildRss, kMaxWarmRssMb, bChildPasses ? "PASS" : "FAIL");

    // The plan as corvane-cli --review writes it (every change accepted), read back from its
    // file and written as --apply does.
    const double dCsvStart = NowSeconds();
    for (SProposedChange& change : runPlan.GetChanges())
        change.m_eDecision = EDecision::kAccept;
    const PlanKey key = {7};
    const std::string u8PlanPath = u8Dir + "/review-bench.csv";
    const int nWritten = WritePlanCsv(runPlan, key, u8PlanPath);
    runPlan = CChangePlan();
    CChangePlan readPlan;
    std::string u8Error = nWritten == 0 ? "" : "cannot be written";
    const int nParsed = nWritten == 0 ? ReadPlanFile(u8PlanPath, key, readPlan, u8Error) : -1;
    const double dParsed = NowSeconds();
    const int nApplied =
        nParsed == 0 ? ApplyPlan(readPlan, u8Log, u8Dir + "/review-bench.out", ui) : -1;
    std::error_code ec;
    std::printf(
        "plan CSV %.1f MB written and read in %.2f s (%s), applied in %.2f s (%s) "
        "(shown, not judged)\n",
        static_cast<double>(std::filesystem::file_size(u8PlanPath, ec)) / 1e6, dParsed - dCsvStart,
        nParsed == 0 ? "ok" : u8Error.c_str(), NowSeconds() - dParsed,
        nApplied == 0 ? "ok" : "failed");
    std::filesystem::remove(u8Dir + "/review-bench.out");
    std::filesystem::remove(u8PlanPath);

    std::printf(
        "peak RSS after the CSV and the apply: %.1f MB (the plan read from its file a row at a "
        "time; shown, not judged)\n",
        PeakRssMb());
    std::filesystem::remove(u8Log);
    for (const char* pszSuffix : {"", "-wal", "-shm"})
        std::filesystem::remove(options.m_u8CachePath + pszSuffix);
    return dShown - dStart < kMaxSeconds && dSorted < kMaxSortSeconds &&
                   dWarmShown < kMaxWarmSeconds && dRssTable < kMaxRssMb && dRss < kMaxRssMb &&
                   bChildPasses
               ? 0
               : 1;
}

}  // namespace
}  // namespace corvane

int main(int argc, char** argv) {
    return corvane::Main(argc, argv);
}
