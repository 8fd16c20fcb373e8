// corvane-cli: one Autofill run from the command line, plus storing and erasing the callbook
// credentials and looking after the saved answers. Each command declares its own options and
// runs itself; this file only chooses among them.
#include <CLI/CLI.hpp>

#include <iostream>
#include <string>

#include "app/settings_store.h"
#include "callbook/secret_memory.h"
#include "cli/cache_command.h"
#include "cli/check_command.h"
#include "cli/exit_status.h"
#include "cli/login_command.h"
#include "cli/reset_login_command.h"
#include "cli/run_command.h"
#include "corvane_version.h"
#include "platform/terminal.h"

namespace corvane {
namespace {

int Main(int argc, char** argv) {
    // A password may be typed, read or sent at any time from here: no core dump may hold it.
    KeepSecretsFromDumps();
    CLI::App app{"Corvane: fills the station data of an ADIF log from a callbook.", "corvane-cli"};
    app.set_version_flag("--version", std::string("corvane-cli ") + kVersionUtf8);
    // The same options on every system: CLI11 would read "/x" as an option on Windows, where it
    // is a path from the root of the current drive.
    app.allow_windows_style_options(false);
    // Set before the subcommands are declared: they take the footer over.
    app.footer(
        "Exit status: 0 completed, 1 failed, 3 aborted, 2 usage error, 4 completed but some "
        "lookups got no answer or were left for another run (--max-lookups, or the service "
        "refused further lookups).\n"
        "Options not given take the selections stored by the desktop program.\n"
        "Ask shows each difference and reads a letter: r replaces, l or Enter leaves it, a "
        "aborts; R and L do the same for that field for the rest of the run; ? lists them.");

    // Every error starts with the program's name, CLI11's own too.
    app.failure_message([](const CLI::App*, const CLI::Error& e) {
        return std::string("corvane-cli: ") + e.what() +
               "\nRun with --help for more information.\n";
    });

    CRunCommand run(app);
    CLoginCommand login(app);
    CResetLoginCommand resetLogin(app);
    CCacheCommand cache(app);
    CCheckCommand check(app);

    try {
        app.parse(argc, argv);
    } catch (const CLI::Success& e) {
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        app.exit(e);
        return kExitUsage;
    }
    // The run's options are checked whichever command was chosen, as the parser checks them.
    if (run.CheckOptions() != 0)
        return kExitUsage;

    if (cache.IsChosen())
        return cache.Run();
    CQSettingsProfileStore profile;
    if (check.IsChosen())
        return check.Run(profile);
    if (login.IsChosen())
        return login.Run(profile);
    if (resetLogin.IsChosen())
        return resetLogin.Run(profile);
    return run.Run(profile);
}

}  // namespace
}  // namespace corvane

int main(int argc, char** argv) {
    // No exception may end the program unexplained (a run's own are caught in RunAutofill).
    try {
        corvane::platform::PrepareTerminalOutput();
        return corvane::Main(argc, argv);
    } catch (const std::exception& e) {
        std::cerr << "corvane-cli: " << e.what() << '\n';
    } catch (...) {
        std::cerr << "corvane-cli: an unexpected error ended the program\n";
    }
    return corvane::kExitFailed;
}
