#pragma once

#include <string>

namespace corvane {

// Small helpers over the process's standard streams.
bool IsStdinTerminal();
bool IsStdoutTerminal();
bool IsStderrTerminal();

// Reads one line from standard input without its line end; false at the end of input.
bool ReadInputLine(std::string& u8Line);
// Shows the prompt and reads one line with echo switched off when standard input is a
// terminal; echo goes off before the prompt shows, so nothing typed at once is echoed. Echo
// comes back on every way out; Ctrl-C (or another ending signal) then ends the program.
bool ReadSecretLine(const std::string& u8Prompt, std::string& u8Line);

// Writes a prompt to standard error and reads the answer line.
bool Prompt(const std::string& u8Prompt, std::string& u8Answer);

}  // namespace corvane
