#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace corvane {

// One finished child process: its exit status, wall time from start to exit, its peak
// resident set and what it wrote to standard output.
struct SChildResult {
    int m_nExitStatus = -1;  // -1 when it did not exit normally
    double m_dSeconds = 0;
    int64_t m_nPeakRssKb = 0;
    std::string m_u8Stdout;
};

// Runs argv[0] (a path), through corvane-bench-launch beside this program, with the given extra
// environment entries ("NAME=value"; an entry "NAME" alone removes that variable) and standard
// input from /dev/null (standard error too when bQuiet). 0, or -1 when it could not be started.
int RunChild(const std::vector<std::string>& vecArgs, const std::vector<std::string>& vecEnv,
             SChildResult& result, bool bQuiet = false);

// The middle value (the mean of the two middle ones for an even count); 0 for none.
template <class T>
T Median(std::vector<T> vecValues) {
    if (vecValues.empty())
        return 0;
    std::sort(vecValues.begin(), vecValues.end());
    const size_t n = vecValues.size();
    return n % 2 ? vecValues[n / 2] : (vecValues[n / 2 - 1] + vecValues[n / 2]) / 2;
}

// Seconds since an unspecified start, monotonic.
double NowSeconds();

// The whole content of a file; false when it cannot be read.
bool ReadWholeFile(const std::string& u8Path, std::string& u8Content);

// Copies a file in 1 MiB blocks with read and write, the baseline of the pass-through figures:
// 0, or -1 when a file cannot be opened, read or written.
int CopyBlocks(const std::string& u8In, const std::string& u8Out);

// The folder of the running program.
std::string GetProgramFolder();

// The options of a bench that times corvane-cli: --cli PATH (default: the build's own),
// --dir FOLDER for its files, --reps R and one count of its own (--records N, --fields N).
struct SProgramBenchArgs {
    std::string m_u8Cli;
    std::string m_u8Dir = "/tmp";
    int m_nReps = 3;
    int64_t m_nCount = 0;
};

// Reads those options over the defaults in args; false, with the usage of pszProgram printed,
// for an unknown option, a missing value, fewer than one repetition or a count below nMinCount.
bool ParseProgramBenchArgs(int argc, char** argv, const char* pszProgram, const char* pszCountFlag,
                           int64_t nMinCount, SProgramBenchArgs& args);

}  // namespace corvane
