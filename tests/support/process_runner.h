#pragma once

#ifndef _WIN32
#include <sys/types.h>
#endif

#include <map>
#include <string>
#include <vector>

namespace corvane {

struct SProcessResult {
    int m_nExitCode = -1;
    std::string m_u8Stdout;  // with a terminal: everything the terminal showed
    std::string m_u8Stderr;
    int m_nSignal = 0;          // the signal that ended the program, else 0 (always on Windows)
    bool m_bEchoAtEnd = false;  // with a terminal: whether echo was on when the program ended
};

// Runs a program with extra environment variables, feeding u8Input to its standard input,
// and collects its output; ends it after nTimeoutSeconds. Arguments, environment and output
// are UTF-8 on both systems.
SProcessResult RunProcess(const std::vector<std::string>& vecArgs,
                          const std::map<std::string, std::string>& mapEnv,
                          const std::string& u8Input, int nTimeoutSeconds = 60);

#ifdef _WIN32
// A program started with extra environment variables, its standard streams on NUL, and left
// running; ended at destruction when it still runs.
class CStartedProcess {
public:
    CStartedProcess(const std::vector<std::string>& vecArgs,
                    const std::map<std::string, std::string>& mapEnv);
    ~CStartedProcess();
    CStartedProcess(const CStartedProcess&) = delete;
    CStartedProcess& operator=(const CStartedProcess&) = delete;

    bool IsStarted() const { return m_hProcess != nullptr; }
    // Ends the program at once with this exit code (TerminateProcess: nothing of it runs any
    // more, as under SIGKILL) and waits for its end; its exit code, or -1.
    int Kill(unsigned nExitCode);

private:
    void* m_hProcess = nullptr;
};
#else
// Starts a program with extra environment variables, its standard streams on /dev/null, and
// leaves it running: its process id, or -1. The caller waits for it (waitpid).
pid_t StartProcess(const std::vector<std::string>& vecArgs,
                   const std::map<std::string, std::string>& mapEnv);
#endif

// One step of a terminal dialogue: wait until the screen shows strPrompt (after the previous
// step's prompt), then type strTyped.
struct SExchange {
    std::string m_u8Prompt;
    std::string m_u8Typed;
};

// Runs a program on a pseudo-terminal (its standard input, output and error) and answers its
// prompts as a person would; m_u8Stdout holds everything the terminal showed. Windows has no
// pseudo-terminal here: the program is not started, the exit code is -1 and m_u8Stderr says
// why (tests of a terminal skip there first).
SProcessResult RunOnTerminal(const std::vector<std::string>& vecArgs,
                             const std::map<std::string, std::string>& mapEnv,
                             const std::vector<SExchange>& vecDialogue, int nTimeoutSeconds = 60);

}  // namespace corvane
