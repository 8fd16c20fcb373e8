// corvane-cli: one Autofill run from the command line, plus storing and erasing the callbook
// credentials.
#include <fcntl.h>
#include <strings.h>
#include <unistd.h>
#include <CLI/CLI.hpp>

#include <array>
#include <cerrno>
#include <cstring>
#include <iostream>
#include <memory>
#include <optional>

#include "adif/code_page.h"
#include "adif/dxcc_table.h"
#include "adif/file_encoding.h"
#include "adif/text.h"
#include "app/settings_store.h"
#include "cache/answer_cache.h"
#include "callbook/credentials.h"
#include "callbook/settings.h"
#include "cli/cache_command.h"
#include "cli/credentials_prompt.h"
#include "cli/review_commands.h"
#include "cli/stop_on_interrupt.h"
#include "cli/terminal.h"
#include "cli/terminal_ui.h"
#include "corvane_version.h"
#include "run/autofill.h"
#include "run/autofill_run.h"

namespace corvane {
namespace {

constexpr int kExitCompleted = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;
constexpr int kExitAborted = 3;
constexpr int kExitLookupsFailed = 4;

struct SPolicyOption {
    const char* m_pszFlag;
    const char* m_pszHelp;
    EPolicy CFillOptions::*m_pMember;
};

const std::array<SPolicyOption, 8> kPolicyOptions = {{
    {"--grid", "Grid Location policy", &CFillOptions::m_eGrid},
    {"--county", "County policy", &CFillOptions::m_eCounty},
    {"--state", "State policy", &CFillOptions::m_eState},
    {"--dxcc", "DXCC Country policy", &CFillOptions::m_eDXCC},
    {"--cq", "CQ Zone policy", &CFillOptions::m_eCQ},
    {"--qth", "QTH policy", &CFillOptions::m_eQTH},
    {"--name", "Name policy", &CFillOptions::m_eName},
    {"--latlong", "Lat/Long policy", &CFillOptions::m_eLatLong},
}};

int ExitCodeOf(ERunOutcome eOutcome) {
    switch (eOutcome) {
        case ERunOutcome::kCompleted:
            return kExitCompleted;
        case ERunOutcome::kCompletedWithFailures:
            return kExitLookupsFailed;
        case ERunOutcome::kFailed:
            return kExitFailed;
        case ERunOutcome::kAborted:
            break;
    }
    return kExitAborted;
}

// Accepts one of the items in any letter case and gives the item's own spelling.
CLI::Validator ItemOf(const std::vector<std::string>& vecItems) {
    std::map<std::string, std::string> mapItems;
    for (const std::string& u8Item : vecItems)
        mapItems[u8Item] = u8Item;
    return CLI::CheckedTransformer(mapItems, CLI::ignore_case).description("");
}

// A policy value in any letter case as "No", "Yes" or "Ask"; false for anything else.
bool NormalizePolicyName(std::string& u8Value) {
    for (const char* pszName : {"No", "Yes", "Ask"}) {
        if (::strcasecmp(u8Value.c_str(), pszName) == 0) {
            u8Value = pszName;
            return true;
        }
    }
    return false;
}

// Whether the input can be opened for reading; says why not on standard error.
bool CheckInputReadable(const std::string& u8Input) {
    const int nFile = ::open(u8Input.c_str(), O_RDONLY | O_CLOEXEC);
    if (nFile < 0) {
        const int nError = errno;
        std::cerr << "corvane-cli: cannot read " << u8Input << ": " << std::strerror(nError)
                  << '\n';
        return false;
    }
    ::close(nFile);
    return true;
}

// The site a login without a stored one offers: QRZ for the primary, the service the primary
// is not for the fallback.
std::u16string GetDefaultSite(IProfileStore& profile, ECallbookRole eRole) {
    if (eRole == ECallbookRole::kPrimary)
        return kSiteLabelQRZ;
    return LoadCredentials(profile).m_strSite == kSiteLabelHamQTH ? kSiteLabelQRZ
                                                                  : kSiteLabelHamQTH;
}

int RunLogin(IProfileStore& profile, const std::optional<std::string>& site,
             const std::optional<std::string>& user, bool bPasswordStdin, bool bFallback) {
    const ECallbookRole eRole = bFallback ? ECallbookRole::kFallback : ECallbookRole::kPrimary;
    if (!site && !user && !bPasswordStdin) {
        if (!IsStdinTerminal()) {
            std::cerr << "corvane-cli login: no terminal to ask on; give --site, --user and "
                         "--password-stdin\n";
            return kExitUsage;
        }
        if (!(bFallback ? PromptFallbackCredentials(profile, u"") : PromptCredentials(profile))) {
            std::cerr << "Cancelled; nothing stored.\n";
            return kExitFailed;
        }
        std::cerr << "Credentials stored.\n";
        return kExitCompleted;
    }
    std::string u8Site = site.value_or("");
    std::string u8User = user.value_or("");
    std::string u8Password;
    const bool bCanAsk = IsStdinTerminal() && !bPasswordStdin;
    if (!site) {
        // Without --site the stored site stays; it is also the prompt's default.
        std::string u8StoredSite = ToUtf8(LoadCredentials(profile, eRole).m_strSite);
        if (u8StoredSite.empty())
            u8StoredSite = ToUtf8(GetDefaultSite(profile, eRole));
        if (!bCanAsk) {
            u8Site = u8StoredSite;
        } else if (!Prompt("Site [" + u8StoredSite + "]: ", u8Site)) {
            return kExitFailed;
        } else if (u8Site.empty()) {
            u8Site = u8StoredSite;
        }
    }
    if (!user) {
        if (!bCanAsk) {
            std::cerr << "corvane-cli login: --user is needed when there is no terminal\n";
            return kExitUsage;
        }
        if (!Prompt("User ID: ", u8User))
            return kExitFailed;
    }
    if (bPasswordStdin) {
        if (!ReadInputLine(u8Password))
            u8Password.clear();
    } else {
        if (!IsStdinTerminal()) {
            std::cerr << "corvane-cli login: use --password-stdin when there is no terminal\n";
            return kExitUsage;
        }
        if (!ReadSecretLine("Password: ", u8Password))
            return kExitFailed;
    }
    StoreCredentials(profile, {FromUtf8(u8Site), FromUtf8(u8User), FromUtf8(u8Password)}, eRole);
    std::cerr << "Credentials stored.\n";
    return kExitCompleted;
}

int RunResetLogin(IProfileStore& profile, bool bYes) {
    if (!bYes) {
        std::cerr << "WARNING: This will erase any Site selection, User ID, and Password that has "
                     "been saved on this computer.\n";
        if (!IsStdinTerminal()) {
            std::cerr << "Nothing erased: no terminal to ask on (use --yes).\n";
            return kExitFailed;
        }
        std::string u8Answer;
        if (!Prompt("Erase Info or Cancel? [e/C]: ", u8Answer) ||
            (u8Answer != "e" && u8Answer != "E")) {
            std::cerr << "Nothing erased.\n";
            return kExitFailed;
        }
    }
    EraseCredentials(profile);
    EraseFallbackCredentials(profile);
    std::cerr << "Login information erased.\n";
    return kExitCompleted;
}

int Main(int argc, char** argv) {
    CLI::App app{"Corvane: fills the station data of an ADIF log from a callbook.", "corvane-cli"};
    app.set_version_flag("--version", std::string("corvane-cli ") + kVersionUtf8);
    app.footer(
        "Exit status: 0 completed, 1 failed, 3 aborted, 2 usage error, 4 completed but some "
        "lookups got no answer.\n"
        "Options not given take the selections stored by the desktop program.");

    std::string u8Input;
    std::string u8Output;
    bool bOverwrite = false;
    std::optional<std::string> codePage;
    std::optional<std::string> multiline;
    std::array<std::optional<std::string>, 8> policies;
    app.add_option("INPUT", u8Input, "input ADIF file");
    app.add_option("OUTPUT", u8Output, "output ADIF file");
    app.add_flag("--overwrite", bOverwrite, "overwrite an existing output file without asking");
    std::string u8CodePages;
    for (const char* pszName : kCommonCodePages)
        u8CodePages += std::string(u8CodePages.empty() ? "" : ", ") + pszName;
    app.add_option("--codepage", codePage,
                   "encoding of the files: auto (UTF-8 when the input is UTF-8, else " +
                       std::string(CCodePage::kDefaultName) + "), UTF-8, or a single-byte code " +
                       "page such as " + u8CodePages + " (default: the " +
                       ToUtf8(settings::kCodePage.m_pszEntry) + " setting, else " +
                       ToUtf8(settings::kCodePage.m_pszDefault) + ")")
        ->type_name("NAME");
    app.add_option("--multiline", multiline, "separator of composed address lines")
        ->transform(ItemOf({"CRLF", "CR", "LF"}))
        ->type_name("CRLF|CR|LF");
    std::optional<int> concurrency;
    bool bNoReuse = false;
    app.add_option("--concurrency", concurrency,
                   "lookups in flight at most, 1 for one after another (default: the " +
                       ToUtf8(settings::kConcurrency.m_pszEntry) + " setting, else " +
                       std::to_string(settings::kConcurrency.m_nDefault) + ")")
        ->check(CLI::Range(1, CRunOptions::kMaxConcurrency).description(""))
        ->type_name("1-" + std::to_string(CRunOptions::kMaxConcurrency));
    // A baseline for measurements: every record looked up anew, one after another.
    app.add_flag("--no-reuse", bNoReuse)->group("");
    bool bNoHomeCall = false;
    app.add_flag("--no-home-call", bNoHomeCall,
                 "no home-call lookups for portable calls that are not found (default: the " +
                     ToUtf8(settings::kPortableHomeCall.m_pszEntry) + " setting)");
    for (size_t i = 0; i < kPolicyOptions.size(); ++i) {
        // Checked after parsing, to name the option in plain words.
        app.add_option(kPolicyOptions[i].m_pszFlag, policies[i], kPolicyOptions[i].m_pszHelp)
            ->type_name("No|Yes|Ask");
    }

    // Review: a plan instead of an output, the plan's decisions applied, a change report.
    std::optional<std::string> reviewPlan;
    std::optional<std::string> applyPlan;
    std::optional<std::string> reportPath;
    CLI::Option* pReview = app.add_option("--review", reviewPlan,
                                          "look up and fill INPUT, then write the proposed changes "
                                          "to PLAN.csv instead of an output (no OUTPUT)")
                               ->type_name("PLAN.csv");
    app.add_option("--apply", applyPlan,
                   "write OUTPUT from INPUT with the accept/reject decisions of PLAN.csv, "
                   "without lookups")
        ->type_name("PLAN.csv")
        ->excludes(pReview);
    app.add_option("--report", reportPath, "write every field changed to CHANGES.csv")
        ->type_name("CHANGES.csv");

    CLI::App* pLogin = app.add_subcommand("login", "store the callbook site, user ID and password");
    std::optional<std::string> loginSite;
    std::optional<std::string> loginUser;
    bool bPasswordStdin = false;
    pLogin->add_option("--site", loginSite, "site label: QRZ.com or HamQTH");
    pLogin->add_option("--user", loginUser, "user ID at the callbook");
    pLogin->add_flag("--password-stdin", bPasswordStdin,
                     "read the password as one line from stdin");
    bool bLoginFallback = false;
    pLogin->add_flag("--fallback", bLoginFallback,
                     "store the fallback callbook's site, user ID and password");

    CLI::App* pReset = app.add_subcommand(
        "reset-login", "erase the stored site, user ID and password (the fallback's too)");
    bool bYes = false;
    pReset->add_flag("--yes", bYes, "erase without asking");

    // Saved answers.
    std::optional<int> cacheDays;
    bool bOffline = false;
    bool bRefresh = false;
    app.add_option("--cache-days", cacheDays,
                   "days a saved answer is used instead of a request, 0 for none (default: the " +
                       ToUtf8(settings::kCacheDays.m_pszEntry) + " setting, else " +
                       std::to_string(settings::kCacheDays.m_nDefault) + ")")
        ->check(CLI::Range(0, 36500).description(""))
        ->type_name("DAYS");
    CLI::Option* pOffline = app.add_flag(
        "--offline", bOffline,
        "no login and no request: saved answers only; calls without one count as failed");
    app.add_flag("--refresh", bRefresh,
                 "ask the service for every call and update the saved answers")
        ->excludes(pOffline);
    CLI::App* pCache = app.add_subcommand("cache", "show or drop the saved answers");
    std::string u8CacheAction;
    std::string u8CacheCall;
    pCache->add_option("ACTION", u8CacheAction, "stats, clear, or forget CALL")
        ->required()
        ->check(CLI::IsMember({"stats", "clear", "forget"}).description(""));
    pCache->add_option("CALL", u8CacheCall, "the call sign whose saved answers forget drops");

    try {
        app.parse(argc, argv);
    } catch (const CLI::Success& e) {
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        app.exit(e);
        return kExitUsage;
    }
    for (size_t i = 0; i < kPolicyOptions.size(); ++i) {
        if (policies[i] && !NormalizePolicyName(*policies[i])) {
            std::cerr << "corvane-cli: " << kPolicyOptions[i].m_pszFlag
                      << " must be No, Yes or Ask\n";
            return kExitUsage;
        }
    }

    if (pCache->parsed()) {
        if ((u8CacheAction == "forget") == u8CacheCall.empty()) {
            std::cerr << "corvane-cli cache: forget needs a CALL, stats and clear take none\n";
            return kExitUsage;
        }
        return RunCacheCommand(CAnswerCache::GetDefaultPath(), u8CacheAction, u8CacheCall,
                               std::cout, std::cerr) == 0
                   ? kExitCompleted
                   : kExitFailed;
    }

    CQSettingsProfileStore profile;
    if (pLogin->parsed())
        return RunLogin(profile, loginSite, loginUser, bPasswordStdin, bLoginFallback);
    if (pReset->parsed())
        return RunResetLogin(profile, bYes);

    if (reviewPlan && (u8Input.empty() || !u8Output.empty())) {
        std::cerr << "corvane-cli: --review takes INPUT only (see --help)\n";
        return kExitUsage;
    }
    if (!reviewPlan && (u8Input.empty() || u8Output.empty())) {
        std::cerr << "corvane-cli: INPUT and OUTPUT are required (see --help)\n";
        return kExitUsage;
    }
    if (applyPlan) {
        // The plan's own run decided the changes: no lookups, options or code page here.
        const CDXCCTable dxccTable;
        CTerminalUi applyUi(profile, dxccTable, bOverwrite);
        return ExitCodeOf(RunApplyCommand(*applyPlan, u8Input, u8Output, reportPath, applyUi));
    }

    const std::string u8CodePage =
        codePage.value_or(ToUtf8(ReadSetting(profile, settings::kCodePage)));
    std::string u8Error;
    SEncodingSetting encoding;
    if (ParseEncodingSetting(u8CodePage, encoding, u8Error) != 0) {
        std::cerr << "corvane-cli: " << u8Error << "; choose auto, UTF-8 or a single-byte code "
                  << "page such as windows-1252, windows-1250, windows-1251 or ISO-8859-1\n";
        return kExitUsage;
    }

    const CDXCCTable dxccTable;
    CTerminalUi ui(profile, dxccTable, bOverwrite);
    const CStopOnInterrupt stopOnInterrupt;  // Ctrl-C stops the run as Stop does
    CRunOptions options;
    options.m_pCodePage = encoding.m_pCodePage.get();
    options.m_eEncoding = encoding.m_eChoice;
    if (concurrency)
        options.m_nConcurrency = *concurrency;
    options.m_bReuseLookups = !bNoReuse;
    options.m_bNoHomeCall = bNoHomeCall;
    if (cacheDays)
        options.m_nCacheDays = *cacheDays;
    options.m_bOffline = bOffline;
    options.m_bRefresh = bRefresh;
    options.m_bCountRecords = ui.ShowsProgress();
    CSelectorSettings settings;
    settings.Load(profile);
    GatherOptions(settings, options.m_fill);
    if (multiline)
        options.m_fill.m_strSeparator = GetSeparator(FromUtf8(*multiline));
    bool bAsks = false;
    for (size_t i = 0; i < kPolicyOptions.size(); ++i) {
        EPolicy& ePolicy = options.m_fill.*(kPolicyOptions[i].m_pMember);
        if (policies[i])
            ePolicy = ParsePolicy(FromUtf8(*policies[i]));
        bAsks = bAsks || ePolicy == EPolicy::kAsk;
    }
    if (bAsks && !reviewPlan && !IsStdinTerminal()) {
        if (!CheckInputReadable(u8Input))
            return kExitFailed;  // as the run itself fails on an input it cannot read
        std::cerr << "corvane-cli: an Ask policy needs a terminal to ask on; choose No or Yes for "
                     "every field when standard input is not a terminal\n";
        return kExitUsage;
    }

    if (reviewPlan)
        return ExitCodeOf(RunReviewCommand(options, *reviewPlan, u8Input, reportPath, ui, profile));
    if (reportPath)
        return ExitCodeOf(RunWithReport(options, u8Input, u8Output, *reportPath, ui, profile));
    return ExitCodeOf(RunAutofill(options, u8Input, u8Output, ui, profile));
}

}  // namespace
}  // namespace corvane

int main(int argc, char** argv) {
    // No exception may end the program unexplained (a run's own are caught in RunAutofill).
    try {
        return corvane::Main(argc, argv);
    } catch (const std::exception& e) {
        std::cerr << "corvane-cli: " << e.what() << '\n';
    } catch (...) {
        std::cerr << "corvane-cli: an unexpected error ended the program\n";
    }
    return corvane::kExitFailed;
}
