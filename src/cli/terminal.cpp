#include "cli/terminal.h"

#include <termios.h>
#include <unistd.h>

#include <array>
#include <csignal>
#include <cstdio>
#include <iostream>

namespace corvane {

namespace {

// The terminal's settings while echo is off, for the signal handler to put back.
termios s_savedTerminal{};

constexpr std::array<int, 4> kEndingSignals = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// A signal that ends the program while echo is off: echo comes back first, then the signal
// takes its default course (the program ends as it would have).
void RestoreTerminalAndRaise(int nSignal) {
    ::tcsetattr(STDIN_FILENO, TCSANOW, &s_savedTerminal);
    ::signal(nSignal, SIG_DFL);
    ::raise(nSignal);
}

// Echo off for its lifetime; the terminal's settings come back on every way out: the end of
// the scope, an exception, and the signals that end the program.
class CEchoOff {
public:
    CEchoOff() {
        m_bActive = IsStdinTerminal() && ::tcgetattr(STDIN_FILENO, &s_savedTerminal) == 0;
        if (!m_bActive)
            return;
        struct sigaction action {};
        action.sa_handler = RestoreTerminalAndRaise;
        sigemptyset(&action.sa_mask);
        for (size_t i = 0; i < kEndingSignals.size(); ++i)
            ::sigaction(kEndingSignals[i], &action, &m_aPrevious[i]);
        termios quiet = s_savedTerminal;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        ::tcsetattr(STDIN_FILENO, TCSANOW, &quiet);  // keep typed-ahead input
    }
    ~CEchoOff() {
        if (!m_bActive)
            return;
        ::tcsetattr(STDIN_FILENO, TCSANOW, &s_savedTerminal);
        for (size_t i = 0; i < kEndingSignals.size(); ++i)
            ::sigaction(kEndingSignals[i], &m_aPrevious[i], nullptr);
        std::cerr << '\n';
    }
    CEchoOff(const CEchoOff&) = delete;
    CEchoOff& operator=(const CEchoOff&) = delete;

private:
    bool m_bActive = false;
    std::array<struct sigaction, kEndingSignals.size()> m_aPrevious{};
};

}  // namespace

bool IsStdinTerminal() {
    return ::isatty(STDIN_FILENO) == 1;
}
bool IsStdoutTerminal() {
    return ::isatty(STDOUT_FILENO) == 1;
}
bool IsStderrTerminal() {
    return ::isatty(STDERR_FILENO) == 1;
}

bool ReadInputLine(std::string& u8Line) {
    if (!std::getline(std::cin, u8Line))
        return false;
    if (!u8Line.empty() && u8Line.back() == '\r')
        u8Line.pop_back();
    return true;
}

bool ReadSecretLine(const std::string& u8Prompt, std::string& u8Line) {
    const CEchoOff echoOff;
    std::cerr << u8Prompt << std::flush;
    return ReadInputLine(u8Line);
}

bool Prompt(const std::string& u8Prompt, std::string& u8Answer) {
    std::cerr << u8Prompt << std::flush;
    return ReadInputLine(u8Answer);
}

}  // namespace corvane
