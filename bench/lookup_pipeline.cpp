// lookup_pipeline: corvane-cli end to end against the fake callbook of the tests, which here
// answers every lookup after a fixed latency. A log is run once as the plain sequential run
// (--concurrency 1 --no-reuse: every record looked up, one request at a time) and once with
// the defaults; the wall times, the requests the callbook received and whether the two
// outputs are the same byte for byte are reported. The defaults run starts from no saved
// answers; a second defaults run then finds them all saved. Then a large log is run with the
// defaults against an instant callbook, once without saved answers and once with them, for the
// lookup requests and the peak resident set of corvane-cli.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "bench_util.h"
#include "log_generator.h"
#include "support/fake_callbook.h"

namespace corvane {
namespace {

// Measures whole runs of the command-line program against a callbook that lives in this process.
// Main starts the fake, writes settings that point to it and generates a log; RunCli then performs
// each run and pairs the child's time and peak with the requests the fake counted meanwhile. The
// cache folder carries state from one run to the next, so the places where it is cleared, and
// where it is not, decide what a run measures. Each check prints PASS or FAIL, and the exit status
// is 0 only when all of them hold.
constexpr double kMinSpeedUp = 5.0;
// Applies to the runs over the large log only.
constexpr double kMaxRssMb = 64.0;
constexpr double kMaxWarmShare = 0.10;  // a warm run's time, of the first run's

// A station for any call, with the further elements a QRZ answer carries.
CStation MakeFullStation(const std::string& u8Call) {
    CStation station = MakeStation(u8Call);
    station["land"] = "United States";
    station["qslmgr"] = "direct";
    return station;
}

// A settings folder for corvane-cli: the account and the fake's address.
bool WriteSettings(const std::string& u8ConfigHome, const std::string& u8Base) {
    // The error is not looked at here: without the folder the file below cannot be opened, and the
    // result is then false.
    std::error_code ec;
    std::filesystem::create_directories(u8ConfigHome + "/Pellan", ec);
    ::chmod(u8ConfigHome.c_str(), 0700);
    ::chmod((u8ConfigHome + "/Pellan").c_str(), 0700);
    const std::string u8Path = u8ConfigHome + "/Pellan/Corvane.conf";
    std::ofstream file(u8Path, std::ios::trunc);
    // The account has to match the one Main adds to the fake, and both services lead to the same
    // address.
    file << "[Corvane]\nCall=BENCH\nPassword=bench\nSite=QRZ.com\n\n[Services]\nQRZ=" << u8Base
         << "\nHamQTH=" << u8Base << "\n";
    // Closed before the stream is tested, so that a write failing only at the final flush also
    // counts.
    file.close();
    ::chmod(u8Path.c_str(), 0600);
    return static_cast<bool>(file);
}

// What one run yields. RunCli fills it only after the program has succeeded; until then the
// figures are 0.
struct SCliRun {
    double m_dSeconds = 0;
    int64_t m_nPeakRssKb = 0;
    size_t m_nRequests = 0;
    int m_nLookups = 0;      // lookup requests (the rest are logins)
    std::string m_u8Output;  // only when asked for
};

// An empty folder for the saved answers: the next run starts without any.
void ClearCacheHome(const std::string& u8CacheHome) {
    std::error_code ec;
    // Removes the folder itself. One that does not exist is no error, so this also serves before
    // the very first run.
    std::filesystem::remove_all(u8CacheHome, ec);
}

// Input and output go last, after the options. False when the program could not be run, when it
// exited with a failure, or when its output was wanted and cannot be read.
bool RunCli(const std::string& u8Cli, const std::vector<std::string>& vecOptions,
            const std::string& u8Input, const std::string& u8Output,
            const std::string& u8ConfigHome, const std::string& u8CacheHome, CFakeCallbook& fake,
            SCliRun& run, bool bReadOutput = true) {
    // The same output names come back in each repetition, hence --overwrite.
    std::vector<std::string> vecArgs = {u8Cli, "--overwrite"};
    vecArgs.insert(vecArgs.end(), vecOptions.begin(), vecOptions.end());
    vecArgs.push_back(u8Input);
    vecArgs.push_back(u8Output);
    // Forgets the requests of earlier runs just before the start, so the counts taken afterwards
    // belong to this run alone.
    fake.ClearRequests();
    SChildResult result;
    // Settings and saved answers come from the benchmark's folders instead of the user's. The last
    // entry has no "=", so RunChild removes that variable and the program gets no session bus
    // address from it.
    if (RunChild(vecArgs,
                 {"XDG_CONFIG_HOME=" + u8ConfigHome, "XDG_CACHE_HOME=" + u8CacheHome,
                  "DBUS_SESSION_BUS_ADDRESS"},
                 result) != 0 ||
        result.m_nExitStatus != 0) {
        std::fprintf(stderr, "lookup_pipeline: corvane-cli failed (exit %d): %s\n",
                     result.m_nExitStatus, result.m_u8Stdout.c_str());
        return false;
    }
    run.m_dSeconds = result.m_dSeconds;
    run.m_nPeakRssKb = result.m_nPeakRssKb;
    run.m_nRequests = fake.GetRequestCount();
    run.m_nLookups = fake.CountRequests(EFakeRequestKind::kLookup);
    // The large runs pass false, which spares the driver from loading an output it does not
    // compare.
    return !bReadOutput || ReadWholeFile(u8Output, run.m_u8Output);
}

int Main(int argc, char** argv) {
    // Relative to the benchmark's own folder, not to the current one.
    std::string u8Cli = GetProgramFolder() + "/../src/cli/corvane-cli";
    std::string u8Dir = "/tmp";
    int nReps = 3;
    int64_t nRecords = 2000;
    int64_t nDistinct = 1200;
    int nLatencyMs = 20;
    int64_t nBigRecords = 100000;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string u8Arg = argv[i];
        const char* pszValue = argv[i + 1];
        if (u8Arg == "--cli")
            u8Cli = pszValue;
        else if (u8Arg == "--dir")
            u8Dir = pszValue;
        else if (u8Arg == "--reps")
            nReps = std::atoi(pszValue);
        else if (u8Arg == "--records")
            nRecords = std::atoll(pszValue);
        else if (u8Arg == "--distinct")
            nDistinct = std::atoll(pszValue);
        else if (u8Arg == "--latency-ms")
            nLatencyMs = std::atoi(pszValue);
        else if (u8Arg == "--big-records")
            nBigRecords = std::atoll(pszValue);
        else {
            std::fprintf(stderr,
                         "usage: corvane-bench-lookup [--cli PATH] [--dir FOLDER] [--reps R] "
                         "[--records N] [--distinct D] [--latency-ms MS] [--big-records N]\n");
            return 2;
        }
    }
    if (::access(u8Cli.c_str(), X_OK) != 0) {
        std::fprintf(stderr, "lookup_pipeline: no corvane-cli at %s (give --cli)\n", u8Cli.c_str());
        return 1;
    }

    CFakeCallbook fake;
    // Comes before WriteSettings, because the settings contain the address of the running fake.
    if (fake.Start() != 0) {
        std::fprintf(stderr, "lookup_pipeline: the fake callbook cannot listen\n");
        return 1;
    }
    fake.AddAccount("BENCH", "bench");
    fake.SetPlainAnswers(true);  // what is measured is the run, not the answers' compression
    // Returns true with a full station for whatever call is asked, so no call of the log is turned
    // away.
    fake.SetStationFactory([](const std::string& u8Call, CStation& station) {
        station = MakeFullStation(u8Call);
        return true;
    });
    const std::string u8ConfigHome = u8Dir + "/lookup-config";
    const std::string u8CacheHome = u8Dir + "/lookup-cache";
    if (!WriteSettings(u8ConfigHome, fake.GetBaseAddress())) {
        std::fprintf(stderr, "lookup_pipeline: cannot write the settings\n");
        return 1;
    }

    const std::string u8Log = u8Dir + "/lookup-" + std::to_string(nRecords) + ".adi";
    SLogShape shape;
    shape.m_nRecords = nRecords;
    shape.m_nDistinctCalls = nDistinct;
    shape.m_nSeed = 7;
    if (WriteGeneratedLog(u8Log, shape) != 0)
        return 1;

    fake.SetLatency(std::chrono::milliseconds(nLatencyMs));
    std::vector<double> vecSequential, vecDefault, vecWarm;
    size_t nSequentialRequests = 0;
    size_t nDefaultRequests = 0;
    int nWarmLookups = 0;
    size_t nWarmRequests = 0;
    // Both flags start true and are only ever combined with "and", so a mismatch in one repetition
    // stays visible to the end.
    bool bIdentical = true;
    bool bWarmIdentical = true;
    for (int r = 0; r < nReps; ++r) {
        SCliRun sequential, defaults, warm;
        // Cleared again before the defaults run, because answers saved by the sequential run could
        // otherwise serve it. Between the defaults run and the warm one it is left alone on
        // purpose: those saved answers are what the warm run is about.
        ClearCacheHome(u8CacheHome);
        if (!RunCli(u8Cli, {"--concurrency", "1", "--no-reuse"}, u8Log,
                    u8Dir + "/lookup-sequential.adi", u8ConfigHome, u8CacheHome, fake, sequential))
            return 1;
        ClearCacheHome(u8CacheHome);
        if (!RunCli(u8Cli, {}, u8Log, u8Dir + "/lookup-default.adi", u8ConfigHome, u8CacheHome,
                    fake, defaults) ||
            !RunCli(u8Cli, {}, u8Log, u8Dir + "/lookup-warm.adi", u8ConfigHome, u8CacheHome, fake,
                    warm))
            return 1;
        vecSequential.push_back(sequential.m_dSeconds);
        vecDefault.push_back(defaults.m_dSeconds);
        vecWarm.push_back(warm.m_dSeconds);
        // The request counts shown are those of the last repetition; only the warm lookups keep
        // the highest value of all repetitions.
        nSequentialRequests = sequential.m_nRequests;
        nDefaultRequests = defaults.m_nRequests;
        nWarmLookups = std::max(nWarmLookups, warm.m_nLookups);
        nWarmRequests = warm.m_nRequests;
        // Two empty outputs would be equal too, so an empty one counts as a failure.
        bIdentical = bIdentical && sequential.m_u8Output == defaults.m_u8Output &&
                     !defaults.m_u8Output.empty();
        bWarmIdentical = bWarmIdentical && warm.m_u8Output == defaults.m_u8Output;
    }
    const double dSequential = Median(vecSequential);
    const double dDefault = Median(vecDefault);
    const double dSpeedUp = dSequential / dDefault;
    // One lookup per call and one login, 1201 for the default 1200. This holds only while the
    // distinct calls do not exceed the records, as the generator cannot place more calls than it
    // writes records.
    const size_t nExpectedRequests = static_cast<size_t>(nDistinct) + 1;
    // A quarter of the summed latency, a fifth on top and half a second more. With the defaults,
    // 1200 answers of 20 ms make 24 s, a quarter is 6 s, and 1.2 * 6 + 0.5 gives 7.7 s.
    const double dMaxSeconds =
        1.2 * (static_cast<double>(nDistinct) * nLatencyMs / 1000.0 / 4) + 0.5;
    // Must match exactly: too few requests fail as well as too many.
    const bool bRequestsOk = nDefaultRequests == nExpectedRequests;
    const bool bTimeOk = dDefault <= dMaxSeconds;
    // With the defaults, 2000 sequential answers of 20 ms take at least 40 s, so at that time the
    // other run must stay within 8 s.
    const bool bSpeedOk = dSpeedUp >= kMinSpeedUp;
    std::printf(
        "lookup_pipeline: %lld records, %lld distinct calls, %d ms per answer, median of "
        "%d runs\n",
        static_cast<long long>(nRecords), static_cast<long long>(nDistinct), nLatencyMs, nReps);
    std::printf("  sequential, no reuse (--concurrency 1 --no-reuse)  %7.2f s  %zu requests\n",
                dSequential, nSequentialRequests);
    std::printf("  defaults                                         %7.2f s  %zu requests\n",
                dDefault, nDefaultRequests);
    std::printf("  requests %zu = distinct calls + 1 login (%zu) %s\n", nDefaultRequests,
                nExpectedRequests, bRequestsOk ? "PASS" : "FAIL");
    std::printf("  wall time %.2f s (target <= %.2f s) %s\n", dDefault, dMaxSeconds,
                bTimeOk ? "PASS" : "FAIL");
    std::printf("  speed-up sequential / defaults: %.2f (target >= %.0f) %s\n", dSpeedUp,
                kMinSpeedUp, bSpeedOk ? "PASS" : "FAIL");
    std::printf("  outputs identical byte for byte: %s %s\n", bIdentical ? "yes" : "no",
                bIdentical ? "PASS" : "FAIL");
    const double dWarm = Median(vecWarm);
    // Every call has a saved answer: nothing is sent, not even a login.
    const bool bWarmLookupsOk = nWarmLookups == 0 && nWarmRequests == 0;
    // Relative to the median of the first runs: if those take 7 s, the warm ones may take 0.7 s.
    const bool bWarmTimeOk = dWarm <= kMaxWarmShare * dDefault;
    std::printf("  second run, saved answers (defaults)             %7.2f s  %zu requests\n", dWarm,
                nWarmRequests);
    std::printf("  lookup requests %d, no login (target 0) %s\n", nWarmLookups,
                bWarmLookupsOk ? "PASS" : "FAIL");
    std::printf("  wall time %.2f s = %.1f %% of the first run's (target <= %.0f %%) %s\n", dWarm,
                100.0 * dWarm / dDefault, 100.0 * kMaxWarmShare, bWarmTimeOk ? "PASS" : "FAIL");
    std::printf("  output identical to the first run's: %s %s\n", bWarmIdentical ? "yes" : "no",
                bWarmIdentical ? "PASS" : "FAIL");
    ::unlink((u8Dir + "/lookup-warm.adi").c_str());
    ::unlink((u8Dir + "/lookup-sequential.adi").c_str());
    ::unlink((u8Dir + "/lookup-default.adi").c_str());
    ::unlink(u8Log.c_str());

    bool bRssOk = true;
    // With --big-records 0 this part is left out and bRssOk stays true, so it does not affect the
    // exit status.
    if (nBigRecords > 0) {
        fake.SetLatency(std::chrono::milliseconds(0));
        const std::string u8BigLog = u8Dir + "/lookup-" + std::to_string(nBigRecords) + ".adi";
        // The seed and the other settings of the shape carry over from the first log; only the two
        // counts change, to 100000 records and 60000 calls by default.
        shape.m_nRecords = nBigRecords;
        shape.m_nDistinctCalls = nBigRecords * 6 / 10;
        if (WriteGeneratedLog(u8BigLog, shape) != 0)
            return 1;
        std::printf(
            "lookup_pipeline: %lld records, %lld distinct calls, instant answers, "
            "defaults\n",
            static_cast<long long>(nBigRecords), static_cast<long long>(shape.m_nDistinctCalls));
        // Cleared once, ahead of the loop. The first pass fills the folder and the second relies
        // on it, so the order false, true matters.
        ClearCacheHome(u8CacheHome);
        for (const bool bWarm : {false, true}) {
            SCliRun big;
            if (!RunCli(u8Cli, {}, u8BigLog, u8Dir + "/lookup-big.adi", u8ConfigHome, u8CacheHome,
                        fake, big, false))
                return 1;
            const double dRssMb = static_cast<double>(big.m_nPeakRssKb) / 1024.0;
            // Compared with the lookups, not with all requests, so a login does not disturb the
            // count.
            const int64_t nExpected = bWarm ? 0 : shape.m_nDistinctCalls;
            const bool bOk = dRssMb < kMaxRssMb && big.m_nLookups == nExpected;
            // Despite its name the flag also covers the number of lookups: either miss makes it
            // false, and a later good pass does not restore it.
            bRssOk = bRssOk && bOk;
            std::printf(
                "  %s: %.2f s, %d lookup requests (target %lld), peak RSS %.1f MB (target < "
                "%.0f MB) %s\n",
                bWarm ? "saved answers" : "no saved answers", big.m_dSeconds, big.m_nLookups,
                static_cast<long long>(nExpected), dRssMb, kMaxRssMb, bOk ? "PASS" : "FAIL");
        }
        ::unlink((u8Dir + "/lookup-big.adi").c_str());
        ::unlink(u8BigLog.c_str());
    }
    std::error_code ec;
    std::filesystem::remove_all(u8ConfigHome, ec);
    ClearCacheHome(u8CacheHome);
    // Eight results joined; a single miss gives 1, the same status as a run that could not be
    // carried out.
    return bRequestsOk && bTimeOk && bSpeedOk && bIdentical && bRssOk && bWarmLookupsOk &&
                   bWarmTimeOk && bWarmIdentical
               ? 0
               : 1;
}

}  // namespace
}  // namespace corvane

int main(int argc, char** argv) {
    return corvane::Main(argc, argv);
}
