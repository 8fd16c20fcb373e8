#pragma once

#include <map>
#include <string>
#include <vector>

namespace corvane {

struct SProcessResult {
    int m_nExitCode = -1;
    std::string m_strStdout;  // with a terminal: everything the terminal showed
    std::string m_strStderr;
};

// Runs a program with extra environment variables, feeding strInput to its standard input,
// and collects its output; ends it after nTimeoutSeconds. With bTerminal the program gets a
// pseudo-terminal as its standard input, output and error (input is typed ahead).
SProcessResult RunProcess(const std::vector<std::string>& vecArgs,
                          const std::map<std::string, std::string>& mapEnv,
                          const std::string& strInput, bool bTerminal = false,
                          int nTimeoutSeconds = 60);

}  // namespace corvane
