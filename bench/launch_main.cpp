// Runs a command and writes its exit status and peak resident set to a report file:
// corvane-bench-launch REPORT COMMAND [ARGS...]
//
// The peak a parent learns from wait4 includes the memory of the process that started the
// child before it executed the command. This small program starts the command itself, so
// that what it reports is the command's own peak, not that of the benchmark driver.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: corvane-bench-launch REPORT COMMAND [ARGS...]\n");
        return 2;
    }
    const pid_t nPid = ::fork();
    if (nPid < 0)
        return 1;
    if (nPid == 0) {
        ::execv(argv[2], argv + 2);
        std::perror(argv[2]);
        ::_exit(127);
    }
    int nStatus = 0;
    struct rusage usage {};
    while (::wait4(nPid, &nStatus, 0, &usage) < 0 && errno == EINTR) {
    }
    FILE* pReport = std::fopen(argv[1], "w");
    if (!pReport)
        return 1;
    std::fprintf(pReport, "status=%d rss_kb=%ld\n", WIFEXITED(nStatus) ? WEXITSTATUS(nStatus) : -1,
                 usage.ru_maxrss);
    return std::fclose(pReport) == 0 ? 0 : 1;
}
