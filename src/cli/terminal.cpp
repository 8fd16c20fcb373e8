#include "cli/terminal.h"

#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>

namespace corvane {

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
    termios saved{};
    const bool bTerminal = IsStdinTerminal() && ::tcgetattr(STDIN_FILENO, &saved) == 0;
    if (bTerminal) {
        termios quiet = saved;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        ::tcsetattr(STDIN_FILENO, TCSANOW, &quiet);  // keep typed-ahead input
    }
    std::cerr << u8Prompt << std::flush;
    const bool bRead = ReadInputLine(u8Line);
    if (bTerminal) {
        ::tcsetattr(STDIN_FILENO, TCSANOW, &saved);
        std::cerr << '\n';
    }
    return bRead;
}

bool Prompt(const std::string& u8Prompt, std::string& u8Answer) {
    std::cerr << u8Prompt << std::flush;
    return ReadInputLine(u8Answer);
}

}  // namespace corvane
