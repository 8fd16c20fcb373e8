#include "cli/terminal.h"

#include <iostream>
#include <optional>

#include "platform/terminal.h"

namespace corvane {

namespace {

// Echo off for its lifetime (platform::CInputEchoOff: back on every way out), and the line end
// the terminal did not show once it is back.
class CEchoOff {
public:
    CEchoOff() { m_optEchoOff.emplace(); }
    ~CEchoOff() {
        const bool bWasOff = m_optEchoOff->IsActive();
        m_optEchoOff.reset();
        if (bWasOff)
            std::cerr << '\n';
    }
    CEchoOff(const CEchoOff&) = delete;
    CEchoOff& operator=(const CEchoOff&) = delete;

private:
    std::optional<platform::CInputEchoOff> m_optEchoOff;
};

}  // namespace

bool IsStdinTerminal() {
    return platform::IsTerminal(platform::EStandardStream::kInput);
}
bool IsStdoutTerminal() {
    return platform::IsTerminal(platform::EStandardStream::kOutput);
}
bool IsStderrTerminal() {
    return platform::IsTerminal(platform::EStandardStream::kError);
}

bool ReadInputLine(std::string& u8Line) {
    while (!std::getline(std::cin, u8Line)) {
        if (!platform::WasInputReadInterrupted())
            return false;
        std::cin.clear();  // a Ctrl-C the run takes as its stop: the question goes on waiting
    }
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
