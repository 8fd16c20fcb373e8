// wide_record: one record of very many distinct fields, through corvane-cli (--estimate, and a
// run with --offline that writes the output), at two sizes ten times apart. Finding a field must
// cost constant time, so the time of the larger log is judged against ten times the smaller's.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_util.h"

namespace corvane {
namespace {

constexpr double kMaxGrowth = 25.0;  // linear growth is 10, quadratic 100

// A header and one record: a call and nFields one-letter fields of distinct names.
bool WriteWideLog(const std::string& u8Path, int64_t nFields) {
    std::string u8Bytes = "Wide record benchmark<eoh>\r\n<call:5>K1XYZ";
    for (int64_t i = 0; i < nFields; ++i)
        u8Bytes += "<f" + std::to_string(i) + ":1>" + static_cast<char>('a' + i % 26);
    u8Bytes += "<eor>\r\n";
    FILE* pFile = std::fopen(u8Path.c_str(), "wb");
    if (pFile == nullptr)
        return false;
    const bool bOk = std::fwrite(u8Bytes.data(), 1, u8Bytes.size(), pFile) == u8Bytes.size();
    return std::fclose(pFile) == 0 && bOk;
}

// The median time of corvane-cli with the options over the log; -1 when a run failed.
double TimeCli(const std::string& u8Cli, const std::string& u8Dir, const std::string& u8Option,
               const std::string& u8Log, int nReps) {
    std::vector<double> vecSeconds;
    for (int r = 0; r < nReps; ++r) {
        SChildResult result;
        const std::string u8Output = u8Dir + "/wide-out.adi";
        std::filesystem::remove(u8Output);
        if (RunChild({u8Cli, u8Option, u8Log, u8Output},
                     {"XDG_CONFIG_HOME=" + u8Dir + "/config", "XDG_CACHE_HOME=" + u8Dir + "/cache",
                      "DBUS_SESSION_BUS_ADDRESS"},
                     result) != 0 ||
            (result.m_nExitStatus != 0 && result.m_nExitStatus != 4)) {
            std::fprintf(stderr, "wide_record: corvane-cli %s failed (exit %d)\n", u8Option.c_str(),
                         result.m_nExitStatus);
            return -1;
        }
        vecSeconds.push_back(result.m_dSeconds);
    }
    return Median(vecSeconds);
}

int Main(int argc, char** argv) {
    SProgramBenchArgs args;
    args.m_nCount = 320000;
    if (!ParseProgramBenchArgs(argc, argv, "corvane-bench-wide", "--fields", 10, args))
        return 2;
    const std::string& u8Cli = args.m_u8Cli;
    const std::string& u8Dir = args.m_u8Dir;
    const int64_t nFields = args.m_nCount;
    const int nReps = args.m_nReps;
    const std::string u8Small = u8Dir + "/wide-small.adi";
    const std::string u8Large = u8Dir + "/wide-large.adi";
    if (!WriteWideLog(u8Small, nFields / 10) || !WriteWideLog(u8Large, nFields)) {
        std::fprintf(stderr, "wide_record: cannot write the logs in %s\n", u8Dir.c_str());
        return 1;
    }
    bool bOk = true;
    for (const char* pszOption : {"--estimate", "--offline"}) {
        const double dSmall = TimeCli(u8Cli, u8Dir, pszOption, u8Small, nReps);
        const double dLarge = TimeCli(u8Cli, u8Dir, pszOption, u8Large, nReps);
        if (dSmall < 0 || dLarge < 0)
            return 1;
        // Start-up time is in both; a floor keeps a very quick small run from inflating the ratio.
        const double dGrowth = dLarge / (dSmall > 0.01 ? dSmall : 0.01);
        const bool bPass = dGrowth <= kMaxGrowth;
        bOk = bOk && bPass;
        std::printf(
            "%s, one record of %lld / %lld fields: %.3f s / %.3f s, growth %.1f (target <= "
            "%.0f) %s\n",
            pszOption, static_cast<long long>(nFields / 10), static_cast<long long>(nFields),
            dSmall, dLarge, dGrowth, kMaxGrowth, bPass ? "PASS" : "FAIL");
    }
    std::error_code ec;
    for (const std::string& u8Path : {u8Small, u8Large, u8Dir + "/wide-out.adi"})
        std::filesystem::remove(u8Path, ec);
    std::filesystem::remove_all(u8Dir + "/config", ec);
    std::filesystem::remove_all(u8Dir + "/cache", ec);
    return bOk ? 0 : 1;
}

}  // namespace
}  // namespace corvane

int main(int argc, char** argv) {
    return corvane::Main(argc, argv);
}
