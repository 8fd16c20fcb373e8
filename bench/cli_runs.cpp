// cli_runs: corvane-cli as a user runs it, the whole process timed from start to exit, against
// coreutils cp of the same file in the same invocation (the runs compared alternate, so they
// share the machine's conditions). Figures:
//   - 1,000,000 records selecting none (windows-1252 with --codepage windows-1252, and a UTF-8
//     log under auto), the estimate line included: at most 5 x cp;
//   - peak resident set of an --offline run and of --estimate over 100,000 to 4,000,000
//     records with 60 % distinct calls: under 64 MiB, growing by less than 16 MiB from 1M to 4M;
//   - 100,000 records with a saved answer for every call, all policies No: at most 3 x the same
//     log's run selecting none;
//   - 1,000,000 records --offline with an empty store: at most 2 x the same log's run selecting
//     none;
//   - lookups at --concurrency 16 against the test callbook (in this process) and the demo
//     callbook (its own process), every answer after 20 ms: at least 90 % of 16 / 20 ms.
// Run it under taskset for the figures on fewer cores.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench_util.h"
#include "log_generator.h"
#include "support/fake_callbook.h"

namespace corvane {
namespace {

constexpr double kMaxNoneRatio = 5.0;      // none selected / cp
constexpr double kMaxSavedRatio = 3.0;     // every call saved / none selected
constexpr double kMaxOfflineRatio = 2.0;   // --offline, empty store / none selected
constexpr double kMaxRssMiB = 64.0;        // --offline and --estimate
constexpr double kMaxRssGrowthMiB = 16.0;  // from 1M to 4M records
constexpr double kMinLookupShare = 0.90;   // of concurrency / latency
constexpr int kConcurrency = 16;
constexpr int kLatencyMs = 20;

const char* Verdict(bool bOk) {
    return bOk ? "PASS" : "FAIL";
}

// A settings folder: the account and the callbook's address.
bool WriteSettings(const std::string& u8ConfigHome, const std::string& u8Account,
                   const std::string& u8Password, const std::string& u8Base) {
    std::error_code ec;
    std::filesystem::remove_all(u8ConfigHome, ec);
    std::filesystem::create_directories(u8ConfigHome + "/Pellan", ec);
    ::chmod(u8ConfigHome.c_str(), 0700);
    ::chmod((u8ConfigHome + "/Pellan").c_str(), 0700);
    const std::string u8Path = u8ConfigHome + "/Pellan/Corvane.conf";
    std::ofstream file(u8Path, std::ios::trunc);
    file << "[Corvane]\nCall=" << u8Account << "\nPassword=" << u8Password
         << "\nSite=QRZ.com\n\n[Services]\nQRZ=" << u8Base << "\nHamQTH=" << u8Base << "\n";
    file.close();
    ::chmod(u8Path.c_str(), 0600);
    return static_cast<bool>(file);
}

void RemoveFolder(const std::string& u8Path) {
    std::error_code ec;
    std::filesystem::remove_all(u8Path, ec);
}

// The folders and program one series of runs uses.
struct SCliSetup {
    std::string m_u8Cli;
    std::string m_u8ConfigHome;
    std::string m_u8CacheHome;
};

// Runs corvane-cli with these arguments; false (and says why) unless it exits with one of the
// statuses allowed.
bool RunCli(const SCliSetup& setup, const std::vector<std::string>& vecArgs, SChildResult& result,
            std::vector<int> vecAllowed = {0}) {
    std::vector<std::string> vecCommand = {setup.m_u8Cli};
    vecCommand.insert(vecCommand.end(), vecArgs.begin(), vecArgs.end());
    if (RunChild(vecCommand,
                 {"XDG_CONFIG_HOME=" + setup.m_u8ConfigHome,
                  "XDG_CACHE_HOME=" + setup.m_u8CacheHome, "DBUS_SESSION_BUS_ADDRESS"},
                 result, true) == 0 &&
        std::find(vecAllowed.begin(), vecAllowed.end(), result.m_nExitStatus) != vecAllowed.end())
        return true;
    std::string u8Line;
    for (const std::string& u8Arg : vecCommand)
        u8Line += " " + u8Arg;
    std::fprintf(stderr, "cli_runs: exit %d from%s\n%s\n", result.m_nExitStatus, u8Line.c_str(),
                 result.m_u8Stdout.c_str());
    return false;
}

bool RunCp(const std::string& u8In, const std::string& u8Out, double& dSeconds) {
    SChildResult result;
    if (RunChild({"/usr/bin/cp", u8In, u8Out}, {}, result) != 0 || result.m_nExitStatus != 0) {
        std::fprintf(stderr, "cli_runs: cp failed\n");
        return false;
    }
    dSeconds = result.m_dSeconds;
    return true;
}

double MiB(int64_t nKb) {
    return static_cast<double>(nKb) / 1024.0;
}

// Run options that select no QSO of a generated log.
const std::vector<std::string> kNoneSelected = {"--since", "2100-01-01"};

std::vector<std::string> Join(std::vector<std::string> vecFirst,
                              const std::vector<std::string>& vecMore) {
    vecFirst.insert(vecFirst.end(), vecMore.begin(), vecMore.end());
    return vecFirst;
}

// 1M records selecting none, against cp, for one log and its code-page options.
bool BenchNoneSelected(const SCliSetup& setup, const std::string& u8Dir, const char* pszLabel,
                       const SLogShape& shape, const std::vector<std::string>& vecCodePage,
                       int nReps) {
    const std::string u8Log = u8Dir + "/cli-none.adi";
    const std::string u8Out = u8Dir + "/cli-none-out.adi";
    if (WriteGeneratedLog(u8Log, shape) != 0)
        return false;
    std::vector<double> vecCp, vecRun;
    for (int i = 0; i < nReps; ++i) {
        double dCp = 0;
        SChildResult run;
        if (!RunCp(u8Log, u8Out, dCp) ||
            !RunCli(setup,
                    Join(Join({"--overwrite"}, vecCodePage), Join(kNoneSelected, {u8Log, u8Out})),
                    run))
            return false;
        vecCp.push_back(dCp);
        vecRun.push_back(run.m_dSeconds);
    }
    const double dCp = Median(vecCp), dRun = Median(vecRun);
    const double dRatio = dRun / dCp;
    const bool bOk = dRatio <= kMaxNoneRatio;
    std::printf(
        "  %s, %lld records, none selected: corvane-cli %.3f s, cp %.3f s, ratio %.2f "
        "(target <= %.0f) %s\n",
        pszLabel, static_cast<long long>(shape.m_nRecords), dRun, dCp, dRatio, kMaxNoneRatio,
        Verdict(bOk));
    std::remove(u8Log.c_str());
    std::remove(u8Out.c_str());
    return bOk;
}

// Peak resident set of --offline and --estimate over growing logs.
bool BenchMemory(const SCliSetup& setup, const std::string& u8Dir,
                 const std::vector<int64_t>& vecRecords) {
    const std::string u8Log = u8Dir + "/cli-memory.adi";
    const std::string u8Out = u8Dir + "/cli-memory-out.adi";
    bool bOk = true;
    std::vector<double> vecOffline, vecEstimate;
    for (const int64_t nRecords : vecRecords) {
        SLogShape shape;
        shape.m_nRecords = nRecords;
        shape.m_nDistinctCalls = nRecords * 6 / 10;
        if (WriteGeneratedLog(u8Log, shape) != 0)
            return false;
        RemoveFolder(setup.m_u8CacheHome);
        SChildResult offline, estimate;
        // --offline without saved answers: every call fails, the run completes with status 4.
        if (!RunCli(setup, {"--overwrite", "--offline", u8Log, u8Out}, offline, {4}) ||
            !RunCli(setup, {"--estimate", u8Log}, estimate))
            return false;
        const double dOffline = MiB(offline.m_nPeakRssKb), dEstimate = MiB(estimate.m_nPeakRssKb);
        vecOffline.push_back(dOffline);
        vecEstimate.push_back(dEstimate);
        const bool bHere = dOffline < kMaxRssMiB && dEstimate < kMaxRssMiB;
        bOk = bOk && bHere;
        std::printf(
            "  %8lld records: --offline %.2f s, peak %.1f MiB; --estimate %.2f s, peak "
            "%.1f MiB (target < %.0f MiB) %s\n",
            static_cast<long long>(nRecords), offline.m_dSeconds, dOffline, estimate.m_dSeconds,
            dEstimate, kMaxRssMiB, Verdict(bHere));
    }
    // Growth from the 1M log to the last one (4M when run with the defaults).
    for (size_t i = 0; i + 1 < vecRecords.size(); ++i) {
        if (vecRecords[i] != 1000000)
            continue;
        const double dOffline = vecOffline.back() - vecOffline[i];
        const double dEstimate = vecEstimate.back() - vecEstimate[i];
        const bool bGrowth = dOffline < kMaxRssGrowthMiB && dEstimate < kMaxRssGrowthMiB;
        bOk = bOk && bGrowth;
        std::printf(
            "  growth from 1M to %lld records: --offline %+.1f MiB, --estimate %+.1f MiB "
            "(target < %.0f MiB) %s\n",
            static_cast<long long>(vecRecords.back()), dOffline, dEstimate, kMaxRssGrowthMiB,
            Verdict(bGrowth));
    }
    std::remove(u8Log.c_str());
    std::remove(u8Out.c_str());
    RemoveFolder(setup.m_u8CacheHome);
    return bOk;
}

// Every call saved, and --offline with an empty store, against the same log selecting none.
bool BenchSavedAndOffline(const SCliSetup& setup, const std::string& u8Dir, CFakeCallbook& fake,
                          int nReps) {
    bool bOk = true;
    const std::string u8Out = u8Dir + "/cli-store-out.adi";
    {
        const std::string u8Log = u8Dir + "/cli-saved.adi";
        SLogShape shape;
        shape.m_nRecords = 100000;
        shape.m_nDistinctCalls = 60000;
        if (WriteGeneratedLog(u8Log, shape) != 0)
            return false;
        // One run against the instant callbook saves an answer for every call.
        fake.SetLatency(std::chrono::milliseconds(0));
        RemoveFolder(setup.m_u8CacheHome);
        SChildResult fill;
        if (!RunCli(setup, {"--overwrite", u8Log, u8Out}, fill))
            return false;
        std::vector<double> vecSaved, vecNone;
        fake.ClearRequests();
        for (int i = 0; i < nReps; ++i) {
            SChildResult saved, none;
            if (!RunCli(setup, {"--overwrite", u8Log, u8Out}, saved) ||
                !RunCli(setup, Join({"--overwrite"}, Join(kNoneSelected, {u8Log, u8Out})), none))
                return false;
            vecSaved.push_back(saved.m_dSeconds);
            vecNone.push_back(none.m_dSeconds);
        }
        const size_t nRequests = fake.GetRequestCount();
        const double dSaved = Median(vecSaved), dNone = Median(vecNone);
        const bool bHere = dSaved <= kMaxSavedRatio * dNone && nRequests == 0;
        bOk = bOk && bHere;
        std::printf(
            "  100000 records, every call saved, all No: %.3f s, none selected %.3f s, "
            "ratio %.2f (target <= %.0f), %zu requests (target 0) %s\n",
            dSaved, dNone, dSaved / dNone, kMaxSavedRatio, nRequests, Verdict(bHere));
        std::remove(u8Log.c_str());
    }
    {
        const std::string u8Log = u8Dir + "/cli-offline.adi";
        SLogShape shape;
        shape.m_nRecords = 1000000;
        shape.m_nDistinctCalls = 600000;
        if (WriteGeneratedLog(u8Log, shape) != 0)
            return false;
        std::vector<double> vecOffline, vecNone;
        for (int i = 0; i < nReps; ++i) {
            RemoveFolder(setup.m_u8CacheHome);
            SChildResult offline, none;
            if (!RunCli(setup, {"--overwrite", "--offline", u8Log, u8Out}, offline, {4}) ||
                !RunCli(setup, Join({"--overwrite"}, Join(kNoneSelected, {u8Log, u8Out})), none))
                return false;
            vecOffline.push_back(offline.m_dSeconds);
            vecNone.push_back(none.m_dSeconds);
        }
        const double dOffline = Median(vecOffline), dNone = Median(vecNone);
        const bool bHere = dOffline <= kMaxOfflineRatio * dNone;
        bOk = bOk && bHere;
        std::printf(
            "  1000000 records, --offline, empty store: %.3f s, none selected %.3f s, "
            "ratio %.2f (target <= %.0f) %s\n",
            dOffline, dNone, dOffline / dNone, kMaxOfflineRatio, Verdict(bHere));
        std::remove(u8Log.c_str());
    }
    std::remove(u8Out.c_str());
    RemoveFolder(setup.m_u8CacheHome);
    return bOk;
}

// The demo callbook in a process of its own, serving the stations of the given calls.
class CDemoCallbook {
public:
    ~CDemoCallbook() { Stop(); }

    bool Start(const std::string& u8Program, const std::string& u8Dir, int64_t nCalls) {
        const std::string u8Stations = u8Dir + "/cli-stations.txt";
        {
            std::ofstream file(u8Stations, std::ios::trunc);
            for (int64_t i = 0; i < nCalls; ++i) {
                for (const auto& [u8Name, u8Value] : MakeStation(MakeCallSign(i)))
                    file << u8Name << '=' << u8Value << '\n';
                file << '\n';
            }
        }
        const std::string u8PortFile = u8Dir + "/cli-demo-port.txt";
        std::remove(u8PortFile.c_str());
        std::fflush(nullptr);  // what this process printed must not be printed again by the child
        m_nPid = ::fork();
        if (m_nPid < 0)
            return false;
        if (m_nPid == 0) {
            std::freopen(u8PortFile.c_str(), "w", stdout);
            const std::string u8Latency = std::to_string(kLatencyMs);
            // Uncompressed, as the test callbook answers here: what is measured is the run.
            ::execl(u8Program.c_str(), u8Program.c_str(), "--latency-ms", u8Latency.c_str(),
                    "--plain", u8Stations.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        for (int i = 0; i < 200; ++i) {
            std::string u8Text;
            if (ReadWholeFile(u8PortFile, u8Text) && u8Text.starts_with("PORT ") &&
                u8Text.find('\n') != std::string::npos) {
                m_u8Base = "http://127.0.0.1:" + u8Text.substr(5, u8Text.find('\n') - 5);
                return true;
            }
            ::usleep(50000);
        }
        return false;
    }
    void Stop() {
        if (m_nPid > 0) {
            ::kill(m_nPid, SIGTERM);
            ::waitpid(m_nPid, nullptr, 0);
            m_nPid = 0;
        }
    }
    const std::string& GetBaseAddress() const { return m_u8Base; }

private:
    pid_t m_nPid = 0;
    std::string m_u8Base;
};

// Lookups per second at --concurrency 16, each answer after 20 ms, of the whole process.
bool BenchLookups(const SCliSetup& setup, const std::string& u8Account, const char* pszLabel,
                  const std::string& u8Log, int64_t nCalls, int nReps) {
    std::vector<double> vecRate;
    const std::string u8Out = setup.m_u8CacheHome + "-out.adi";
    for (int i = 0; i < nReps; ++i) {
        RemoveFolder(setup.m_u8CacheHome);
        SChildResult run;
        if (!RunCli(setup,
                    {"--overwrite", "--concurrency", std::to_string(kConcurrency), u8Log, u8Out},
                    run))
            return false;
        vecRate.push_back(static_cast<double>(nCalls) / run.m_dSeconds);
    }
    const double dLimit = kConcurrency * 1000.0 / kLatencyMs;
    const double dRate = Median(vecRate);
    const bool bOk = dRate >= kMinLookupShare * dLimit;
    std::printf(
        "  %s (%s), %lld calls: %.0f lookups/s = %.1f %% of %d / %d ms (target >= "
        "%.0f %%) %s\n",
        pszLabel, u8Account.c_str(), static_cast<long long>(nCalls), dRate, 100.0 * dRate / dLimit,
        kConcurrency, kLatencyMs, 100.0 * kMinLookupShare, Verdict(bOk));
    std::remove(u8Out.c_str());
    RemoveFolder(setup.m_u8CacheHome);
    return bOk;
}

int Main(int argc, char** argv) {
    const std::string u8Folder = GetProgramFolder();
    std::string u8Cli = u8Folder + "/../src/cli/corvane-cli";
    std::string u8Demo = u8Folder + "/../tools/corvane-demo-callbook";
    std::string u8Dir = "/tmp";
    std::string u8Only;
    int nReps = 5;
    int64_t nMaxRecords = 4000000;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string u8Arg = argv[i];
        const char* pszValue = argv[i + 1];
        if (u8Arg == "--cli")
            u8Cli = pszValue;
        else if (u8Arg == "--demo")
            u8Demo = pszValue;
        else if (u8Arg == "--dir")
            u8Dir = pszValue;
        else if (u8Arg == "--reps")
            nReps = std::atoi(pszValue);
        else if (u8Arg == "--max-records")
            nMaxRecords = std::atoll(pszValue);
        else if (u8Arg == "--only")
            u8Only = pszValue;
        else
            nReps = 0;
    }
    if (nReps < 1 || argc % 2 == 0) {
        std::fprintf(stderr,
                     "usage: corvane-bench-cli [--cli PATH] [--demo PATH] [--dir FOLDER] "
                     "[--reps R] [--max-records N] [--only none|memory|store|lookups]\n");
        return 2;
    }
    if (::access(u8Cli.c_str(), X_OK) != 0) {
        std::fprintf(stderr, "cli_runs: no corvane-cli at %s (give --cli)\n", u8Cli.c_str());
        return 1;
    }
    auto wanted = [&u8Only](const char* pszPart) { return u8Only.empty() || u8Only == pszPart; };

    CFakeCallbook fake;
    if (fake.Start() != 0) {
        std::fprintf(stderr, "cli_runs: the test callbook cannot listen\n");
        return 1;
    }
    fake.AddAccount("BENCH", "bench");
    fake.SetPlainAnswers(true);
    fake.SetStationFactory([](const std::string& u8Call, CStation& station) {
        station = MakeStation(u8Call);
        return true;
    });
    SCliSetup setup{u8Cli, u8Dir + "/cli-config", u8Dir + "/cli-cache"};
    if (!WriteSettings(setup.m_u8ConfigHome, "BENCH", "bench", fake.GetBaseAddress()))
        return 1;

    bool bOk = true;
    if (wanted("none")) {
        std::printf("cli_runs: whole corvane-cli runs against cp of the same file, median of %d\n",
                    nReps);
        SLogShape shape;
        shape.m_nRecords = 1000000;
        shape.m_nDistinctCalls = 600000;
        bOk = BenchNoneSelected(setup, u8Dir, "windows-1252, --codepage windows-1252", shape,
                                {"--codepage", "windows-1252"}, nReps) &&
              bOk;
        shape.m_bUtf8 = true;
        bOk = BenchNoneSelected(setup, u8Dir, "UTF-8 under auto", shape, {}, nReps) && bOk;
    }
    if (wanted("memory")) {
        std::printf("cli_runs: peak resident set, 60 %% distinct calls, no saved answers\n");
        std::vector<int64_t> vecRecords = {100000};
        for (int64_t n = 1000000; n <= nMaxRecords; n *= 2)
            vecRecords.push_back(n);
        bOk = BenchMemory(setup, u8Dir, vecRecords) && bOk;
    }
    if (wanted("store")) {
        std::printf("cli_runs: saved answers, median of %d, runs alternating\n", nReps);
        bOk = BenchSavedAndOffline(setup, u8Dir, fake, nReps) && bOk;
    }
    if (wanted("lookups")) {
        std::printf(
            "cli_runs: lookups at --concurrency %d, every answer after %d ms, median of "
            "%d\n",
            kConcurrency, kLatencyMs, nReps);
        const std::string u8Log = u8Dir + "/cli-lookups.adi";
        SLogShape shape;
        shape.m_nRecords = 2400;
        shape.m_nDistinctCalls = 2000;
        if (WriteGeneratedLog(u8Log, shape) != 0)
            return 1;
        fake.SetLatency(std::chrono::milliseconds(kLatencyMs));
        bOk = BenchLookups(setup, "BENCH", "test callbook", u8Log, shape.m_nDistinctCalls, nReps) &&
              bOk;
        CDemoCallbook demo;
        if (!demo.Start(u8Demo, u8Dir, shape.m_nDistinctCalls)) {
            std::fprintf(stderr, "cli_runs: the demo callbook %s did not start\n", u8Demo.c_str());
            return 1;
        }
        SCliSetup demoSetup{u8Cli, u8Dir + "/cli-demo-config", u8Dir + "/cli-demo-cache"};
        if (!WriteSettings(demoSetup.m_u8ConfigHome, "DEMO", "demo", demo.GetBaseAddress()))
            return 1;
        bOk = BenchLookups(demoSetup, "DEMO", "demo callbook", u8Log, shape.m_nDistinctCalls,
                           nReps) &&
              bOk;
        demo.Stop();
        RemoveFolder(demoSetup.m_u8ConfigHome);
        std::remove(u8Log.c_str());
        std::remove((u8Dir + "/cli-stations.txt").c_str());
        std::remove((u8Dir + "/cli-demo-port.txt").c_str());
    }
    RemoveFolder(setup.m_u8ConfigHome);
    return bOk ? 0 : 1;
}

}  // namespace
}  // namespace corvane

int main(int argc, char** argv) {
    return corvane::Main(argc, argv);
}
