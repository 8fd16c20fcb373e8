// log_check: corvane-cli check over a generated 1,000,000-record log with award fields (one
// record in twenty contradicting its DXCC entity), against the same corvane-cli running over the
// log with a selection that takes no record (--since 2100-01-01: every record read and written
// unchanged, nothing looked up), the two alternating. Both are the real program, started as a
// user starts it.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_util.h"
#include "log_generator.h"

namespace corvane {
namespace {

constexpr double kMaxRatio = 3.0;

int Main(int argc, char** argv) {
    SProgramBenchArgs args;
    args.m_nCount = 1000000;
    if (!ParseProgramBenchArgs(argc, argv, "corvane-bench-check", "--records", 1, args))
        return 2;
    const std::string& u8Cli = args.m_u8Cli;
    const std::string& u8Dir = args.m_u8Dir;
    const int64_t nRecords = args.m_nCount;
    const int nReps = args.m_nReps;
    const std::string u8Log = u8Dir + "/check-log.adi";
    const std::string u8Out = u8Dir + "/check-out.adi";
    SLogShape shape;
    shape.m_nRecords = nRecords;
    shape.m_nDistinctCalls = nRecords * 6 / 10;
    shape.m_bAwardFields = true;
    if (WriteGeneratedLog(u8Log, shape) != 0) {
        std::fprintf(stderr, "log_check: cannot write %s\n", u8Log.c_str());
        return 1;
    }
    // Settings and saved answers of the benchmark's own: the user's are never touched.
    const std::vector<std::string> vecEnv = {"XDG_CONFIG_HOME=" + u8Dir + "/check-config",
                                             "XDG_CACHE_HOME=" + u8Dir + "/check-cache",
                                             "DBUS_SESSION_BUS_ADDRESS"};
    std::vector<double> vecCheck;
    std::vector<double> vecNone;
    int64_t nLines = 0;
    std::string u8Count;
    for (int r = 0; r < nReps; ++r) {
        SChildResult none;
        std::filesystem::remove(u8Out);
        if (RunChild({u8Cli, "--since", "2100-01-01", u8Log, u8Out}, vecEnv, none) != 0 ||
            none.m_nExitStatus != 0) {
            std::fprintf(stderr, "log_check: the run that selects none failed (exit %d)\n",
                         none.m_nExitStatus);
            return 1;
        }
        vecNone.push_back(none.m_dSeconds);
        SChildResult check;
        // Exit 1: the log's contradictions are found.
        if (RunChild({u8Cli, "check", u8Log}, vecEnv, check) != 0 || check.m_nExitStatus != 1) {
            std::fprintf(stderr, "log_check: corvane-cli check failed (exit %d)\n",
                         check.m_nExitStatus);
            return 1;
        }
        vecCheck.push_back(check.m_dSeconds);
        nLines = 0;
        for (const char ch : check.m_u8Stdout)
            nLines += ch == '\n' ? 1 : 0;
        const size_t nLast = check.m_u8Stdout.rfind('\n', check.m_u8Stdout.size() - 2);
        u8Count = check.m_u8Stdout.substr(nLast == std::string::npos ? 0 : nLast + 1);
    }
    const double dCheck = Median(vecCheck);
    const double dNone = Median(vecNone);
    const double dRatio = dNone > 0 ? dCheck / dNone : 0;
    const bool bPass = dRatio <= kMaxRatio;
    std::printf("check, %lld records: %s", static_cast<long long>(nRecords), u8Count.c_str());
    std::printf("check %.2f s, run selecting none %.2f s, ratio %.2f (target <= %.0f) %s\n", dCheck,
                dNone, dRatio, kMaxRatio, bPass ? "PASS" : "FAIL");
    std::error_code ec;
    for (const std::string& u8Path : {u8Log, u8Out})
        std::filesystem::remove(u8Path, ec);
    std::filesystem::remove_all(u8Dir + "/check-config", ec);
    std::filesystem::remove_all(u8Dir + "/check-cache", ec);
    return bPass && nLines > 1 ? 0 : 1;
}

}  // namespace
}  // namespace corvane

int main(int argc, char** argv) {
    return corvane::Main(argc, argv);
}
