/*
 * Runs child programs for the tests on a POSIX system: on pipes, on /dev/null, or on a
 * pseudo-terminal. All three ways fork, and the child's side ends in ExecChild, which either
 * becomes the program or exits with 127. RunProcess and RunOnTerminal gather output until it ends
 * or a deadline passes, kill the child at the deadline, and reap it with waitpid afterwards.
 * StartProcess returns at once and leaves the reaping to its caller.
 */
#include "support/process_runner.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>

namespace corvane {

namespace {

// Runs in the forked child, so the environment changes never reach the test program. vecArgs must
// hold at least the program's path, which execv takes as it is, without a search of PATH. After a
// failed exec, _exit leaves out the exit handlers and stdio buffers copied from the parent, which
// would otherwise run or be written twice.
[[noreturn]] void ExecChild(const std::vector<std::string>& vecArgs,
                            const std::map<std::string, std::string>& mapEnv) {
    ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
    // Set after the removal above, so a test can still pass a bus address of its own.
    for (const auto& [strName, strValue] : mapEnv)
        ::setenv(strName.c_str(), strValue.c_str(), 1);
    std::vector<char*> argv;
    for (const std::string& u8Arg : vecArgs)
        argv.push_back(const_cast<char*>(u8Arg.c_str()));
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    ::_exit(127);
}

// Reads the descriptors until both reach their end or the deadline passes.
void Collect(int nOut, int nErr, std::string& u8Out, std::string& u8Err, pid_t pid,
             int nTimeoutSeconds) {
    // One deadline for the whole collection: with 60 seconds allowed and 45 gone, the next poll
    // waits 15 at most, however often output arrives.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(nTimeoutSeconds);
    bool bOutOpen = nOut >= 0, bErrOpen = nErr >= 0;
    while (bOutOpen || bErrOpen) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            ::kill(pid, SIGKILL);
            break;
        }
        // poll skips an entry whose descriptor is negative, so a stream that has ended no longer
        // wakes the loop, while index 0 stays standard output and 1 standard error.
        pollfd fds[2] = {{bOutOpen ? nOut : -1, POLLIN, 0}, {bErrOpen ? nErr : -1, POLLIN, 0}};
        if (::poll(fds, 2, static_cast<int>(left.count())) < 0)
            continue;
        char buffer[4096];
        for (int i = 0; i < 2; ++i) {
            // A hang-up counts as well as data: the read then takes what is left in the pipe, and
            // a later one returns 0, which closes the stream here.
            if (fds[i].fd < 0 || fds[i].revents == 0)
                continue;
            const ssize_t n = ::read(fds[i].fd, buffer, sizeof(buffer));
            if (n > 0) {
                (i == 0 ? u8Out : u8Err).append(buffer, static_cast<size_t>(n));
            } else {
                (i == 0 ? bOutOpen : bErrOpen) = false;
            }
        }
    }
}

}  // namespace

SProcessResult RunProcess(const std::vector<std::string>& vecArgs,
                          const std::map<std::string, std::string>& mapEnv,
                          const std::string& u8Input, int nTimeoutSeconds) {
    SProcessResult result;
    int aIn[2], aOut[2], aErr[2];
    // Close-on-exec drops the original descriptors in the child, while the copies dup2 makes do
    // not carry the flag. A child that kept aIn[1] would hold its own input open and never read
    // its end.
    if (::pipe2(aIn, O_CLOEXEC) != 0 || ::pipe2(aOut, O_CLOEXEC) != 0 ||
        ::pipe2(aErr, O_CLOEXEC) != 0)
        return result;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(aIn[0], 0);
        ::dup2(aOut[1], 1);
        ::dup2(aErr[1], 2);
        ExecChild(vecArgs, mapEnv);
    }
    ::close(aIn[0]);
    ::close(aOut[1]);
    ::close(aErr[1]);
    ::signal(SIGPIPE, SIG_IGN);
    // SIGPIPE is ignored by now, so a child that ended without reading makes the write fail
    // instead of ending the test program.
    if (!u8Input.empty()) {
        const ssize_t n = ::write(aIn[1], u8Input.data(), u8Input.size());
        (void)n;
    }
    ::close(aIn[1]);
    Collect(aOut[0], aErr[0], result.m_u8Stdout, result.m_u8Stderr, pid, nTimeoutSeconds);
    ::close(aOut[0]);
    ::close(aErr[0]);
    int nStatus = 0;
    ::waitpid(pid, &nStatus, 0);
    result.m_nExitCode = WIFEXITED(nStatus) ? WEXITSTATUS(nStatus) : -1;
    return result;
}

pid_t StartProcess(const std::vector<std::string>& vecArgs,
                   const std::map<std::string, std::string>& mapEnv) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int nNull = ::open("/dev/null", O_RDWR);
        for (int nFd = 0; nFd < 3; ++nFd)
            ::dup2(nNull, nFd);
        ExecChild(vecArgs, mapEnv);
    }
    return pid;
}

SProcessResult RunOnTerminal(const std::vector<std::string>& vecArgs,
                             const std::map<std::string, std::string>& mapEnv,
                             const std::vector<SExchange>& vecDialogue, int nTimeoutSeconds) {
    SProcessResult result;
    int nMaster = -1;
    const pid_t pid = ::forkpty(&nMaster, nullptr, nullptr, nullptr);
    if (pid == 0)
        ExecChild(vecArgs, mapEnv);
    if (pid < 0)
        return result;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(nTimeoutSeconds);
    std::string& u8Screen = result.m_u8Stdout;
    // Where the search for the next prompt starts. "Name: " found at 0 moves it to 6, so a
    // dialogue with the same prompt twice waits for its second showing.
    size_t nSearchFrom = 0;
    size_t nStep = 0;
    for (;;) {
        if (nStep < vecDialogue.size()) {
            const size_t nFound = u8Screen.find(vecDialogue[nStep].m_u8Prompt, nSearchFrom);
            if (nFound != std::string::npos) {
                nSearchFrom = nFound + vecDialogue[nStep].m_u8Prompt.size();
                const std::string& u8Typed = vecDialogue[nStep].m_u8Typed;
                const ssize_t n = ::write(nMaster, u8Typed.data(), u8Typed.size());
                (void)n;
                ++nStep;
                // One read can bring several prompts, so the next step is looked for before
                // polling again; the program may be silent until it is answered.
                continue;
            }
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            ::kill(pid, SIGKILL);
            break;
        }
        pollfd fd = {nMaster, POLLIN, 0};
        if (::poll(&fd, 1, static_cast<int>(left.count())) <= 0)
            continue;
        char buffer[4096];
        const ssize_t n = ::read(nMaster, buffer, sizeof(buffer));
        if (n <= 0)
            break;  // the program ended and closed the terminal
        u8Screen.append(buffer, static_cast<size_t>(n));
    }
    // Asked through the master before it is closed; it reports the modes the program left on its
    // terminal.
    termios settings{};
    result.m_bEchoAtEnd =
        ::tcgetattr(nMaster, &settings) == 0 && (settings.c_lflag & static_cast<tcflag_t>(ECHO));
    ::close(nMaster);
    int nStatus = 0;
    ::waitpid(pid, &nStatus, 0);
    result.m_nExitCode = WIFEXITED(nStatus) ? WEXITSTATUS(nStatus) : -1;
    result.m_nSignal = WIFSIGNALED(nStatus) ? WTERMSIG(nStatus) : 0;
    return result;
}

}  // namespace corvane
