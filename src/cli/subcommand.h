#pragma once

namespace CLI {
class App;
}

namespace corvane {

// A named command of corvane-cli ("login", "cache", ...): declared on the app when made, its
// options declared by the command that derives from it. CLI11 writes into the command's
// members, so it stays in place until it has run.
class CSubcommand {
public:
    CSubcommand(const CSubcommand&) = delete;
    CSubcommand& operator=(const CSubcommand&) = delete;

    // Whether the command line chose this command.
    bool IsChosen() const;

protected:
    CSubcommand(CLI::App& app, const char* pszName, const char* pszDescription);
    ~CSubcommand() = default;

    // The subcommand, to declare its options on.
    CLI::App& GetCommand() const { return *m_pCommand; }

private:
    CLI::App* m_pCommand;
};

}  // namespace corvane
