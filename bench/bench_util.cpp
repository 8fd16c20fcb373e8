/*
 * Starts and times child processes for the benchmark programs and supplies their clock, file
 * reading, baseline copy and option parsing. RunChild spawns the launcher that sits in
 * GetProgramFolder's folder, collects the command's standard output over a pipe, then takes exit
 * status and peak memory from a temporary report file through ReadWholeFile. ParseProgramBenchArgs
 * builds the default corvane-cli path from the same folder. No function keeps state between calls,
 * though RunChild copies the process environment.
 */
#include "bench_util.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

extern char** environ;

namespace corvane {

// A return of 0 means that the launcher ran and reported, not that the command succeeded: a
// command exiting with 4 still gives 0, so callers must test m_nExitStatus as well.
int RunChild(const std::vector<std::string>& vecArgs, const std::vector<std::string>& vecEnv,
             SChildResult& result, bool bQuiet) {
    result = SChildResult{};
    if (vecArgs.empty())
        return -1;
    // Through the launcher, so that the peak resident set is the command's alone.
    char szReport[] = "/tmp/corvane-bench-report-XXXXXX";
    const int nReportFd = ::mkstemp(szReport);
    if (nReportFd < 0)
        return -1;
    ::close(nReportFd);
    std::vector<std::string> vecCommand = {GetProgramFolder() + "/corvane-bench-launch", szReport};
    vecCommand.insert(vecCommand.end(), vecArgs.begin(), vecArgs.end());
    // The environment: ours, with the extra entries replacing or removing variables.
    std::vector<std::string> vecEnvironment;
    for (char** p = environ; *p; ++p)
        vecEnvironment.emplace_back(*p);
    for (const std::string& u8Entry : vecEnv) {
        // Without '=', find gives npos and substr takes the whole entry as the name, so the
        // variable is erased and not added back. Comparing with "NAME=" keeps longer names:
        // "HOME=" does not match "HOMEDIR=/x".
        const size_t nEquals = u8Entry.find('=');
        const std::string u8Name = u8Entry.substr(0, nEquals);
        std::erase_if(vecEnvironment, [&u8Name](const std::string& u8Have) {
            return u8Have.compare(0, u8Name.size() + 1, u8Name + "=") == 0;
        });
        if (nEquals != std::string::npos)
            vecEnvironment.push_back(u8Entry);
    }
    // These arrays point into the strings of vecCommand and vecEnvironment, so neither vector may
    // change from here until the spawn.
    std::vector<char*> vecArgv;
    for (const std::string& str : vecCommand)
        vecArgv.push_back(const_cast<char*>(str.c_str()));
    vecArgv.push_back(nullptr);
    std::vector<char*> vecEnvp;
    for (const std::string& str : vecEnvironment)
        vecEnvp.push_back(const_cast<char*>(str.c_str()));
    vecEnvp.push_back(nullptr);

    int anPipe[2];
    // Close-on-exec keeps both original pipe ends out of the launched program; the dup2 onto
    // descriptor 1 clears the flag for that copy alone.
    if (::pipe2(anPipe, O_CLOEXEC) != 0)
        return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, anPipe[1], 1);
    if (bQuiet)
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const double dStart = NowSeconds();
    pid_t nPid = 0;
    const int nSpawn =
        ::posix_spawn(&nPid, vecArgv[0], &actions, nullptr, vecArgv.data(), vecEnvp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(anPipe[1]);
    if (nSpawn != 0) {
        ::close(anPipe[0]);
        return -1;
    }
    char buffer[4096];
    // Read to end of file before waiting: a child with more output than the pipe holds would block
    // in write and never exit. End of file can come only because the parent has closed its own
    // write end.
    for (;;) {
        const ssize_t n = ::read(anPipe[0], buffer, sizeof buffer);
        if (n > 0) {
            result.m_u8Stdout.append(buffer, static_cast<size_t>(n));
        } else if (n == 0 || errno != EINTR) {
            break;
        }
    }
    ::close(anPipe[0]);
    int nStatus = 0;
    while (::waitpid(nPid, &nStatus, 0) < 0 && errno == EINTR) {
    }
    result.m_dSeconds = NowSeconds() - dStart;
    std::string u8Report;
    const bool bReport = ReadWholeFile(szReport, u8Report);
    ::unlink(szReport);
    int nChildStatus = -1;
    long nRssKb = 0;
    // The launcher exits with 0 only after writing its report. For "status=4 rss_kb=20480" sscanf
    // converts two fields, giving exit status 4 and a peak of 20480 KiB.
    if (!WIFEXITED(nStatus) || WEXITSTATUS(nStatus) != 0 || !bReport ||
        std::sscanf(u8Report.c_str(), "status=%d rss_kb=%ld", &nChildStatus, &nRssKb) != 2)
        return -1;
    result.m_nPeakRssKb = nRssKb;
    result.m_nExitStatus = nChildStatus;
    return 0;
}

double NowSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

bool ReadWholeFile(const std::string& u8Path, std::string& u8Content) {
    std::ifstream file(u8Path, std::ios::binary);
    if (!file)
        return false;
    std::ostringstream stream;
    // An empty file inserts nothing and sets failbit on stream, but str() is then simply empty and
    // the result is still true.
    stream << file.rdbuf();
    u8Content = stream.str();
    return true;
}

std::string GetProgramFolder() {
    char szPath[4096];
    const ssize_t n = ::readlink("/proc/self/exe", szPath, sizeof szPath - 1);
    if (n <= 0)
        return ".";
    // readlink adds no terminating zero, so the length comes from n.
    std::string u8Path(szPath, static_cast<size_t>(n));
    const size_t nSlash = u8Path.rfind('/');
    return nSlash == std::string::npos ? "." : u8Path.substr(0, nSlash);
}

int CopyBlocks(const std::string& u8In, const std::string& u8Out) {
    const int nIn = ::open(u8In.c_str(), O_RDONLY | O_CLOEXEC);
    const int nOut = ::open(u8Out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (nIn < 0 || nOut < 0)
        return -1;
    std::vector<char> buffer(size_t{1} << 20);
    for (;;) {
        const ssize_t n = ::read(nIn, buffer.data(), buffer.size());
        if (n < 0)
            return -1;
        if (n == 0)
            break;
        // write may take fewer bytes than asked, so the rest of the block is offered again from
        // nDone.
        for (ssize_t nDone = 0; nDone < n;) {
            const ssize_t w = ::write(nOut, buffer.data() + nDone, static_cast<size_t>(n - nDone));
            if (w < 0)
                return -1;
            nDone += w;
        }
    }
    ::close(nIn);
    // close can report a delayed write error, so its result counts towards success.
    return ::close(nOut) == 0 ? 0 : -1;
}

bool ParseProgramBenchArgs(int argc, char** argv, const char* pszProgram, const char* pszCountFlag,
                           int64_t nMinCount, SProgramBenchArgs& args) {
    args.m_u8Cli = GetProgramFolder() + "/../src/cli/corvane-cli";
    // The program name plus name/value pairs makes argc odd; "--reps 5 --dir" gives 4 and is
    // refused.
    bool bKnown = argc % 2 == 1;
    for (int i = 1; bKnown && i + 1 < argc; i += 2) {
        const std::string u8Name = argv[i];
        if (u8Name == "--cli")
            args.m_u8Cli = argv[i + 1];
        else if (u8Name == "--dir")
            args.m_u8Dir = argv[i + 1];
        else if (u8Name == "--reps")
            args.m_nReps = std::atoi(argv[i + 1]);
        else if (u8Name == pszCountFlag)
            args.m_nCount = std::atoll(argv[i + 1]);
        else
            bKnown = false;
    }
    // atoi and atoll give 0 for text that is no number, so "--reps x" fails here.
    if (bKnown && args.m_nReps >= 1 && args.m_nCount >= nMinCount)
        return true;
    std::fprintf(stderr, "usage: %s [%s N] [--reps R] [--dir FOLDER] [--cli PATH]\n", pszProgram,
                 pszCountFlag);
    return false;
}

}  // namespace corvane
