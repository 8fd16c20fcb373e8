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

bool ReadInputLine(std::string& strLine) {
    if (!std::getline(std::cin, strLine))
        return false;
    if (!strLine.empty() && strLine.back() == '\r')
        strLine.pop_back();
    return true;
}

bool ReadSecretLine(const std::string& strPrompt, std::string& strLine) {
    termios saved{};
    const bool bTerminal = IsStdinTerminal() && ::tcgetattr(STDIN_FILENO, &saved) == 0;
    if (bTerminal) {
        termios quiet = saved;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        ::tcsetattr(STDIN_FILENO, TCSANOW, &quiet);  // keep typed-ahead input
    }
    std::cerr << strPrompt << std::flush;
    const bool bRead = ReadInputLine(strLine);
    if (bTerminal) {
        ::tcsetattr(STDIN_FILENO, TCSANOW, &saved);
        std::cerr << '\n';
    }
    return bRead;
}

bool Prompt(const std::string& strPrompt, std::string& strAnswer) {
    std::cerr << strPrompt << std::flush;
    return ReadInputLine(strAnswer);
}

}  // namespace corvane
