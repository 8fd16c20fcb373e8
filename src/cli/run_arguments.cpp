/*
 * Declares a run's options with CLI11 and turns the parsed values into CRunOptions. The Add
 * methods bind members that the parser fills; CheckPolicies then brings the policy names to one
 * spelling, and GetRunOptions merges what was given with the stored selections. CheckPolicies has
 * to come before GetRunOptions, which hands the policy values on without checking them. One table
 * ties each policy flag to its field and serves declaring, checking, merging and AsksAny alike.
 */
#include "cli/run_arguments.h"

#include <strings.h>
#include <CLI/CLI.hpp>

#include <algorithm>
#include <iostream>
#include <map>

#include "adif/code_page.h"
#include "adif/text.h"
#include "callbook/settings.h"

namespace corvane {

namespace {

// One policy option: its flag, its help text and the CFillOptions field it sets. The pointer to
// member lets a single loop read or write the right field for each row.
struct SPolicyOption {
    const char* m_pszFlag;
    const char* m_pszHelp;
    EPolicy CFillOptions::*m_pMember;
};

// A row's index is also its index in m_policies, and both follow kPolicyCount. A new policy needs
// the count raised as well; a count larger than the number of rows would leave entries with null
// pointers.
const std::array<SPolicyOption, CRunArguments::kPolicyCount> kPolicyOptions = {{
    {"--grid", "Grid Location policy", &CFillOptions::m_eGrid},
    {"--county", "County policy", &CFillOptions::m_eCounty},
    {"--state", "State policy", &CFillOptions::m_eState},
    {"--dxcc", "DXCC Country policy", &CFillOptions::m_eDXCC},
    {"--cq", "CQ Zone policy", &CFillOptions::m_eCQ},
    {"--qth", "QTH policy", &CFillOptions::m_eQTH},
    {"--name", "Name policy", &CFillOptions::m_eName},
    {"--latlong", "Lat/Long policy", &CFillOptions::m_eLatLong},
}};

// A count of up to nine digits (it is held in an int); the error names the value as given.
CLI::Validator WholeNumberFromZero() {
    // CLI11 takes an empty result as valid and any other text as the error. The empty description
    // adds nothing to the help.
    return CLI::Validator(
        [](std::string& u8Value) -> std::string {
            // Nine digits at most keep the value within a 32-bit int: 999999999 passes, while
            // 1000000000, -1 and an empty value are refused. Leading zeros pass, as in 007.
            const bool bDigits = !u8Value.empty() && u8Value.size() <= 9 &&
                                 std::all_of(u8Value.begin(), u8Value.end(),
                                             [](char ch) { return ch >= '0' && ch <= '9'; });
            return bDigits ? std::string() : u8Value + " is not a whole number from 0 up";
        },
        "");
}

// Accepts one of the items in any letter case and gives the item's own spelling.
CLI::Validator ItemOf(const std::vector<std::string>& vecItems) {
    // Each item maps to itself, so the lookup that ignores case turns crlf into CRLF, and a value
    // not in the map is refused.
    std::map<std::string, std::string> mapItems;
    for (const std::string& u8Item : vecItems)
        mapItems[u8Item] = u8Item;
    // The description is emptied because the options that use this list their choices in the type
    // name.
    return CLI::CheckedTransformer(mapItems, CLI::ignore_case).description("");
}

// A policy value in any letter case as "No", "Yes" or "Ask"; false for anything else.
bool NormalizePolicyName(std::string& u8Value) {
    for (const char* pszName : {"No", "Yes", "Ask"}) {
        // The whole word has to match: ask becomes Ask, but y or a value with a trailing space is
        // refused.
        if (::strcasecmp(u8Value.c_str(), pszName) == 0) {
            u8Value = pszName;
            return true;
        }
    }
    return false;
}

}  // namespace

void CRunArguments::AddOptions(CLI::App& app) {
    std::string u8CodePages;
    for (const char* pszName : kCommonCodePages)
        u8CodePages += std::string(u8CodePages.empty() ? "" : ", ") + pszName;
    app.add_option("--codepage", m_codePage,
                   "encoding of the files: auto (UTF-8 when the input is UTF-8, else " +
                       std::string(CCodePage::kDefaultName) + "), UTF-8, or a single-byte code " +
                       "page such as " + u8CodePages + " (default: the " +
                       ToUtf8(settings::kCodePage.m_pszEntry) + " setting, else " +
                       ToUtf8(settings::kCodePage.m_pszDefault) + ")")
        ->type_name("NAME");
    app.add_option("--multiline", m_multiline, "separator of composed address lines")
        ->transform(ItemOf({"CRLF", "CR", "LF"}))
        ->type_name("CRLF|CR|LF");
    app.add_option("--concurrency", m_concurrency,
                   "lookups in flight at most, 1 for one after another (default: the " +
                       ToUtf8(settings::kConcurrency.m_pszEntry) + " setting, else " +
                       std::to_string(settings::kConcurrency.m_nDefault) + ")")
        ->check(CLI::Range(1, CRunOptions::kMaxConcurrency).description(""))
        ->type_name("1-" + std::to_string(CRunOptions::kMaxConcurrency));
    // A baseline for measurements: every record looked up anew, one after another.
    app.add_flag("--no-reuse", m_bNoReuse)->group("");
    app.add_flag("--no-home-call", m_bNoHomeCall,
                 "no home-call lookups for portable calls that are not found (default: the " +
                     ToUtf8(settings::kPortableHomeCall.m_pszEntry) + " setting)");
    // The check sees the text before it is converted to a number, so a value that is too long gets
    // this validator's message and not a conversion error.
    app.add_option("--max-lookups", m_maxLookups,
                   "lookup requests sent to each service at most; the calls left are asked by "
                   "the next run, whose saved answers fill the records done before; 0 for no "
                   "limit (default: the " +
                       ToUtf8(settings::kMaxLookups.m_pszEntry) + " setting, else 0)")
        ->check(WholeNumberFromZero())
        ->type_name("N");
    for (size_t i = 0; i < kPolicyOptions.size(); ++i) {
        // Checked after parsing, to name the option in plain words.
        app.add_option(kPolicyOptions[i].m_pszFlag, m_policies[i], kPolicyOptions[i].m_pszHelp)
            ->type_name("No|Yes|Ask");
    }
    app.add_option("--name-format", m_nameFormat,
                   "the name written to the name field: first and last name, the first name, or "
                   "the QRZ nickname, else the first name; the address keeps the full name "
                   "(default: the " +
                       ToUtf8(settings::kNameFormat.m_pszEntry) + " setting, else full)")
        ->transform(ItemOf({"full", "first", "nickname"}))
        ->type_name("full|first|nickname");
    // Each use takes exactly one value, so a file name that follows it is left for the positional
    // arguments. Repeated uses are collected: a.adi and b.adi given separately make two elements,
    // while a.adi,b.adi stays one, as no delimiter is set here.
    app.add_option("--lotw-report", m_vecLotwReports,
                   "a LoTW QSL report (ADIF, downloaded with the QSO details) whose "
                   "confirmations fill the location of the QSOs they match (call, band, mode, "
                   "start within 30 minutes) ahead of the callbook; repeat it or separate files "
                   "with commas (default: the " +
                       ToUtf8(settings::kLotwReport.m_pszEntry) + " setting, else none)")
        ->expected(1)
        ->allow_extra_args(false)
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
        ->type_name("FILE");
    AddGuardOptions(app);
    m_selection.AddOptions(app);
}

void CRunArguments::AddGuardOptions(CLI::App& app) {
    // A flag given overrides its setting; one not given leaves the setting in charge.
    app.add_flag("--no-protect-confirmed", m_bNoProtectConfirmed,
                 "replace DXCC, country, zones, grid, state, county, IOTA and lat/lon in confirmed "
                 "QSOs too (default: kept, the " +
                     ToUtf8(settings::kProtectConfirmed.m_pszEntry) + " setting)");
    app.add_flag("--centroid-locations", m_bCentroidLocations,
                 "use a grid and lat/lon the callbook gives as the centre of a country or state "
                 "(default: not used, the " +
                     ToUtf8(settings::kCentroidLocations.m_pszEntry) + " setting)");
    app.add_option("--replace-within-years", m_replaceWithinYears,
                   "QSOs more than YEARS years old are only filled, nothing in them replaced or "
                   "asked; 0 for no limit (default: the " +
                       ToUtf8(settings::kReplaceWithinYears.m_pszEntry) + " setting, else 0)")
        ->check(CLI::Range(0, 200).description(""))
        ->type_name("YEARS");
    app.add_flag("--mark-modified", m_bMarkModified,
                 "set upload status fields (QRZ.com, Club Log, HRDLog, HamLog.eu, HamQTH) from Y "
                 "to M in changed records (default: the " +
                     ToUtf8(settings::kMarkModified.m_pszEntry) + " setting)");
    app.add_flag("--no-value-checks", m_bNoValueChecks,
                 "write the callbook's values as it gives them, for this run: no ADIF forms, no "
                 "check against the record's DXCC entity, the callbook's country (default: "
                 "checked, the " +
                     ToUtf8(settings::kCheckValues.m_pszEntry) + " setting)");
}

// AddOptions does not call this, so a command that wants these options has to declare them itself.
void CRunArguments::AddSavedAnswerOptions(CLI::App& app) {
    app.add_option("--cache-days", m_cacheDays,
                   "days a saved answer is used instead of a request, 0 for none (default: the " +
                       ToUtf8(settings::kCacheDays.m_pszEntry) + " setting, else " +
                       std::to_string(settings::kCacheDays.m_nDefault) + ")")
        ->check(CLI::Range(0, 36500).description(""))
        ->type_name("DAYS");
    // Kept for the exclusion below: --offline forbids requests and --refresh wants one for every
    // call, so the parser refuses the two together.
    CLI::Option* pOffline = app.add_flag(
        "--offline", m_bOffline,
        "no login and no request: saved answers only; calls without one count as failed");
    app.add_flag("--refresh", m_bRefresh,
                 "ask the service for every call and update the saved answers")
        ->excludes(pOffline);
}

int CRunArguments::CheckPolicies() {
    for (size_t i = 0; i < kPolicyOptions.size(); ++i) {
        // Options not given are skipped. A given one is rewritten in place, which GetRunOptions
        // relies on later, and the first bad value ends the check.
        if (m_policies[i] && !NormalizePolicyName(*m_policies[i])) {
            std::cerr << "corvane-cli: " << kPolicyOptions[i].m_pszFlag
                      << " must be No, Yes or Ask\n";
            return -1;
        }
    }
    return 0;
}

// Gives 0 when options is complete. After -1 it may be filled in part, since the selection is
// checked only after other fields have been set, so it should not be used then.
int CRunArguments::GetRunOptions(IProfileStore& profile, CRunOptions& options) {
    // The option wins over the setting, but both go through the same parsing, so a bad stored name
    // is refused just like a bad one typed.
    const std::string u8CodePage =
        m_codePage.value_or(ToUtf8(ReadSetting(profile, settings::kCodePage)));
    std::string u8Error;
    if (ParseEncodingSetting(u8CodePage, m_encoding, u8Error) != 0) {
        std::cerr << "corvane-cli: " << u8Error << "; choose auto, UTF-8 or a single-byte code "
                  << "page such as windows-1252, windows-1250, windows-1251 or ISO-8859-1\n";
        return -1;
    }
    // A bare pointer to what m_encoding holds: this object must outlive the use of options, and
    // calling this method again may replace the code page behind it.
    options.m_pCodePage = m_encoding.m_pCodePage.get();
    options.m_eEncoding = m_encoding.m_eChoice;
    // An option that was not given leaves its field as the caller passed it. The test is for
    // presence, not value, so a given 0, as in --cache-days 0 or --max-lookups 0, still overrides.
    if (m_concurrency)
        options.m_nConcurrency = *m_concurrency;
    // These flags are copied whether given or not, so they replace whatever options held before.
    options.m_bReuseLookups = !m_bNoReuse;
    options.m_bNoHomeCall = m_bNoHomeCall;
    if (m_cacheDays)
        options.m_nCacheDays = *m_cacheDays;
    // The guard flags work one way only: --no-protect-confirmed and --no-value-checks put 0,
    // --centroid-locations and --mark-modified put 1, and leaving a flag out does not put the
    // opposite.
    if (m_bNoProtectConfirmed)
        options.m_nProtectConfirmed = 0;
    if (m_bCentroidLocations)
        options.m_nCentroidLocations = 1;
    if (m_replaceWithinYears)
        options.m_nReplaceWithinYears = *m_replaceWithinYears;
    if (m_bMarkModified)
        options.m_nMarkModified = 1;
    if (m_bNoValueChecks)
        options.m_nCheckValues = 0;
    if (m_maxLookups)
        options.m_nMaxLookups = *m_maxLookups;
    ENameFormat eNameFormat = ENameFormat::kFull;
    // The parser has already narrowed the value to full, first or nickname. Without the option the
    // field is not touched, so the starting value kFull is not written as a choice.
    if (m_nameFormat && ParseNameFormat(FromUtf8(*m_nameFormat), eNameFormat) == 0)
        options.m_nNameFormat = static_cast<int>(eNameFormat);
    if (m_selection.GetSelection(options.m_selection) != 0)
        return -1;
    options.m_bOffline = m_bOffline;
    options.m_bRefresh = m_bRefresh;
    options.m_vecLotwReports = m_vecLotwReports;
    CSelectorSettings settings;
    settings.Load(profile);
    // The stored selections go in first and the options given are laid over them; in the other
    // order a stored value could undo a given one.
    GatherOptions(settings, options.m_fill);
    if (m_multiline)
        options.m_fill.m_strSeparator = GetSeparator(FromUtf8(*m_multiline));
    for (size_t i = 0; i < kPolicyOptions.size(); ++i) {
        // With --grid ask, CheckPolicies has made the value Ask, and its parsed form replaces the
        // stored policy in m_eGrid; the policies not given keep their stored values.
        if (m_policies[i])
            options.m_fill.*(kPolicyOptions[i].m_pMember) = ParsePolicy(FromUtf8(*m_policies[i]));
    }
    return 0;
}

bool AsksAny(const CFillOptions& fill) {
    // Goes through the same table, so a policy added there is covered here too. Once GetRunOptions
    // has filled the options, an Ask from the stored selections counts as much as one from the
    // command line.
    for (const SPolicyOption& option : kPolicyOptions) {
        if (fill.*(option.m_pMember) == EPolicy::kAsk)
            return true;
    }
    return false;
}

}  // namespace corvane
