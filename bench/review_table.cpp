// review_table: a review of a 100,000-record log and its table. Two figures:
//   1. With the answers at hand (what saved answers give; no lookup is sent): the log is read,
//      every record filled under every policy Ask into a change plan, and the review window
//      built and shown with its table. Judged: under 5 s from the start to the table shown.
//      Then two sorts by a column header, judged: under 2 s for both.
//   2. The review run as the program makes it, through the lookup pipeline, against the fake
//      callbook of the tests on 127.0.0.1 answering at once: first with no saved answers
//      (shown, not judged), then again with the answers that run saved, up to its table shown.
//      Judged: under 5 s.
// Peak resident set of the process after each, judged: under 200 MB.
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

int Main(int argc, char** argv) {
    std::string u8Dir = "/tmp";
    int64_t nRecords = 100000;
    int nShowSeconds = 0;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string u8Arg = argv[i];
        if (u8Arg == "--dir")
            u8Dir = argv[i + 1];
        else if (u8Arg == "--records")
            nRecords = std::atoll(argv[i + 1]);
        else if (u8Arg == "--show")
            nShowSeconds = std::atoi(argv[i + 1]);
    }
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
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
    // The run asks at most 4 at once; a larger pool's threads would add their memory to the
    // peak measured, which is this process's.
    fake.SetPoolThreads(8);
    if (fake.Start() != 0)
        return 2;
    fake.SetPlainAnswers(true);
    fake.AddAccount("N0USER", "secret");
    fake.SetStationFactory([](const std::string& u8Call, CStation& station) {
        station = MakeStation(u8Call);
        return true;
    });
    CMemoryProfileStore profile;
    fake.WriteServiceAddresses(profile);
    StoreCredentials(profile, {kSiteLabelQRZ, u"N0USER", u"secret"});
    CRunOptions options;
    options.m_fill.SetEveryPolicy(EPolicy::kAsk);
    // The saved answers in the benchmark's folder, empty at first.
    options.m_u8CachePath = u8Dir + "/review-answers.sqlite";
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
    const double dRunStart = NowSeconds();
    const ERunOutcome eOutcome = ReviewLog(options, u8Log, ui, profile, runPlan);
    double dWarmShown = 0;
    {
        CReviewDlg warmDialog(runPlan, dxccTable, false);
        warmDialog.show();
        QApplication::processEvents();
        warmDialog.GetTable()->viewport()->repaint();
        dWarmShown = NowSeconds() - dRunStart;
        warmDialog.close();
    }
    std::printf(
        "review with saved answers (%zu requests), start to table shown: %.2f s, "
        "%zu changes, outcome %d (target < %.1f s) %s\n",
        fake.GetRequestCount() - nRequestsBefore, dWarmShown, runPlan.GetChanges().size(),
        static_cast<int>(eOutcome), kMaxWarmSeconds,
        dWarmShown < kMaxWarmSeconds ? "PASS" : "FAIL");

    const double dRss = PeakRssMb();
    std::printf("peak RSS after the review run too: %.1f MB (target < %.0f MB) %s\n", dRss,
                kMaxWarmRssMb, dRss < kMaxWarmRssMb ? "PASS" : "FAIL");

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
                   dWarmShown < kMaxWarmSeconds && dRssTable < kMaxRssMb && dRss < kMaxWarmRssMb
               ? 0
               : 1;
}

}  // namespace
}  // namespace corvane

int main(int argc, char** argv) {
    return corvane::Main(argc, argv);
}
