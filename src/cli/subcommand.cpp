/*
 * Registers a named subcommand on the app and tells, after parsing, whether it was chosen.
 */
#include "cli/subcommand.h"

#include <CLI/CLI.hpp>

namespace corvane {

CSubcommand::CSubcommand(CLI::App& app, const char* pszName, const char* pszDescription)
    : m_pCommand(app.add_subcommand(pszName, pszDescription)) {}

bool CSubcommand::IsChosen() const {
    return m_pCommand->parsed();
}

}  // namespace corvane
