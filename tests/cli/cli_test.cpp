/*
 * Drives the command-line program as a child process, with or without a terminal, against a fake
 * callbook service that runs inside the test. A test prepares a log, stored settings and the
 * fake's answers, runs the program, then compares exit status, printed text, written files and the
 * requests the fake received. Settings, answers and outputs stay on disk between the runs of one
 * test, so the order of runs matters. The statuses expected are 0 for completed, 1 for failed, 2
 * for a usage error, 3 for aborted and 4 for completed with lookups left unanswered.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#ifndef _WIN32
#include <sys/wait.h>
#endif

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>

#include "adif/text.h"
#include "app/settings_store.h"
#include "callbook/credentials.h"
#include "callbook/settings.h"
#include "corvane_version.h"
#include "support/damaged_store.h"
#include "support/fake_callbook.h"
#include "support/process_runner.h"
#include "support/system_limits.h"
#include "support/temp_dir.h"

namespace corvane {
namespace {

// Three kinds of record: a call the fake knows, whose logged name Bob differs from the callbook's
// Ann Lee; a call the fake has no station for; and a record without a call. A full run therefore
// handles three records but looks up two calls.
const std::string kLog =
    "<call:5>K1ABC<gridsquare:4>FN42<name:3>Bob<qso_date:8>20240101<time_on:4>1200<eor>\r\n"
    "<call:6>N0NONE<eor>\r\n"
    "<comment:7>no call<eor>\r\n";

// The replacement question's prompt.
const char* const kAsk = "[r/l/a/R/L/?]: ";

// GoogleTest builds a new fixture for every test, so each one starts with its own fake service,
// folder and settings, and with no login stored.
class CliTest : public ::testing::Test {
protected:
    // Prepares the service and the settings but stores no login, so tests can also cover the case
    // without one. The password holds &, ; and =, which have a meaning in a query string, to show
    // that they reach the service unharmed.
    void SetUp() override {
        ASSERT_EQ(m_fake.Start(), 0);
        m_fake.AddAccount("N0USER", "p&ss;w=rd");
        // The expected outputs derive from these values. Latitude 42.5 is written N042 30.000, as
        // half a degree is 30 minutes, and longitude -71.0 is written W071 00.000, the minus sign
        // giving the W. The first and last names join to "Ann Lee".
        m_fake.AddStation("K1ABC", {{"call", "K1ABC"},
                                    {"fname", "Ann"},
                                    {"name", "Lee"},
                                    {"grid", "FN42ab"},
                                    {"dxcc", "291"},
                                    {"state", "MA"},
                                    {"county", "Essex"},
                                    {"cqzone", "5"},
                                    {"lat", "42.5"},
                                    {"lon", "-71.0"}});
        // The store is opened on the folder that XDG_CONFIG_HOME names below, so what a test
        // writes through such a store is what the program reads as its settings.
        m_u8Config = m_dir.Path("config");
        CQSettingsProfileStore store(m_u8Config);
        m_fake.WriteServiceAddresses(store);
        // Runs write the callbook's values as given, unless the test is about the value checks.
        WriteSetting(store, settings::kCheckValues, 0);
        m_mapEnv = {{"XDG_CONFIG_HOME", m_u8Config}, {"HOME", m_dir.GetPath()}};
    }

    // Runs the program without a terminal. The text in u8Input is its standard input, which the
    // login tests use for the password; by default it is empty and no question can be answered.
    SProcessResult Cli(std::vector<std::string> vecArgs, const std::string& u8Input = "") {
        vecArgs.insert(vecArgs.begin(), CORVANE_CLI_PATH);
        return RunProcess(vecArgs, m_mapEnv, u8Input);
    }

    // Runs the program on a terminal. Each exchange pairs a text to wait for with the keys then
    // typed; an empty dialogue attaches the terminal and types nothing. The tests read the
    // progress line and messages from m_u8Stdout here, while for runs of Cli they look for
    // messages in m_u8Stderr.
    SProcessResult CliOnTerminal(std::vector<std::string> vecArgs,
                                 const std::vector<SExchange>& vecDialogue) {
        vecArgs.insert(vecArgs.begin(), CORVANE_CLI_PATH);
        return RunOnTerminal(vecArgs, m_mapEnv, vecDialogue);
    }

    // Stores the account that SetUp gave the fake. The command does not try the login at the
    // service: FailedLoginWithoutTerminalSaysWhatHappened gets status 0 for a wrong password. A
    // failed ASSERT in here leaves this helper but not the test that called it.
    void Login() {
        const SProcessResult result = Cli(
            {"login", "--site", "QRZ.com", "--user", "N0USER", "--password-stdin"}, "p&ss;w=rd\n");
        ASSERT_EQ(result.m_nExitCode, 0) << result.m_u8Stderr;
    }

    // The last line of a text without its line end, for "\n" and for a terminal's "\r\n" alike:
    // "Running...\nAutofill completed.\n" gives "Autofill completed.". Trailing line ends are
    // dropped first, as the search for the last break would otherwise return an empty line. A text
    // without a break comes back whole.
    static std::string LastLine(const std::string& u8Text) {
        std::string u8Trimmed = u8Text;
        while (!u8Trimmed.empty() && (u8Trimmed.back() == '\n' || u8Trimmed.back() == '\r'))
            u8Trimmed.pop_back();
        const size_t nBreak = u8Trimmed.find_last_of('\n');
        return nBreak == std::string::npos ? u8Trimmed : u8Trimmed.substr(nBreak + 1);
    }

    CFakeCallbook m_fake;
    CTempDir m_dir;
    std::string m_u8Config;
    // Passed anew to every run, so a test can change it between two runs, as the cache tests do to
    // fix the place of the saved answers.
    std::map<std::string, std::string> m_mapEnv;
};

// Checks the stored form from both sides: the plain password is nowhere in the settings file, and
// the mark of the protected form is there.
TEST_F(CliTest, LoginStoresThePasswordProtectedOnly) {
    Login();
    const std::string u8File = m_u8Config + "/Pellan/Corvane.conf";
    const std::string u8Settings = ReadBytes(u8File);
    EXPECT_EQ(u8Settings.find("p&ss;w=rd"), std::string::npos) << u8Settings;
    EXPECT_NE(u8Settings.find("enc1:"), std::string::npos);
#ifndef _WIN32  // no file modes there
    struct stat st {};
    ASSERT_EQ(::stat(u8File.c_str(), &st), 0);
    // The mask 0777 cuts the file type out of st_mode and leaves the permissions: read and write
    // for the owner, nothing for others.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
#endif

    // The stored password logs in; it reached the service intact despite &, ; and =.
    const SProcessResult result = Cli({m_dir.Write("in.adi", kLog), m_dir.Path("out.adi")});
    EXPECT_EQ(result.m_nExitCode, 0) << result.m_u8Stderr;
    // Looks through all requests, as the run sends lookups as well as the login. The flag stays
    // set once a login with the exact password was seen.
    bool bLoggedIn = false;
    for (const SFakeRequest& request : m_fake.GetRequests())
        bLoggedIn = bLoggedIn || (request.m_eKind == EFakeRequestKind::kLogin &&
                                  request.GetParam("password") == "p&ss;w=rd");
    EXPECT_TRUE(bLoggedIn);
    EXPECT_EQ(result.m_u8Stdout.find("p&ss;w=rd"), std::string::npos);
    EXPECT_EQ(result.m_u8Stderr.find("p&ss;w=rd"), std::string::npos);

    // The defaults "x" differ from the expected empty strings, so a default handed back for a
    // missing entry could not pass for an erased one.
    EXPECT_EQ(Cli({"reset-login", "--yes"}).m_nExitCode, 0);
    CQSettingsProfileStore store(m_u8Config);
    EXPECT_EQ(store.GetProfileString(u"Corvane", u"Call", u"x"), u"");
    EXPECT_EQ(store.GetProfilePassword(), u"");
    EXPECT_EQ(store.GetProfileString(u"Corvane", u"Site", u"x"), u"");
}

// The value checks as the setting has them by default, and --no-value-checks for one run:
// the country is then the callbook's (none here) instead of the entity's name.
TEST_F(CliTest, ValueChecksAreOnByDefaultAndOffForOneRun) {
    Login();
    {
        // SetUp switched the value checks off; this puts the setting back to its default. The
        // block ends the store's life before the program is run on the same settings.
        CQSettingsProfileStore store(m_u8Config);
        WriteSetting(store, settings::kCheckValues, settings::kCheckValues.m_nDefault);
    }
    const std::string u8Input = m_dir.Write("in.adi", kLog);
    // The fake's station carries the entity code 291 but no country, so the country written here,
    // 24 characters long, can only have come from the value checks.
    const SProcessResult checked = Cli({u8Input, m_dir.Path("checked.adi")});
    ASSERT_EQ(checked.m_nExitCode, 0) << checked.m_u8Stderr;
    EXPECT_NE(ReadBytes(m_dir.Path("checked.adi")).find("<country:24>UNITED STATES OF AMERICA"),
              std::string::npos);
    // The stored setting is still on; the option alone turns the checks off. With no country from
    // the callbook the field is then left out, not written empty.
    const SProcessResult unchecked =
        Cli({"--no-value-checks", u8Input, m_dir.Path("unchecked.adi")});
    ASSERT_EQ(unchecked.m_nExitCode, 0) << unchecked.m_u8Stderr;
    EXPECT_EQ(ReadBytes(m_dir.Path("unchecked.adi")).find("<country:"), std::string::npos);
    EXPECT_NE(Cli({"--help"}).m_u8Stdout.find("--no-value-checks"), std::string::npos);
}

// Pins the output byte for byte, field order included, for the default policies and for Yes
// everywhere. The two differ in a single field, the name, because it is the one place where log
// and callbook disagree.
TEST_F(CliTest, OutputBytesUnderAllNoAndAllYes) {
    Login();
    const std::string u8Input = m_dir.Write("in.adi", kLog);
    // Without options the policies are No, which still fills absent fields. The grid FN42 also
    // becomes FN42ab, a longer form of the same value, while the name Bob stays.
    const SProcessResult no = Cli({u8Input, m_dir.Path("no.adi")});
    ASSERT_EQ(no.m_nExitCode, 0) << no.m_u8Stderr;
    EXPECT_EQ(no.m_u8Stdout, "Running...\nAutofill completed.\n");
    const std::string u8Header = std::string(kUpdateLineUtf8) + "\r\n\r\n<eoh>\r\n";
    // The fake's station has a state but no street or town, hence the qth ", MA" of 4 characters
    // and the address "Ann Lee, MA" of 11. The record of the unknown call and the one without a
    // call come out as they were read.
    EXPECT_EQ(ReadBytes(m_dir.Path("no.adi")),
              u8Header +
                  "<cnty:8>MA,Essex<dxcc:3>291<gridsquare:6>FN42ab<state:2>MA<time_on:4>1200"
                  "<call:5>K1ABC<lat:11>N042 30.000<qso_date:8>20240101<qth:4>, MA"
                  "<address:11:M>Ann Lee, MA<name:3>Bob<lon:11>W071 00.000<cqz:1>5<eor>\r\n"
                  "<call:6>N0NONE<eor>\r\n<comment:7>no call<eor>\r\n");

    // The second run writes to the file the first one made. Without a terminal to ask on, it needs
    // --overwrite to replace it.
    std::vector<std::string> vecYes = {"--overwrite"};
    for (const char* pszFlag :
         {"--grid", "--county", "--state", "--dxcc", "--cq", "--qth", "--name", "--latlong"}) {
        vecYes.push_back(pszFlag);
        vecYes.push_back("yes");  // any letter case
    }
    vecYes.push_back(u8Input);
    vecYes.push_back(m_dir.Path("no.adi"));
    const SProcessResult yes = Cli(vecYes);
    ASSERT_EQ(yes.m_nExitCode, 0) << yes.m_u8Stderr;
    EXPECT_EQ(ReadBytes(m_dir.Path("no.adi")),
              u8Header +
                  "<cnty:8>MA,Essex<dxcc:3>291<gridsquare:6>FN42ab<state:2>MA<time_on:4>1200"
                  "<call:5>K1ABC<lat:11>N042 30.000<qso_date:8>20240101<qth:4>, MA"
                  "<address:11:M>Ann Lee, MA<name:7>Ann Lee<lon:11>W071 00.000<cqz:1>5<eor>\r\n"
                  "<call:6>N0NONE<eor>\r\n<comment:7>no call<eor>\r\n");
}

// Separates failures, status 1, from usage errors, status 2. What matters beside the status is
// that no refused run creates an output or touches an existing one.
TEST_F(CliTest, ExitCodesAndRefusals) {
    Login();
    const std::string u8Input = m_dir.Write("in.adi", kLog);
    const std::string u8Existing = m_dir.Write("existing.adi", "keep me");

    SProcessResult result = Cli({u8Input, u8Existing});  // no terminal: Cancel
    EXPECT_EQ(result.m_nExitCode, 1);
    EXPECT_EQ(LastLine(result.m_u8Stdout), "Autofill failed.");
    EXPECT_EQ(ReadBytes(u8Existing), "keep me");

    // Ask needs somebody to answer, so without a terminal it counts as a usage error, found before
    // the output is created.
    result = Cli({"--name", "Ask", u8Input, m_dir.Path("ask.adi")});
    EXPECT_EQ(result.m_nExitCode, 2);
    EXPECT_FALSE(std::filesystem::exists(m_dir.Path("ask.adi")));

    EXPECT_EQ(Cli({"--grid", "Maybe", u8Input, m_dir.Path("x.adi")}).m_nExitCode, 2);
    EXPECT_EQ(Cli({"--codepage", "UTF-16", u8Input, m_dir.Path("x.adi")}).m_nExitCode, 2);
    EXPECT_EQ(Cli({u8Input}).m_nExitCode, 2);
    EXPECT_FALSE(std::filesystem::exists(m_dir.Path("x.adi")));

    // The command line is in order here and the input is missing, so the status is 1 and not 2.
    result = Cli({m_dir.Path("missing.adi"), m_dir.Path("x.adi")});
    EXPECT_EQ(result.m_nExitCode, 1);
    EXPECT_EQ(LastLine(result.m_u8Stdout), "Autofill failed.");

    // The length 37 is given because the text holds a zero byte, at which a plain literal would
    // end. The first line takes 16 bytes (8 + 1 + 5 + 2), so the message names byte 16, the start
    // of the second line, and not byte 18 where the zero stands.
    result =
        Cli({m_dir.Write("bad.adi", std::string("<call:1>A<eor>\r\nA \0 B\r\n<call:1>B<eor>", 37)),
             m_dir.Path("bad.out")});
    EXPECT_EQ(result.m_nExitCode, 1);
    EXPECT_NE(result.m_u8Stderr.find("Reading stopped at byte 16 (line 2)"), std::string::npos)
        << result.m_u8Stderr;

    EXPECT_EQ(Cli({"--version"}).m_u8Stdout, std::string("corvane-cli ") + kVersionUtf8 + "\n");
}

TEST_F(CliTest, LookupsWithoutAnswerEndWithExitFour) {
    Login();
    // An answer past the client's cap is no answer.
    m_fake.SetRawAnswer("K2BIG", "<QRZDatabase>" + std::string(size_t{1} << 19, ' '));
    // One lookup succeeds and one fails. The run still writes its output and says it completed;
    // status 4 and the summary tell of the missing answer.
    const SProcessResult result =
        Cli({m_dir.Write("in.adi", "<call:5>K1ABC<eor><call:5>K2BIG<eor>"), m_dir.Path("o.adi")});
    EXPECT_EQ(result.m_nExitCode, 4) << result.m_u8Stderr;
    EXPECT_EQ(LastLine(result.m_u8Stdout), "Autofill completed.");
    EXPECT_NE(result.m_u8Stderr.find("1 looked up, 0 not found, 1 failed: no answer from the "
                                     "service (answer too large)"),
              std::string::npos)
        << result.m_u8Stderr;
    EXPECT_NE(Cli({"--help"}).m_u8Stdout.find("4 completed but some lookups got no answer"),
              std::string::npos);
}

// Records chosen by date, band, mode, missing field, confirmation and call; the estimate; the
// limit of lookups; the name format; and each malformed value named in a usage error.
TEST_F(CliTest, SelectionEstimateLimitAndNameFormat) {
    // The runs build on each other: the estimate sends nothing, the limited run saves the answer
    // for W1XYZ, and the last selection is served from that answer.
    Login();
    for (const char* pszCall : {"W1XYZ", "W2XYZ"})
        m_fake.AddStation(pszCall, {{"call", pszCall}, {"fname", "Robert L"}, {"name", "Smith"}});
    // kLog's three records and two more make the 5 in the messages. The bands are written 40M and
    // 40m, so selecting 40m and getting both shows that letter case does not count.
    const std::string u8Input =
        m_dir.Write("in.adi", kLog +
                                  "<call:5>W1XYZ<band:3>40M<mode:2>CW<qso_date:8>20240301<eor>\r\n"
                                  "<call:5>W2XYZ<band:3>40m<mode:4>MFSK<submode:3>FT4<eor>\r\n");

    // An estimate takes the input alone and prints its result on standard output. Both selected
    // calls are new, so both would have to be asked for.
    SProcessResult result = Cli({"--estimate", "--band", "40m", u8Input});
    EXPECT_EQ(result.m_nExitCode, 0) << result.m_u8Stderr;
    EXPECT_EQ(result.m_u8Stdout,
              "2 of 5 records selected, 2 distinct calls, 0 with a saved answer: QRZ.com would be "
              "asked for 2 calls.\n");
    EXPECT_EQ(m_fake.GetRequestCount(), 0u);  // not even a login

    m_fake.ClearRequests();
    // The two selected calls meet a limit of one lookup: W1XYZ comes first in the log and is asked
    // for, W2XYZ is left over. A call left for another run has no answer, hence status 4 although
    // nothing failed.
    result = Cli({"--band", "40m", "--max-lookups", "1", "--name-format", "first", u8Input,
                  m_dir.Path("limited.adi")});
    EXPECT_EQ(result.m_nExitCode, 4) << result.m_u8Stderr;
    EXPECT_EQ(m_fake.CountRequests(EFakeRequestKind::kLookup), 1);
    EXPECT_TRUE(result.m_u8Stderr.starts_with(
        "2 of 5 records selected, 2 distinct calls, 0 with a saved answer: QRZ.com would be "
        "asked for 2 calls; the limit of 1 lookups leaves 1 call for another run.\n"))
        << result.m_u8Stderr;
    EXPECT_NE(result.m_u8Stderr.find("2 of 5 records selected. 1 looked up, 0 not found, 1 not "
                                     "asked (limit). Stopped asking QRZ.com after 1 lookup: 1 "
                                     "call left for another run."),
              std::string::npos)
        << result.m_u8Stderr;
    const std::string u8Limited = ReadBytes(m_dir.Path("limited.adi"));
    // The first name in "name", the full name in the address; the records not selected and the
    // one not asked as read.
    EXPECT_NE(u8Limited.find("<address:14:M>Robert L Smith<name:8>Robert L<mode:2>CW"),
              std::string::npos)
        << u8Limited;
    // K1ABC was not selected, so it keeps Bob and gains no callbook fields, though the fake knows
    // the station.
    EXPECT_NE(u8Limited.find("<time_on:4>1200<call:5>K1ABC<qso_date:8>20240101<name:3>Bob<eor>"),
              std::string::npos);
    // W2XYZ was selected but fell to the limit, so its record holds the logged fields and no name.
    EXPECT_NE(u8Limited.find("<submode:3>FT4<call:5>W2XYZ<mode:4>MFSK<band:3>40m<eor>"),
              std::string::npos);

    m_fake.ClearRequests();
    // All the conditions have to hold together, and they leave one record, W1XYZ. Its date
    // 20240301 is the very day given to --until, so that day belongs to the range; its mode is CW,
    // it has no grid, and the pattern w1* matches regardless of letter case.
    result =
        Cli({"--since", "2024-01-01", "--until", "2024-03-01", "--mode", "cw,FT8", "--only-missing",
             "gridsquare", "--only-unconfirmed", "--call", "w1*", u8Input, m_dir.Path("one.adi")});
    EXPECT_EQ(result.m_nExitCode, 0) << result.m_u8Stderr;
    // The run before saved W1XYZ's answer: nothing is sent.
    EXPECT_EQ(m_fake.GetRequestCount(), 0u);
    EXPECT_NE(result.m_u8Stderr.find("1 of 5 records selected. 0 looked up, 1 from saved answers"),
              std::string::npos)
        << result.m_u8Stderr;

    // Each value is wrong in its own way, among them a day the calendar lacks, an empty item
    // between two commas, a band that does not exist and a negative count.
    const struct {
        const char* m_pszFlag;
        const char* m_pszValue;
    } kMalformed[] = {
        {"--since", "2024-02-30"}, {"--until", "2024/03/01"},    {"--band", "21m"},
        {"--band", "20m,,40m"},    {"--only-missing", "colour"}, {"--name-format", "nick"},
        {"--max-lookups", "-1"},   {"--max-lookups", "many"},
    };
    for (const auto& c : kMalformed) {
        SCOPED_TRACE(std::string(c.m_pszFlag) + " " + c.m_pszValue);
        result = Cli({c.m_pszFlag, c.m_pszValue, u8Input, m_dir.Path("x.adi")});
        EXPECT_EQ(result.m_nExitCode, 2);
        // The message has to repeat the value as typed, so the user can tell which option it
        // speaks of. As no run may create x.adi, the one name serves every case.
        EXPECT_NE(result.m_u8Stderr.find(c.m_pszValue), std::string::npos) << result.m_u8Stderr;
        EXPECT_FALSE(std::filesystem::exists(m_dir.Path("x.adi")));
    }
    const std::string u8Help = Cli({"--help"}).m_u8Stdout;
    for (const char* pszOption :
         {"--since", "--until", "--band", "--mode", "--only-missing", "--only-unconfirmed",
          "--call", "--max-lookups", "--name-format", "--estimate"})
        EXPECT_NE(u8Help.find(pszOption), std::string::npos) << pszOption;
}

// Fills the saved answers in an online run, stops the service and works from what was saved, then
// empties the store with the cache commands. Each step relies on the state the one before it left.
TEST_F(CliTest, SavedAnswersOfflineAndTheCacheCommands) {
    Login();
    // Puts the saved answers in a known place inside the test's folder, apart from the settings.
    m_mapEnv["XDG_CACHE_HOME"] = m_dir.Path("cache");
    // A free account: the warning goes to stderr once.
    m_fake.SetRawLoginAnswer(
        ReadBytes(std::string(CORVANE_TEST_DATA_DIR) + "/callbook/qrz_login_ok_nonsubscriber.xml"));
    // The same call twice: the statistics must show one entry, as an answer is saved for the call
    // and not for the record.
    const std::string u8Input = m_dir.Write("in.adi", "<call:5>K1ABC<eor><call:5>K1ABC<eor>");
    const SProcessResult online =
        Cli({"--overwrite", "--grid", "Yes", u8Input, m_dir.Path("a.adi")});
    ASSERT_EQ(online.m_nExitCode, 0) << online.m_u8Stderr;
    const std::string u8Warning =
        "This QRZ.com account is not a subscriber: the service returns names and addresses only; "
        "grid, location and zones are not filled.\n";
    // The second search starts one character after the first hit, so it finds nothing unless the
    // warning was printed twice.
    const size_t nWarning = online.m_u8Stderr.find(u8Warning);
    EXPECT_NE(nWarning, std::string::npos) << online.m_u8Stderr;
    EXPECT_EQ(online.m_u8Stderr.find(u8Warning, nWarning + 1), std::string::npos);
    const SProcessResult warmStats = Cli({"cache", "stats"});
    EXPECT_NE(warmStats.m_u8Stdout.find("Entries: 1 (1 found, 0 not found)\n"), std::string::npos)
        << warmStats.m_u8Stdout;

    // The service goes away: offline takes the saved answer; the new call fails (exit 4).
    m_fake.Stop();
    // One call with a saved answer and one without. Nobody listens at the service any more, so a
    // grid in the output can come only from the saved answer.
    const std::string u8More = m_dir.Write("more.adi", "<call:5>K1ABC<eor><call:4>W9XX<eor>");
    const SProcessResult offline =
        Cli({"--overwrite", "--offline", "--grid", "Yes", u8More, m_dir.Path("b.adi")});
    EXPECT_EQ(offline.m_nExitCode, 4) << offline.m_u8Stderr;
    EXPECT_NE(offline.m_u8Stderr.find("0 looked up, 1 from saved answers, 0 not found, 1 failed: "
                                      "no saved answer, and the run is offline"),
              std::string::npos)
        << offline.m_u8Stderr;
    EXPECT_NE(ReadBytes(m_dir.Path("b.adi")).find("<gridsquare:6>FN42ab"), std::string::npos);

    // The call is given in small letters and still drops the answer saved for K1ABC; the message
    // repeats the call as it was typed.
    const SProcessResult forget = Cli({"cache", "forget", "k1abc"});
    EXPECT_EQ(forget.m_nExitCode, 0) << forget.m_u8Stderr;
    EXPECT_EQ(forget.m_u8Stdout, "Saved answers of k1abc dropped: 1.\n");
    EXPECT_EQ(Cli({"--overwrite", "--offline", u8More, m_dir.Path("b.adi")}).m_nExitCode, 4);
    EXPECT_EQ(Cli({"cache", "clear"}).m_nExitCode, 0);
    const SProcessResult stats = Cli({"cache", "stats"});
    EXPECT_NE(stats.m_u8Stdout.find("Entries: 0 (0 found, 0 not found)\nSize: "), std::string::npos)
        << stats.m_u8Stdout;
    EXPECT_NE(stats.m_u8Stdout.find("Oldest: none\n"), std::string::npos);

    // Four usage errors: a forget without a call, a call given to stats, two options that exclude
    // each other, and a command that does not exist.
    for (const std::vector<std::string>& vecArgs :
         {std::vector<std::string>{"cache", "forget"},
          {"cache", "stats", "K1ABC"},
          {"--offline", "--refresh", u8More, m_dir.Path("c.adi")},
          {"cache", "purge"}}) {
        SCOPED_TRACE(vecArgs[1]);
        EXPECT_EQ(Cli(vecArgs).m_nExitCode, 2);
    }
}

// A store with random bytes in the middle: each cache command moves it aside, says so, does its
// work on a new store and exits 0; the next run saves its answers again.
TEST_F(CliTest, TheCacheCommandsMoveADamagedStoreAsideAndGoOn) {
    Login();
    m_mapEnv["XDG_CACHE_HOME"] = m_dir.Path("cache");
    // Must be the path the program derives from XDG_CACHE_HOME. The damaged file is put there by
    // the test, so with another path the program would start on a new store and report no damage.
    const std::string u8Store = m_dir.Path("cache/Pellan/Corvane/answers.sqlite");
    struct SCase {
        std::vector<std::string> vecArgs;
        const char* pszOut;
    };
    // The expected texts are those of an empty store: nothing counted and nothing dropped. They
    // show that the command worked on a new file and not on the damaged one.
    const SCase aCases[] = {
        {{"cache", "stats"}, "Entries: 0 (0 found, 0 not found)\n"},
        {{"cache", "clear"}, "Saved answers cleared.\n"},
        {{"cache", "forget", "K1"}, "Saved answers of K1 dropped: 0.\n"},
    };
    for (const SCase& c : aCases) {
        SCOPED_TRACE(c.vecArgs[1]);
        // Clears away the store and the moved-aside file of the case before, so each command meets
        // a damaged store of its own.
        std::filesystem::remove_all(m_dir.Path("cache"));
        std::filesystem::create_directories(m_dir.Path("cache/Pellan/Corvane"));
        ASSERT_TRUE(MakeStoreDamagedInTheMiddle(u8Store, 1765700000));
        const SProcessResult result = Cli(c.vecArgs);
        EXPECT_EQ(result.m_nExitCode, 0) << result.m_u8Stderr;
        EXPECT_NE(result.m_u8Stdout.find(c.pszOut), std::string::npos) << result.m_u8Stdout;
        EXPECT_NE(result.m_u8Stderr.find("The saved answers were damaged: the file was moved aside "
                                         "as " +
                                         u8Store + ".damaged-"),
                  std::string::npos)
            << result.m_u8Stderr;
    }
    // The store is now the new one made by the last case. The run must accept it without complaint
    // and save its answer there, which the statistics then show as one entry.
    const std::string u8Input = m_dir.Write("in.adi", "<call:5>K1ABC<eor>");
    const SProcessResult run = Cli({"--grid", "Yes", u8Input, m_dir.Path("out.adi")});
    EXPECT_EQ(run.m_nExitCode, 0) << run.m_u8Stderr;
    EXPECT_EQ(run.m_u8Stderr.find("saved answers cannot be used"), std::string::npos)
        << run.m_u8Stderr;
    const SProcessResult stats = Cli({"cache", "stats"});
    EXPECT_EQ(stats.m_nExitCode, 0) << stats.m_u8Stderr;
    EXPECT_NE(stats.m_u8Stdout.find("Entries: 1 (1 found, 0 not found)\n"), std::string::npos)
        << stats.m_u8Stdout;
}

TEST_F(CliTest, NoCredentialsWithoutTerminalPointsToLogin) {
    // No Login before this run, so there is no account to use, and no terminal on which to ask for
    // one. The message has to name the command that stores one.
    const SProcessResult result = Cli({m_dir.Write("in.adi", kLog), m_dir.Path("out.adi")});
    EXPECT_EQ(result.m_nExitCode, 1);
    EXPECT_NE(result.m_u8Stderr.find("corvane-cli login"), std::string::npos);
    EXPECT_EQ(ReadBytes(m_dir.Path("out.adi")), "");
}

TEST_F(CliTest, AskOnATerminalWithAbortThenAbort) {
    CORVANE_SKIP_ON_WINDOWS(test::kNoTerminal);
    Login();
    const std::string u8Input =
        m_dir.Write("in.adi", "<call:5>K1ABC<eor><call:5>K1ABC<name:3>Bob<eor><call:1>Z<eor>");
    // First record: name is empty, filled without a question. Second: Abort, Continue, Abort,
    // Abort (confirmed).
    const SProcessResult result =
        CliOnTerminal({"--name", "Ask", u8Input, m_dir.Path("out.adi")},
                      {{kAsk, "a\n"}, {"[A/c]: ", "c\n"}, {kAsk, "a\n"}, {"[A/c]: ", "\n"}});
    // Traces the confirmation: "a" leads to the question [A/c], "c" returns to the same
    // difference, "a" asks for confirmation again, and Enter alone takes the capital letter,
    // Abort. Status 3 marks a run the user stopped.
    EXPECT_EQ(result.m_nExitCode, 3) << result.m_u8Stdout;
    EXPECT_NE(result.m_u8Stdout.find("Difference in Name"), std::string::npos);
    EXPECT_NE(result.m_u8Stdout.find("Confirm you really want to stop processing."),
              std::string::npos);
    EXPECT_EQ(LastLine(result.m_u8Stdout), "Autofill aborted.");
    EXPECT_NE(result.m_u8Stdout.find("Bob"), std::string::npos);  // the logged value was shown
    // Only the first record is written.
    EXPECT_EQ(ReadBytes(m_dir.Path("out.adi")),
              std::string(kUpdateLineUtf8) +
                  "\r\n\r\n<eoh>\r\n"
                  "<cnty:8>MA,Essex<dxcc:3>291<gridsquare:6>FN42ab<state:2>MA<call:5>K1ABC"
                  "<lat:11>N042 30.000<qth:4>, MA<address:11:M>Ann Lee, MA<name:7>Ann Lee"
                  "<lon:11>W071 00.000<cqz:1>5<eor>\r\n");
}

// R and L answer for the field for the rest of the run, r and l for one difference; ? lists
// the letters and asks again.
TEST_F(CliTest, AskAnswersForTheRestOfTheRunWithCapitals) {
    CORVANE_SKIP_ON_WINDOWS(test::kNoTerminal);
    Login();
    // Three equal records, each with the same difference, so an answer that holds for the rest of
    // the run can be told from one that holds once.
    const std::string u8Input =
        m_dir.Write("in.adi",
                    "<call:5>K1ABC<name:3>Bob<eor><call:5>K1ABC<name:3>Bob<eor>"
                    "<call:5>K1ABC<name:3>Bob<eor>");
    // In the last case "l" keeps Bob in the first record, "r" puts Ann Lee in the second, and "L"
    // keeps Bob in the third. In the first case both answers belong to the first record, as "?"
    // decides nothing.
    const struct {
        const char* m_pszName;
        std::vector<std::string> m_vecAnswers;
        std::vector<std::string> m_vecNames;  // the name field of each record written
    } kCases[] = {
        {"help, then L", {"?\n", "L\n"}, {"<name:3>Bob", "<name:3>Bob", "<name:3>Bob"}},
        {"R", {"R\n"}, {"<name:7>Ann Lee", "<name:7>Ann Lee", "<name:7>Ann Lee"}},
        {"l, r, then L", {"l\n", "r\n", "L\n"}, {"<name:3>Bob", "<name:7>Ann Lee", "<name:3>Bob"}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.m_pszName);
        // The same prompt is awaited before each answer, so an answer is typed only once the
        // program has asked for it.
        std::vector<SExchange> vecDialogue;
        for (const std::string& u8Answer : c.m_vecAnswers)
            vecDialogue.push_back({kAsk, u8Answer});
        const SProcessResult result = CliOnTerminal(
            {"--overwrite", "--name", "Ask", u8Input, m_dir.Path("out.adi")}, vecDialogue);
        EXPECT_EQ(result.m_nExitCode, 0) << result.m_u8Stdout;
        // Each answer was asked for, and no question came after the last one.
        size_t nAsked = 0;
        for (size_t n = result.m_u8Stdout.find(kAsk); n != std::string::npos;
             n = result.m_u8Stdout.find(kAsk, n + 1))
            ++nAsked;
        // One prompt more would mean that R or L did not hold for the later records, one fewer
        // that an answer was never asked for.
        EXPECT_EQ(nAsked, c.m_vecAnswers.size()) << result.m_u8Stdout;
        // The explanation of the letters may appear when "?" was typed and must not appear
        // otherwise; comparing with bHelp checks both.
        const bool bHelp = c.m_vecAnswers.front() == "?\n";
        EXPECT_EQ(result.m_u8Stdout.find("for the rest of this run") != std::string::npos, bHelp);
        const std::string u8Output = ReadBytes(m_dir.Path("out.adi"));
        // Each search starts behind the name found before, so the names have to appear in the
        // order of the records. The check after the loop then makes sure that no further name
        // field follows.
        size_t nFrom = 0;
        for (const std::string& u8Name : c.m_vecNames) {
            const size_t nAt = u8Output.find(u8Name, nFrom);
            ASSERT_NE(nAt, std::string::npos) << u8Name << " in " << u8Output;
            nFrom = nAt + u8Name.size();
        }
        EXPECT_EQ(u8Output.find("<name:", nFrom), std::string::npos) << u8Output;
    }
}

// Covers the policies stored in the profile: Name is set to Yes there and replaces Bob without an
// option on the command line. The values are read back afterwards to see that the run did not tidy
// or complete them.
TEST_F(CliTest, OptionsNotGivenComeFromTheStoredSelectorsWhichStayUntouched) {
    Login();
    {
        CQSettingsProfileStore store(m_u8Config);
        store.WriteProfileInt(u"Corvane", u"Name", 1);  // Yes
        store.WriteProfileInt(u"Corvane", u"Grid", 5);  // no selection: an empty policy, No
    }
    const std::string u8Input = m_dir.Write("in.adi", "<call:5>K1ABC<name:3>Bob<eor>");
    const SProcessResult result = Cli({u8Input, m_dir.Path("out.adi")});
    ASSERT_EQ(result.m_nExitCode, 0) << result.m_u8Stderr;
    const std::string u8Output = ReadBytes(m_dir.Path("out.adi"));
    EXPECT_NE(u8Output.find("<name:7>Ann Lee"), std::string::npos) << u8Output;
    CQSettingsProfileStore store(m_u8Config);
    // The value 5 selects nothing, and the run treats it as No, but it must stay in the store as
    // it was. The default 0 differs from it, so a lost entry would show.
    EXPECT_EQ(store.GetProfileInt(u"Corvane", u"Grid", 0), 5);
    EXPECT_EQ(store.GetProfileInt(u"Corvane", u"State", -1), -1);  // never written by the CLI
}

// Each guard option overrides its stored setting; without the option the setting decides.
TEST_F(CliTest, GuardOptionsOverrideTheirSettings) {
    // Every case runs the same log with state and grid set to Yes, so where CT survives or a grid
    // is missing, a guard held it back and not the policy.
    Login();
    m_fake.AddStation("K2CEN", {{"call", "K2CEN"}, {"grid", "FN20"}, {"geoloc", "dxcc"}});
    // Confirmed through LoTW, made in 2001, uploaded to QRZ.com; the second station's grid is
    // only the centre of its country.
    const std::string u8Input =
        m_dir.Write("in.adi",
                    "<call:5>K1ABC<state:2>CT<lotw_qsl_rcvd:1>Y<qso_date:8>20010101"
                    "<qrzcom_qso_upload_status:1>Y<eor>\r\n<call:5>K2CEN<eor>\r\n");
    struct SCase {
        const char* m_pszName;
        std::vector<std::string> m_vecOptions;
        std::vector<std::pair<std::u16string, int>> m_vecSettings;
        std::vector<std::string> m_vecFound, m_vecAbsent;
    };
    // A case lists options, stored settings, and texts the output must and must not hold. In "old
    // QSOs only filled" the protection is off, yet CT stays: the QSO of 2001 is more than 20 years
    // old, so its fields may be filled but not replaced.
    const SCase kCases[] = {
        {"defaults", {}, {}, {"<state:2>CT", "upload_status:1>Y"}, {"FN20"}},
        {"replace in confirmed QSOs", {"--no-protect-confirmed"}, {}, {"<state:2>MA"}, {"CT"}},
        {"the setting off", {}, {{u"ProtectConfirmed", 0}}, {"<state:2>MA"}, {"CT"}},
        {"old QSOs only filled",
         {"--no-protect-confirmed", "--replace-within-years", "20"},
         {},
         {"<state:2>CT"},
         {}},
        {"marked for upload", {"--mark-modified"}, {}, {"upload_status:1>M"}, {"status:1>Y"}},
        {"marked by the setting", {}, {{u"MarkModified", 1}}, {"upload_status:1>M"}, {}},
        {"centre of a country", {"--centroid-locations"}, {}, {"<gridsquare:4>FN20"}, {}},
    };
    for (const SCase& testCase : kCases) {
        SCOPED_TRACE(testCase.m_pszName);
        {
            // Settings written for one case stay in the store, so all three are put back to their
            // defaults before the case's own are applied. Otherwise ProtectConfirmed, once 0,
            // would change the cases that follow.
            CQSettingsProfileStore store(m_u8Config);
            for (const SIntSetting& key : {settings::kProtectConfirmed, settings::kMarkModified,
                                           settings::kCentroidLocations})
                WriteSetting(store, key, key.m_nDefault);
            for (const auto& [strEntry, nValue] : testCase.m_vecSettings)
                store.WriteProfileInt(u"Corvane", strEntry.c_str(), nValue);
        }
        // Options can stand before the two file names, so the case's own are added between the
        // common ones and the paths. --overwrite is needed because all cases write to the same
        // output.
        std::vector<std::string> vecArgs = {"--overwrite", "--state", "Yes", "--grid", "Yes"};
        vecArgs.insert(vecArgs.end(), testCase.m_vecOptions.begin(), testCase.m_vecOptions.end());
        vecArgs.push_back(u8Input);
        vecArgs.push_back(m_dir.Path("out.adi"));
        const SProcessResult result = Cli(vecArgs);
        ASSERT_EQ(result.m_nExitCode, 0) << result.m_u8Stderr;
        const std::string u8Output = ReadBytes(m_dir.Path("out.adi"));
        for (const std::string& u8Found : testCase.m_vecFound)
            EXPECT_NE(u8Output.find(u8Found), std::string::npos) << u8Found << "\n" << u8Output;
        for (const std::string& u8Absent : testCase.m_vecAbsent)
            EXPECT_EQ(u8Output.find(u8Absent), std::string::npos) << u8Absent << "\n" << u8Output;
    }
    // A negative number of years is refused, and the message names the option at fault.
    const SProcessResult bad = Cli({"--replace-within-years", "-1", u8Input, m_dir.Path("x.adi")});
    EXPECT_NE(bad.m_nExitCode, 0);
    EXPECT_NE(bad.m_u8Stderr.find("--replace-within-years"), std::string::npos) << bad.m_u8Stderr;
}

TEST_F(CliTest, CredentialsQuestionOnATerminal) {
    // No Login here, so the run has to ask for the account. The one typed is the account SetUp
    // gave the fake, and the run can then complete.
    CORVANE_SKIP_ON_WINDOWS(test::kNoTerminal);
    // A label that names neither service, asked again; site 1 (QRZ.com), user ID, password with
    // echo off, Save.
    const SProcessResult result = CliOnTerminal(
        {m_dir.Write("in.adi", kLog), m_dir.Path("out.adi")}, {{"or type a label", "qrz\n"},
                                                               {"or type a label", "1\n"},
                                                               {"User ID", "N0USER\n"},
                                                               {"Password", "p&ss;w=rd\n"},
                                                               {"[s/c]: ", "s\n"}});
    EXPECT_EQ(result.m_nExitCode, 0) << result.m_u8Stdout;
    EXPECT_EQ(result.m_u8Stdout.find("p&ss;w=rd"), std::string::npos);  // not echoed
    EXPECT_NE(result.m_u8Stdout.find("Unknown site label \"qrz\""), std::string::npos);
    // The typed password is read back through the store, and the site chosen as "1" is stored as
    // its label, so a later run needs no question.
    CQSettingsProfileStore store(m_u8Config);
    EXPECT_EQ(store.GetProfilePassword(), u"p&ss;w=rd");
    EXPECT_EQ(store.GetProfileString(u"Corvane", u"Site", u""), u"QRZ.com");
}

TEST_F(CliTest, ProgressLineOnlyOnATerminalAndConcurrencyChecked) {
    // Compares a run on a terminal with one whose output is captured: the first shows a progress
    // line that is redrawn in place, the second must hold neither that line nor an escape
    // sequence.
    CORVANE_SKIP_ON_WINDOWS(test::kNoTerminal);
    Login();
    const std::string u8Input = m_dir.Write("in.adi", kLog);
    const SProcessResult onTerminal =
        CliOnTerminal({"--overwrite", u8Input, m_dir.Path("out.adi")}, {});
    EXPECT_EQ(onTerminal.m_nExitCode, 0) << onTerminal.m_u8Stdout;
    // Three records, two call signs looked up; the line is cleared before the final message.
    EXPECT_NE(onTerminal.m_u8Stdout.find("records 3 of 3 (100%), lookups 2, elapsed 0:0"),
              std::string::npos)
        << onTerminal.m_u8Stdout;
    // "\r" returns to the start of the row and "\033[K" erases it to its end, so the summary
    // starts on a clean row and no remains of the progress line stand beside it.
    EXPECT_NE(
        onTerminal.m_u8Stdout.find("\r\033[K2 looked up, 1 not found. QRZ.com lookups today: 2"),
        std::string::npos)
        << onTerminal.m_u8Stdout;
    EXPECT_NE(onTerminal.m_u8Stdout.find("Autofill completed."), std::string::npos);

    // Counts of thousands are grouped, as in every other text.
    std::string u8Many;
    // The records have no call, so 1,200 of them need no lookup and the test stays quick while the
    // count reaches four digits.
    for (int i = 0; i < 1200; ++i)
        u8Many += "<comment:1>x<eor>\r\n";
    const SProcessResult many = CliOnTerminal(
        {"--overwrite", m_dir.Write("many.adi", u8Many), m_dir.Path("many-out.adi")}, {});
    EXPECT_EQ(many.m_nExitCode, 0) << many.m_u8Stdout;
    EXPECT_NE(many.m_u8Stdout.find("records 1,200 of 1,200 (100%), lookups 0"), std::string::npos)
        << many.m_u8Stdout;

    const SProcessResult piped = Cli({"--overwrite", u8Input, m_dir.Path("out.adi")});
    EXPECT_EQ(piped.m_nExitCode, 0) << piped.m_u8Stderr;
    EXPECT_EQ(piped.m_u8Stderr.find("records "), std::string::npos) << piped.m_u8Stderr;
    EXPECT_EQ(piped.m_u8Stderr.find("\033"), std::string::npos);

    // 0 and 17 lie outside the range accepted for the number of concurrent lookups, and "four" is
    // no number. Each is a usage error and creates no output.
    for (const char* pszBad : {"0", "17", "four"}) {
        SCOPED_TRACE(pszBad);
        EXPECT_EQ(Cli({"--concurrency", pszBad, u8Input, m_dir.Path("x.adi")}).m_nExitCode, 2);
    }
    EXPECT_FALSE(std::filesystem::exists(m_dir.Path("x.adi")));
    // Working on one lookup at a time must give the same bytes as the default, so the order in
    // which answers arrive has no influence on the output.
    const SProcessResult one = Cli({"--concurrency", "1", u8Input, m_dir.Path("one.adi")});
    EXPECT_EQ(one.m_nExitCode, 0) << one.m_u8Stderr;
    EXPECT_EQ(ReadBytes(m_dir.Path("one.adi")), ReadBytes(m_dir.Path("out.adi")));
}

TEST_F(CliTest, LoginKeepsTheStoredSiteAndCtrlCAtThePasswordRestoresEcho) {
    CORVANE_SKIP_ON_WINDOWS(test::kNoTerminal);
    // Stores HamQTH first, a site other than the QRZ.com that the prompt offers when none is
    // stored, so keeping the stored site can be told from falling back on that one.
    ASSERT_EQ(Cli({"login", "--site", "HamQTH", "--user", "N0USER", "--password-stdin"}, "pw\n")
                  .m_nExitCode,
              0);
    // Without --site and without a terminal question the stored site is kept, while user and
    // password are replaced.
    SProcessResult result = Cli({"login", "--user", "N1NEW", "--password-stdin"}, "pw2\n");
    ASSERT_EQ(result.m_nExitCode, 0) << result.m_u8Stderr;
    {
        CQSettingsProfileStore store(m_u8Config);
        EXPECT_EQ(store.GetProfileString(u"Corvane", u"Site", u""), u"HamQTH");
        EXPECT_EQ(store.GetProfileString(u"Corvane", u"Call", u""), u"N1NEW");
    }

    // The prompt offers the stored site; Ctrl-C at the password ends the program with echo on
    // and nothing stored.
    result = CliOnTerminal({"login", "--user", "N2LAST"},
                           {{"Site [HamQTH]: ", "\n"}, {"Password: ", "\x03"}});
    // "\x03" is the character of Ctrl-C, which the terminal turns into SIGINT. The program ends by
    // that signal and not with a status of its own, and must have switched echo back on first, or
    // the user's shell would go on without showing what is typed.
    EXPECT_EQ(result.m_nSignal, SIGINT) << result.m_u8Stdout;
    EXPECT_TRUE(result.m_bEchoAtEnd);
    CQSettingsProfileStore store(m_u8Config);
    // N2LAST was given on the command line, but the password never came, so the account stored
    // before must still be complete.
    EXPECT_EQ(store.GetProfileString(u"Corvane", u"Call", u""), u"N1NEW");
}

// Only the two site labels are taken, letter case aside, and stored in their own spelling; a
// stored label that names neither service (as older versions stored "hamqth") sends the
// password nowhere: the run asks for the credentials again.
TEST_F(CliTest, LoginTakesOnlyTheTwoSiteLabels) {
    CORVANE_SKIP_ON_WINDOWS(test::kNoTerminal);
    struct SCase {
        const char* m_pszSite;
        bool m_bFallback;
        const char16_t* m_pszStored;  // null: refused, nothing stored
    };
    // The rows cover both roles: labels in other letter cases that are taken and stored in the
    // proper spelling, and labels that are refused. "hamqth.com" shows that a label is not matched
    // by its beginning, and "qrz" that a part of one is not enough.
    const SCase kCases[] = {
        {"hamqth", false, u"HamQTH"}, {"QRZ.COM", false, u"QRZ.com"}, {"HAMqth", true, u"HamQTH"},
        {"qrz", false, nullptr},      {"hamqth.com", true, nullptr},  {"", false, nullptr},
    };
    for (const SCase& c : kCases) {
        SCOPED_TRACE(std::string(c.m_pszSite) + (c.m_bFallback ? " as fallback" : ""));
        // The primary and the fallback login have entries of their own, Site and Call against
        // Fallback and FallbackCall. The case's role decides which pair is prepared and checked.
        const char16_t* pszEntry = c.m_bFallback ? u"Fallback" : u"Site";
        {
            // Known old values are written first, so a refused login can be shown to have left
            // both the site and the call as they were.
            CQSettingsProfileStore store(m_u8Config);
            store.WriteProfileString(u"Corvane", pszEntry, u"before");
            store.WriteProfileString(u"Corvane", c.m_bFallback ? u"FallbackCall" : u"Call",
                                     u"N0OLD");
        }
        std::vector<std::string> vecArgs = {"login",  "--site", c.m_pszSite,
                                            "--user", "N0USER", "--password-stdin"};
        if (c.m_bFallback)
            vecArgs.push_back("--fallback");
        const SProcessResult result = Cli(vecArgs, "pw\n");
        CQSettingsProfileStore store(m_u8Config);
        if (c.m_pszStored != nullptr) {
            EXPECT_EQ(result.m_nExitCode, 0) << result.m_u8Stderr;
            EXPECT_EQ(store.GetProfileString(u"Corvane", pszEntry, u""), c.m_pszStored);
        } else {
            // A refused label is a usage error that repeats the label in quotes, which makes even
            // the empty one visible in the message.
            EXPECT_EQ(result.m_nExitCode, 2);
            EXPECT_NE(
                result.m_u8Stderr.find(std::string("unknown site label \"") + c.m_pszSite + "\""),
                std::string::npos)
                << result.m_u8Stderr;
            EXPECT_EQ(store.GetProfileString(u"Corvane", pszEntry, u""), u"before");
            EXPECT_EQ(
                store.GetProfileString(u"Corvane", c.m_bFallback ? u"FallbackCall" : u"Call", u""),
                u"N0OLD");
        }
    }

    // Asked on a terminal, another label is asked for again.
    const SProcessResult asked =
        CliOnTerminal({"login", "--user", "N0ASK"}, {{"Site [QRZ.com]: ", "hamqth.com\n"},
                                                     {"Site [QRZ.com]: ", "hamqth\n"},
                                                     {"Password: ", "pw\n"}});
    // The first answer was refused and the question put again; the second, in small letters, was
    // taken. So the dialogue goes on where the option --site ends with an error.
    EXPECT_EQ(asked.m_nExitCode, 0) << asked.m_u8Stdout;
    EXPECT_NE(asked.m_u8Stdout.find("Unknown site label \"hamqth.com\""), std::string::npos)
        << asked.m_u8Stdout;
    {
        CQSettingsProfileStore store(m_u8Config);
        EXPECT_EQ(store.GetProfileString(u"Corvane", u"Site", u""), u"HamQTH");
    }

    Login();
    {
        // Writes the label past the login command, which would have corrected its spelling. The
        // fallback is emptied as well, because the cases above left one in the store that would
        // otherwise take part in the run.
        CQSettingsProfileStore store(m_u8Config);
        store.WriteProfileString(u"Corvane", u"Site", u"hamqth");
        store.WriteProfileString(u"Corvane", u"Fallback", u"");
    }
    // Sets the count back, so the zero below speaks of this run alone. No request at all means
    // that the password was not sent to either service.
    m_fake.ClearRequests();
    const SProcessResult run = Cli({m_dir.Write("in.adi", kLog), m_dir.Path("out.adi")});
    EXPECT_EQ(run.m_nExitCode, 1);
    EXPECT_EQ(m_fake.GetRequestCount(), 0u);
    EXPECT_NE(run.m_u8Stderr.find("The stored site \"hamqth\" is neither QRZ.com nor HamQTH"),
              std::string::npos)
        << run.m_u8Stderr;
}

TEST_F(CliTest, CtrlCDuringARunStopsAfterTheCurrentRecord) {
    CORVANE_SKIP_ON_WINDOWS(test::kNoTerminal);
    Login();
    // The delay keeps the first lookup pending long enough for the Ctrl-C to arrive during it. The
    // dialogue types it as soon as K1ABC appears on the screen.
    m_fake.SetLatency(std::chrono::milliseconds(800));
    const std::string u8Output = m_dir.Path("out.adi");
    // Ctrl-C while the first record's lookup is pending.
    const SProcessResult result = CliOnTerminal(
        {"--concurrency", "1", m_dir.Write("in.adi", kLog), u8Output}, {{"K1ABC", "\x03"}});
    EXPECT_EQ(result.m_nExitCode, 3) << result.m_u8Stdout;
    // The last things on the screen, after the progress line is cleared: where the record
    // written so far went, then the status.
    EXPECT_NE(result.m_u8Stdout.find("\033[KThe 1 record written so far is in out.adi."),
              std::string::npos)
        << result.m_u8Stdout;
    EXPECT_EQ(LastLine(result.m_u8Stdout), "Autofill aborted.") << result.m_u8Stdout;
    const std::string u8Written = ReadBytes(u8Output);
    // The record in work is finished with its callbook values, not dropped or written half done,
    // and the next one is not begun.
    EXPECT_NE(u8Written.find("<call:5>K1ABC<lat:11>N042 30.000"), std::string::npos) << u8Written;
    EXPECT_EQ(u8Written.find("N0NONE"), std::string::npos) << u8Written;

    // The same output chosen again with --overwrite after a completed run: the Ctrl-C leaves
    // it as it was, and the record written so far goes beside it.
    m_fake.SetLatency(std::chrono::milliseconds(0));
    // A run to the end without delay, so there is a complete output that the second interruption
    // could damage.
    ASSERT_EQ(Cli({"--overwrite", m_dir.Path("in.adi"), u8Output}).m_nExitCode, 0);
    const std::string u8Completed = ReadBytes(u8Output);
    m_fake.SetLatency(std::chrono::milliseconds(800));
    // The completed run saved its answers. --refresh makes the program ask the service again; from
    // a saved answer there would be no pending lookup to interrupt.
    const SProcessResult again = CliOnTerminal(
        {"--overwrite", "--concurrency", "1", "--refresh", m_dir.Path("in.adi"), u8Output},
        {{"K1ABC", "\x03"}});
    EXPECT_EQ(again.m_nExitCode, 3) << again.m_u8Stdout;
    // The complete file outlives the interrupted run unchanged. The partial result gets the
    // output's name with ".partial" before the extension and holds the same bytes as the first
    // interrupted run's output.
    EXPECT_EQ(ReadBytes(u8Output), u8Completed);
    EXPECT_EQ(ReadBytes(m_dir.Path("out.partial.adi")), u8Written);
    EXPECT_NE(again.m_u8Stdout.find(
                  "out.adi is as it was; the 1 record written so far is in out.partial.adi."),
              std::string::npos)
        << again.m_u8Stdout;
}

// SIGKILL in the middle of a run, when nothing can clean up: the output's folder is left as it
// was, as the output has no name until the run ends.
TEST_F(CliTest, ARunKilledInTheMiddleLeavesNoFile) {
#ifdef _WIN32
    // TerminateProcess, the counterpart of SIGKILL there. Windows has no files without a name:
    // the output is written under a temporary name beside the final one, which, as on a POSIX
    // file system without them, only a kill leaves behind; the output's name is never taken.
    Login();
    m_fake.SetLatency(std::chrono::milliseconds(2000));
    // A folder of its own for the output, so whatever is found in it afterwards was left by the
    // killed run.
    std::filesystem::create_directories(m_dir.Path("out"));
    CStartedProcess process({CORVANE_CLI_PATH, "--concurrency", "1", m_dir.Write("in.adi", kLog),
                             m_dir.Path("out/out.adi")},
                            m_mapEnv);
    ASSERT_TRUE(process.IsStarted());
    // Waits for the lookup but no longer than 30 seconds, so a program that never asks makes the
    // test fail and not hang.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (m_fake.CountRequests(EFakeRequestKind::kLookup) == 0 &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(m_fake.CountRequests(EFakeRequestKind::kLookup), 1);
    EXPECT_EQ(process.Kill(9), 9);
    std::vector<std::string> vecLeft;
    for (const auto& entry : std::filesystem::directory_iterator(m_dir.Path("out")))
        vecLeft.push_back(entry.path().filename().string());
    // A kill leaves the program no chance to remove its temporary file, so one may remain. Its
    // name must be the temporary one, so it cannot be mistaken for a finished output.
    ASSERT_LE(vecLeft.size(), 1u);
    if (!vecLeft.empty()) {
        EXPECT_TRUE(vecLeft[0].starts_with(".out.adi.corvane-partial-")) << vecLeft[0];
    }
#else
    // The answer is held back for two seconds while the test looks for the request every 10
    // milliseconds, so the kill falls in the middle of the run.
    Login();
    m_fake.SetLatency(std::chrono::milliseconds(2000));
    // The output gets a folder of its own; the input lies outside it, so an empty folder at the
    // end means that the run left nothing.
    std::filesystem::create_directories(m_dir.Path("out"));
    const pid_t pid = StartProcess({CORVANE_CLI_PATH, "--concurrency", "1",
                                    m_dir.Write("in.adi", kLog), m_dir.Path("out/out.adi")},
                                   m_mapEnv);
    ASSERT_GT(pid, 0);
    // The first lookup arrives after the output was opened, and is held back.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // Ends when the lookup has arrived or the time is up. The check that follows tells the two
    // apart.
    while (m_fake.CountRequests(EFakeRequestKind::kLookup) == 0 &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(m_fake.CountRequests(EFakeRequestKind::kLookup), 1);
    ::kill(pid, SIGKILL);
    int nStatus = 0;
    // Waits for the killed process, so the folder is looked at only when the process can no longer
    // write to it, and no zombie is left behind.
    ASSERT_EQ(::waitpid(pid, &nStatus, 0), pid);
    EXPECT_TRUE(WIFSIGNALED(nStatus) && WTERMSIG(nStatus) == SIGKILL) << nStatus;
    EXPECT_TRUE(std::filesystem::is_empty(m_dir.Path("out")));
#endif
}

// SIGTERM or SIGHUP in the middle of a run with a change report: the program ends, and no
// temporary file of the report or the output is left in the folder.
TEST_F(CliTest, AnEndingSignalLeavesNoTemporaryFile) {
#ifdef _WIN32
    GTEST_SKIP() << test::kNoSignals;
#else
    Login();
    m_fake.SetLatency(std::chrono::milliseconds(2000));
    // Both signals go through the same steps. The folder's name carries the signal's number, so
    // files left by the first pass could not be blamed on the second.
    for (const int nSignal : {SIGTERM, SIGHUP}) {
        SCOPED_TRACE(nSignal);
        const std::string u8Folder = m_dir.Path("out-" + std::to_string(nSignal));
        std::filesystem::create_directories(u8Folder);
        // The fake goes on counting over both passes, so the wait below looks for a lookup beyond
        // this number and not for the first one ever.
        const int nLookups = m_fake.CountRequests(EFakeRequestKind::kLookup);
        const pid_t pid =
            StartProcess({CORVANE_CLI_PATH, "--concurrency", "1", "--report", u8Folder + "/rep.csv",
                          m_dir.Write("in.adi", kLog), u8Folder + "/out.adi"},
                         m_mapEnv);
        ASSERT_GT(pid, 0);
        // The first lookup arrives after both files were opened, and is held back.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (m_fake.CountRequests(EFakeRequestKind::kLookup) == nLookups &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_GT(m_fake.CountRequests(EFakeRequestKind::kLookup), nLookups);
        ::kill(pid, nSignal);
        int nStatus = 0;
        ASSERT_EQ(::waitpid(pid, &nStatus, 0), pid);
        // The program must be seen to die of the signal it was sent. Cleaning up and then leaving
        // with an ordinary exit status would hide the cause from the process that started it.
        EXPECT_TRUE(WIFSIGNALED(nStatus) && WTERMSIG(nStatus) == nSignal) << nStatus;
        std::vector<std::string> vecLeft;
        for (const auto& entry : std::filesystem::directory_iterator(u8Folder))
            vecLeft.push_back(entry.path().filename().string());
        // The message is evaluated only when the check fails, which is when vecLeft holds a name,
        // so front() is not called on an empty vector.
        EXPECT_TRUE(vecLeft.empty()) << vecLeft.front();
    }
#endif
}

// An input in which no ADIF tag is found fails and leaves an existing output as it was; a log
// with a header and no records still completes.
TEST_F(CliTest, AnInputThatIsNoLogFails) {
    // The heading line of 15 bytes and the data line of 19 make the 34 bytes in the first message.
    // The last row has a header and no records, which is still a log.
    const struct {
        const char* m_pszName;
        std::string m_u8Text;
        int m_nExit;
        std::string m_u8Message;  // on standard error; empty: none
    } kCases[] = {
        {"export.csv", "call,date,band\nK1ABC,20240101,20m\n", 1,
         "export.csv holds no ADIF data: no tag such as <eoh> or <call:5> in its 34 bytes."},
        {"empty.adi", "", 1, "empty.adi holds no ADIF data: it is empty."},
        {"header.adi", "A log without QSOs\r\n<adif_ver:5>3.1.4<eoh>\r\n", 0, ""},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.m_pszName);
        // Written anew for each case, because the case that completes replaces it. --overwrite is
        // given, so a failing run would be allowed to replace the file and must still leave it
        // alone.
        const std::string u8Output = m_dir.Write("out.adi", "an earlier output");
        const SProcessResult result =
            Cli({"--overwrite", m_dir.Write(c.m_pszName, c.m_u8Text), u8Output});
        EXPECT_EQ(result.m_nExitCode, c.m_nExit) << result.m_u8Stderr;
        if (c.m_nExit != 0) {
            EXPECT_EQ(LastLine(result.m_u8Stdout), "Autofill failed.");
            EXPECT_NE(result.m_u8Stderr.find(c.m_u8Message), std::string::npos)
                << result.m_u8Stderr;
            EXPECT_EQ(ReadBytes(u8Output), "an earlier output");
        } else {
            EXPECT_EQ(LastLine(result.m_u8Stdout), "Autofill completed.");
            EXPECT_TRUE(ReadBytes(u8Output).ends_with("<eoh>\r\n")) << ReadBytes(u8Output);
        }
    }
    // There was no Login, and yet the log without records completed: with no call to look up, the
    // program neither needs an account nor contacts the service.
    EXPECT_EQ(m_fake.GetRequests().size(), 0u);
}

TEST_F(CliTest, UsageErrorsSayWhatIsWrong) {
    const std::string u8Input = m_dir.Write("in.adi", kLog);
    for (const char* pszFlag : {"--grid", "--latlong"}) {
        SCOPED_TRACE(pszFlag);
        const SProcessResult result = Cli({pszFlag, "Maybe", u8Input, m_dir.Path("x.adi")});
        EXPECT_EQ(result.m_nExitCode, 2);
        // The whole of standard error is compared, so a single line names the option and the
        // values it takes, with nothing before or after it.
        EXPECT_EQ(result.m_u8Stderr,
                  std::string("corvane-cli: ") + pszFlag + " must be No, Yes or Ask\n");
    }

    // Every error starts with the program's name, and a count out of range says so in words.
    const struct {
        std::vector<std::string> m_vecArgs;
        const char* m_pszFirstLine;
    } kErrors[] = {
        {{"--max-lookups", "-5"}, "corvane-cli: --max-lookups: -5 is not a whole number from 0 up"},
        {{"--max-lookups", "many"},
         "corvane-cli: --max-lookups: many is not a whole number from 0 up"},
        {{"--bogus"}, "corvane-cli: The following argument was not expected: --bogus"},
        {{"login", "--bogus"}, "corvane-cli: The following argument was not expected: --bogus"},
    };
    for (const auto& c : kErrors) {
        SCOPED_TRACE(c.m_pszFirstLine);
        std::vector<std::string> vecArgs = c.m_vecArgs;
        // The login command takes no log files. For the other rows the two paths are added, so
        // that the bad option is the one thing wrong with the command line.
        if (vecArgs.front() != "login") {
            vecArgs.push_back(u8Input);
            vecArgs.push_back(m_dir.Path("x.adi"));
        }
        const SProcessResult error = Cli(vecArgs);
        EXPECT_EQ(error.m_nExitCode, 2);
        // Compares the first line alone, which has to be exact; what may follow it is left open.
        EXPECT_EQ(error.m_u8Stderr.substr(0, error.m_u8Stderr.find('\n')), c.m_pszFirstLine);
    }

    // The input given as the output is refused before the estimate of a run that cannot be.
    {
        // Input and output are the same path. The run is refused before it reads or writes, and
        // the input still holds its bytes.
        const SProcessResult same = Cli({u8Input, u8Input});
        EXPECT_EQ(same.m_nExitCode, 1);
        EXPECT_EQ(same.m_u8Stderr,
                  "corvane-cli: the output file is the input file; choose another output file\n");
        EXPECT_EQ(same.m_u8Stdout, "Autofill failed.\n");
        EXPECT_EQ(ReadBytes(u8Input), kLog);
    }

    // A missing input is named before the complaint about an Ask policy without a terminal.
    const SProcessResult result =
        Cli({"--name", "ask", m_dir.Path("missing.adi"), m_dir.Path("x.adi")});
    // Two things are wrong with this run, and the missing file is reported, with status 1. The
    // complaint about Ask would have given status 2.
    EXPECT_EQ(result.m_nExitCode, 1);
    EXPECT_EQ(result.m_u8Stderr, "corvane-cli: cannot read " + m_dir.Path("missing.adi") +
                                     ": No such file or directory\n");
    EXPECT_FALSE(std::filesystem::exists(m_dir.Path("x.adi")));
}

TEST_F(CliTest, FailedLoginWithoutTerminalSaysWhatHappened) {
    // The login command stores what it is given without asking the service, so a wrong password
    // shows up in the first run.
    ASSERT_EQ(Cli({"login", "--site", "QRZ.com", "--user", "N0USER", "--password-stdin"}, "wrong\n")
                  .m_nExitCode,
              0);
    SProcessResult result = Cli({m_dir.Write("in.adi", kLog), m_dir.Path("out.adi")});
    EXPECT_EQ(result.m_nExitCode, 1);
    // The service's refusal (as sent, with its trailing blank), then the failure, each once.
    EXPECT_NE(result.m_u8Stderr.find("Username/password incorrect \nThe callbook login failed.\n"),
              std::string::npos)
        << result.m_u8Stderr;
    // An account is stored here and was refused. The hints meant for a missing account would send
    // the user the wrong way, so neither may appear.
    EXPECT_EQ(result.m_u8Stderr.find("needs a user ID and password"), std::string::npos);
    EXPECT_EQ(result.m_u8Stderr.find("corvane-cli login"), std::string::npos);

    m_fake.Stop();  // nothing answers
    // The same failure from another cause: the message now names the refused connection in place
    // of the service's own words, and the closing line stays the same.
    result = Cli({m_dir.Path("in.adi"), m_dir.Path("out2.adi")});
    EXPECT_EQ(result.m_nExitCode, 1);
    EXPECT_NE(result.m_u8Stderr.find("No answer from the service: connection refused\n"
                                     "The callbook login failed.\n"),
              std::string::npos)
        << result.m_u8Stderr;
    EXPECT_EQ(result.m_u8Stderr.find("needs a user ID and password"), std::string::npos);
}

// On a terminal the record being done is shown in the one progress line, redrawn in place: no
// record's summary gets a line of its own.
TEST_F(CliTest, RecordSummariesShareTheOneProgressLine) {
    CORVANE_SKIP_ON_WINDOWS(test::kNoTerminal);
    Login();
    const SProcessResult result =
        CliOnTerminal({m_dir.Write("in.adi", kLog), m_dir.Path("out.adi")}, {});
    ASSERT_EQ(result.m_nExitCode, 0) << result.m_u8Stdout;
    const std::string& u8Screen = result.m_u8Stdout;
    // N0NONE is the call of the second record, so it reaches the screen when a progress line for
    // the first one has already been drawn.
    const size_t nSummary = u8Screen.find("N0NONE");
    ASSERT_NE(nSummary, std::string::npos) << u8Screen;
    // In a row redrawn in place: after a "\r\033[K" and with no line break since.
    const size_t nRow = u8Screen.rfind("\r\033[K", nSummary);
    ASSERT_NE(nRow, std::string::npos) << u8Screen;
    EXPECT_EQ(u8Screen.substr(nRow, nSummary - nRow).find('\n'), std::string::npos) << u8Screen;
    for (const char* pszCall : {"K1ABC", "N0NONE"}) {
        // A call followed by a line end would mean that a record had been given a line of its own;
        // a terminal shows "\n" as "\r\n".
        EXPECT_EQ(u8Screen.find(std::string(pszCall) + "\r\n"), std::string::npos) << u8Screen;
    }
    EXPECT_EQ(LastLine(u8Screen), "Autofill completed.");
}

}  // namespace
}  // namespace corvane

namespace corvane {
namespace {

// The lookups the fake received for each service, in order.
std::vector<std::string> LookupsAt(const CFakeCallbook& fake, EFakeService eService) {
    std::vector<std::string> vecCalls;
    for (const SFakeRequest& request : fake.GetRequests()) {
        // Logins are left out, and the two services are told apart by the kind of request the fake
        // recognised, as one fake can serve both.
        if (request.m_eKind == EFakeRequestKind::kLookup && request.m_eService == eService)
            vecCalls.push_back(request.GetParam("callsign"));
    }
    return vecCalls;
}

// login --fallback stores the fallback's login apart and protected; a run whose fallback login
// is refused without a terminal goes on with the primary and ends with exit 4; --no-home-call
// keeps the home call unasked; reset-login erases both logins.
TEST_F(CliTest, FallbackLoginRunAndReset) {
    // The primary account is a good one and the fallback's is not, so one run shows both a working
    // and a refused login.
    Login();
    ASSERT_EQ(
        Cli({"login", "--fallback", "--site", "HamQTH", "--user", "N0USER-H", "--password-stdin"},
            "wrong pw\n")
            .m_nExitCode,
        0);
    const std::string u8Settings = ReadBytes(m_u8Config + "/Pellan/Corvane.conf");
    EXPECT_EQ(u8Settings.find("wrong pw"), std::string::npos) << u8Settings;
    {
        CQSettingsProfileStore store(m_u8Config);
        // Reads the fallback's login by its role, the password back in plain text, while the same
        // function without a role still returns the primary account.
        const SCredentials fallback = LoadCredentials(store, ECallbookRole::kFallback);
        EXPECT_EQ(fallback.m_strSite, u"HamQTH");
        EXPECT_EQ(fallback.m_strCall, u"N0USER-H");
        EXPECT_EQ(fallback.m_strPassword, u"wrong pw");
        EXPECT_EQ(LoadCredentials(store).m_strCall, u"N0USER");
    }

    // K1ABC is known to the primary service. W9NF/P is not, so it goes on to the fallback, and its
    // home call W9NF, the part before the stroke, may be tried as well.
    const std::string u8Input = m_dir.Write("in.adi", "<call:5>K1ABC<eor><call:6>W9NF/P<eor>");
    for (bool bNoHomeCall : {false, true}) {
        SCOPED_TRACE(bNoHomeCall ? "--no-home-call" : "home call");
        m_fake.ClearRequests();
        // With --cache-days 0 the second pass asks the service again. Were the answers of the
        // first pass used, the list of lookups checked below would come out shorter.
        std::vector<std::string> vecArgs = {u8Input, m_dir.Path("out.adi"), "--overwrite",
                                            "--cache-days", "0"};
        if (bNoHomeCall)
            vecArgs.push_back("--no-home-call");
        const SProcessResult result = Cli(vecArgs);
        EXPECT_EQ(result.m_nExitCode, 4) << result.m_u8Stderr;
        EXPECT_EQ(LastLine(result.m_u8Stdout), "Autofill completed.");
        EXPECT_NE(result.m_u8Stderr.find("Fallback HamQTH: Wrong user name or password\n"
                                         "The fallback callbook login (HamQTH) failed"),
                  std::string::npos)
            << result.m_u8Stderr;
        // W9NF/P, and without --no-home-call W9NF too, needed the fallback.
        EXPECT_NE(
            result.m_u8Stderr.find(std::string("Fallback HamQTH: 0 looked up, 0 not found, ") +
                                   (bNoHomeCall ? "1" : "2") + " failed: no login"),
            std::string::npos)
            << result.m_u8Stderr;
        // The refused fallback does not harm what the primary delivers: K1ABC is filled as usual.
        EXPECT_NE(ReadBytes(m_dir.Path("out.adi")).find("<gridsquare:6>FN42ab"), std::string::npos);
        // The records read ahead are fetched in no fixed order; the home call after them.
        std::vector<std::string> vecQRZ = LookupsAt(m_fake, EFakeService::kQRZ);
        if (!bNoHomeCall) {
            // The home call is asked for after the primary has failed to find W9NF/P, so it has to
            // be the last of three lookups. It is taken off before the other two are sorted and
            // compared.
            ASSERT_EQ(vecQRZ.size(), 3u);
            EXPECT_EQ(vecQRZ.back(), "W9NF");
            vecQRZ.pop_back();
        }
        std::sort(vecQRZ.begin(), vecQRZ.end());
        EXPECT_EQ(vecQRZ, (std::vector<std::string>{"K1ABC", "W9NF/P"}));
        // Without a login there is nothing to ask with, so the fallback service must not have
        // received a single lookup.
        EXPECT_TRUE(LookupsAt(m_fake, EFakeService::kHamQTH).empty());
    }

    ASSERT_EQ(Cli({"reset-login", "--yes"}).m_nExitCode, 0);
    CQSettingsProfileStore store(m_u8Config);
    EXPECT_EQ(LoadCredentials(store).m_strCall, u"");
    const SCredentials fallback = LoadCredentials(store, ECallbookRole::kFallback);
    EXPECT_EQ(fallback.m_strCall, u"");
    EXPECT_EQ(fallback.m_strPassword, u"");
}

// On a terminal the fallback's question names the service, asks no site and stores the
// fallback's login, with which the run then goes on.
TEST_F(CliTest, FallbackQuestionOnATerminal) {
    CORVANE_SKIP_ON_WINDOWS(test::kNoTerminal);
    Login();
    // SetUp wrote the first fake's address for both services. A second fake keeps the fallback's
    // accounts and stations apart, so a value can be traced to the service it came from.
    CFakeCallbook hamqth;  // the fallback on a server of its own
    ASSERT_EQ(hamqth.Start(), 0);
    hamqth.AddAccount("N0USER-H", "h pw");
    hamqth.AddStation("W1NF", {{"callsign", "w1nf"}, {"grid", "FN42aa"}});
    {
        // Names a fallback site without storing an account for it, which is what makes the run
        // ask. The address of HamQTH is then moved to the second fake.
        CQSettingsProfileStore store(m_u8Config);
        WriteSetting(store, settings::kFallback, u"HamQTH");
        WriteSetting(store, settings::kServiceHamQTH, FromUtf8(hamqth.GetBaseAddress()));
    }
    const SProcessResult result =
        CliOnTerminal({m_dir.Write("in.adi", "<call:4>W1NF<eor>"), m_dir.Path("out.adi")},
                      {{"Fallback site credentials (HamQTH)\r\nUser ID", "N0USER-H\n"},
                       {"Password", "h pw\n"},
                       {"[s/c]: ", "s\n"}});
    // The heading and "User ID" are awaited as one text with just a line end between them, so a
    // question about the site in between would break the dialogue.
    EXPECT_EQ(result.m_nExitCode, 0) << result.m_u8Stdout;
    // The grid FN42aa exists only on the second fake, so it shows that the login typed during the
    // run was used in that same run.
    EXPECT_NE(ReadBytes(m_dir.Path("out.adi")).find("<gridsquare:6>FN42aa"), std::string::npos)
        << result.m_u8Stdout;
    CQSettingsProfileStore store(m_u8Config);
    const SCredentials fallback = LoadCredentials(store, ECallbookRole::kFallback);
    EXPECT_EQ(fallback.m_strCall, u"N0USER-H");
    EXPECT_EQ(fallback.m_strPassword, u"h pw");
    EXPECT_EQ(LoadCredentials(store).m_strCall, u"N0USER");
}

TEST_F(CliTest, ReviewThenApplyAnEditedPlanWithReports) {
    // Follows a plan through its life: written by --review, refused while undecided, altered or
    // checked with another key, then applied, and at last refused for a changed input. The output
    // must not appear before the accepted plan is applied.
    Login();
    const std::string u8Input = m_dir.Write("in.adi", kLog);
    // Ask needs no terminal in a review: nothing is asked.
    const SProcessResult review = Cli({"--review", m_dir.Path("plan.csv"), "--name", "ask",
                                       "--grid", "ask", "--report", m_dir.Path("r0.csv"), u8Input});
    ASSERT_EQ(review.m_nExitCode, 0) << review.m_u8Stderr;
    // Both name and grid are set to ask, yet one change is left to decide: Bob against Ann Lee.
    // The grid FN42ab only lengthens the logged FN42 and needs no decision.
    EXPECT_NE(review.m_u8Stderr.find("(1 to decide) written to"), std::string::npos)
        << review.m_u8Stderr;
    // A review changes no record, so its report holds the heading and nothing else.
    EXPECT_EQ(ReadBytes(m_dir.Path("r0.csv")),
              "record,call,qso_date,time_on,field,before,after,how,source\r\n");
    std::string u8Plan = ReadBytes(m_dir.Path("plan.csv"));
    // The fragment runs from the old value to the decision: Bob, Ann Lee, how the change came
    // about, and the decision, which is still "ask". Its place is kept, as both edits below start
    // there.
    const size_t nAsk = u8Plan.find(",Bob,,Ann Lee,ask,ask,");
    ASSERT_NE(nAsk, std::string::npos) << u8Plan;
    EXPECT_NE(u8Plan.find("\r\nrun,,,,,grid,,,Ask,,,,,"), std::string::npos) << u8Plan;
    // The key of the plan's check values was made beside the settings, for the user alone.
#ifndef _WIN32  // no file modes there
    struct stat st {};
    ASSERT_EQ(::stat((m_u8Config + "/Pellan/Corvane.plan-key").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
#endif

    // Refused with the message, exit status 1 and no output written.
    auto expectRefused = [&](const std::string& u8PlanName, const std::string& u8Message) {
        // Takes the environment by reference through Cli, so a settings folder changed between two
        // calls has its effect. Usable only until the plan is applied, because it expects that
        // out.adi does not exist.
        const SProcessResult refused =
            Cli({"--apply", m_dir.Path(u8PlanName), u8Input, m_dir.Path("out.adi")});
        EXPECT_EQ(refused.m_nExitCode, 1);
        EXPECT_EQ(LastLine(refused.m_u8Stdout), "Autofill failed.");
        EXPECT_NE(refused.m_u8Stderr.find(u8PlanName + ": " + u8Message), std::string::npos)
            << refused.m_u8Stderr;
        EXPECT_FALSE(std::filesystem::exists(m_dir.Path("out.adi")));
    };
    // The undecided change must be decided first; the line is named.
    expectRefused("plan.csv", "line 23: the decision \"ask\"");
    // A value edited by hand is refused, naming line and column.
    std::string u8Edited = u8Plan;
    // The 22 characters are the length of ",Bob,,Ann Lee,ask,ask,". The decision is made properly
    // here, so the refusal can come only from the changed value, where no more than letter case
    // differs.
    u8Edited.replace(nAsk, 22, ",Bob,,Ann LEE,ask,accept,");
    m_dir.Write("edited.csv", u8Edited);
    expectRefused("edited.csv",
                  "line 23: the after value was changed (Ann Lee \xE2\x86\x92 'Ann LEE'); only the "
                  "decision column may be edited. Review again to get a new plan.");

    // Changes the decision alone, in the one column a user may edit, so the row's check value
    // still fits.
    u8Plan.replace(nAsk, 22, ",Bob,,Ann Lee,ask,accept,");
    m_dir.Write("plan.csv", u8Plan);
    // Another user, or another settings folder, has no key or another one.
    const std::map<std::string, std::string> mapEnv = m_mapEnv;
    // Looks at the same valid plan from another settings folder. At first that folder has no key;
    // after a review there it has one of its own, and the message changes accordingly.
    m_mapEnv["XDG_CONFIG_HOME"] = m_dir.Path("other-config");
    expectRefused("plan.csv",
                  "the plan was checked with another key: no plan key can be read from ");
    Cli({"--review", m_dir.Path("other.csv"), u8Input});  // makes that folder's key
    expectRefused("plan.csv", "line 2: the plan was checked with another key");
    // Back to the folder whose key the plan was made with; applying it would be refused otherwise.
    m_mapEnv = mapEnv;

    // The same options as for a normal run, but the values come from the plan.
    const SProcessResult apply = Cli({"--apply", m_dir.Path("plan.csv"), "--report",
                                      m_dir.Path("r1.csv"), u8Input, m_dir.Path("out.adi")});
    ASSERT_EQ(apply.m_nExitCode, 0) << apply.m_u8Stderr;
    EXPECT_EQ(LastLine(apply.m_u8Stdout), "Autofill completed.");
    // What a normal run answering Replace writes (see OutputBytesUnderAllNoAndAllYes).
    EXPECT_EQ(ReadBytes(m_dir.Path("out.adi")),
              std::string(kUpdateLineUtf8) +
                  "\r\n\r\n<eoh>\r\n"
                  "<cnty:8>MA,Essex<dxcc:3>291<gridsquare:6>FN42ab<state:2>MA<time_on:4>1200"
                  "<call:5>K1ABC<lat:11>N042 30.000<qso_date:8>20240101<qth:4>, MA"
                  "<address:11:M>Ann Lee, MA<name:7>Ann Lee<lon:11>W071 00.000<cqz:1>5<eor>\r\n"
                  "<call:6>N0NONE<eor>\r\n<comment:7>no call<eor>\r\n");
    const std::string u8Report = ReadBytes(m_dir.Path("r1.csv"));
    // The report says "reviewed" where a normal run names the policy, as the run further down does
    // with "Yes".
    EXPECT_NE(u8Report.find("\r\n1,K1ABC,20240101,1200,name,Bob,Ann Lee,reviewed,QRZ.com\r\n"),
              std::string::npos)
        << u8Report;

    // A normal run's report says how each field changed.
    const SProcessResult normal =
        Cli({"--report", m_dir.Path("r2.csv"), "--name", "yes", u8Input, m_dir.Path("normal.adi")});
    ASSERT_EQ(normal.m_nExitCode, 0) << normal.m_u8Stderr;
    EXPECT_NE(ReadBytes(m_dir.Path("r2.csv")).find("1,K1ABC,20240101,1200,name,Bob,Ann Lee,Yes,"),
              std::string::npos);

    // A changed input is refused and the output stays as it was.
    m_dir.Write("in.adi", kLog + "<call:4>W1AW<eor>\r\n");
    const SProcessResult changed =
        Cli({"--apply", m_dir.Path("plan.csv"), "--overwrite", u8Input, m_dir.Path("out.adi")});
    // A plan belongs to the log it was made for: one record added to the input is enough to have
    // it refused, even though the records it changes are still the same.
    EXPECT_EQ(changed.m_nExitCode, 1);
    EXPECT_NE(changed.m_u8Stderr.find("not the one the changes were proposed for"),
              std::string::npos)
        << changed.m_u8Stderr;
    EXPECT_NE(ReadBytes(m_dir.Path("out.adi")).find("Ann Lee<lon"), std::string::npos);
}

TEST_F(CliTest, CodePageOptionNamesAutoUtf8AndTheSingleBytePages) {
    // The help has to list the code pages by name, with auto and UTF-8 before the single-byte
    // ones.
    const std::string u8Help = Cli({"--help"}).m_u8Stdout;
    for (const char* pszName : {"auto (UTF-8 when", "), UTF-8, or", "windows-1250", "windows-1251",
                                "windows-1252", "ISO-8859-1", "ISO-8859-2", "KOI8-R", "CP437"})
        EXPECT_NE(u8Help.find(pszName), std::string::npos) << pszName;

    // A UTF-8 log under the default: read and written as UTF-8, and said so.
    Login();
    // The field's length counts bytes: the name has 14 characters, one of which takes two bytes in
    // UTF-8, which gives 15.
    const std::string u8Input =
        m_dir.Write("utf8.adi", "<call:5>K1ABC<name:15>K\xC3\xA4the Beispiel<eor>\r\n");
    SProcessResult result = Cli({"--name", "Yes", u8Input, m_dir.Path("auto.adi")});
    EXPECT_EQ(result.m_nExitCode, 0) << result.m_u8Stderr;
    EXPECT_NE(result.m_u8Stderr.find("Read and written as UTF-8."), std::string::npos)
        << result.m_u8Stderr;
    EXPECT_NE(ReadBytes(m_dir.Path("auto.adi")).find("<name:7>Ann Lee"), std::string::npos);
    // The name as a windows-1252 run of the same log reads it: the UTF-8 bytes kept as they are.
    result = Cli({"--codepage", "windows-1252", u8Input, m_dir.Path("cp.adi")});
    EXPECT_EQ(result.m_nExitCode, 0) << result.m_u8Stderr;
    EXPECT_EQ(result.m_u8Stderr.find("UTF-8"), std::string::npos) << result.m_u8Stderr;
    // The name is left at No in this run. As a single-byte page turns each byte into one character
    // and back, the two bytes of the letter come out as they went in.
    EXPECT_NE(ReadBytes(m_dir.Path("cp.adi")).find("<name:15>K\xC3\xA4the Beispiel"),
              std::string::npos);
}

TEST_F(CliTest, SideFilesNeverReplaceALogAndAreWrittenPrivately) {
    // The plan and the report are files written beside the output. The first half of the test
    // tries to aim them at a file the run uses, the second at older files, without and with leave
    // to replace them.
    Login();
    const std::string u8Input = m_dir.Write("in.adi", kLog);
    const std::string u8Output = m_dir.Write("out.adi", "the older output");
    const std::string u8New = m_dir.Path("new.adi");  // does not exist
#ifndef _WIN32  // no symbolic links there: those cases are left out
    // Two links that a comparison of names would miss: one leads to the input, the other to an
    // output that does not exist yet, so it has to be followed although it leads nowhere.
    std::filesystem::create_symlink(u8Input, m_dir.Path("to-log.csv"));
    std::filesystem::create_symlink(u8New, m_dir.Path("dangling.csv"));
#endif
    // A hard link is a second name of the same file with no target to follow, so following links
    // and tidying the path are not enough to recognise it.
    std::filesystem::create_hard_link(u8Input, m_dir.Path("hard.csv"));
    const std::string u8Plan = m_dir.Write("plan.csv", "an older plan");
    const std::string u8Report = m_dir.Write("report.csv", "an older report");
    // The count at the start; every refused run must leave it unchanged.
    const size_t nRequests = m_fake.GetRequests().size();

    struct SCase {
        std::vector<std::string> vecArgs;
        std::string u8Error;  // on standard error
    };
    // The pairs are taken from the four files a run can have: input, output, plan and report.
    // Spellings such as "./p.csv" and the links are repeated in the message as the user gave them.
    const std::vector<SCase> vecCases = {
        {{"--review", u8Input, u8Input},
         "The plan file is the same file as the input log: " + u8Input},
        {{"--report", u8Input, u8Input, u8New},
         "The report file is the same file as the input log: " + u8Input},
        {{"--report", u8Output, u8Input, u8Output},
         "The report file is the same file as the output log: " + u8Output},
        {{"--report", u8New, u8Input, u8New},
         "The report file is the same file as the output log: " + u8New},
#ifndef _WIN32
        {{"--report", m_dir.Path("to-log.csv"), u8Input, u8Output},
         "The report file is the same file as the input log: " + m_dir.Path("to-log.csv")},
        {{"--report", m_dir.Path("dangling.csv"), u8Input, u8New},
         "The report file is the same file as the output log: " + m_dir.Path("dangling.csv")},
#endif
        {{"--report", m_dir.Path("hard.csv"), u8Input, u8Output},
         "The report file is the same file as the input log: " + m_dir.Path("hard.csv")},
        {{"--review", m_dir.Path("p.csv"), "--report", m_dir.Path("./p.csv"), u8Input},
         "The report file is the same file as the plan: " + m_dir.Path("./p.csv")},
        {{"--report", m_dir.Path("missing/report.csv"), u8Input, u8Output},
         "The report file cannot be written: No such file or directory."},
        {{"--apply", u8Plan, u8Input, u8Plan},
         "The output log is the same file as the plan: " + u8Plan},
    };
    for (const SCase& test : vecCases) {
        // --overwrite is given throughout, so the refusal cannot come from the file's existence.
        // Leave to replace a file does not extend to the log itself.
        std::vector<std::string> vecArgs = {"--grid", "yes", "--overwrite"};
        vecArgs.insert(vecArgs.end(), test.vecArgs.begin(), test.vecArgs.end());
        const SProcessResult result = Cli(vecArgs);
        EXPECT_EQ(result.m_nExitCode, 1) << test.u8Error;
        EXPECT_NE(result.m_u8Stderr.find(test.u8Error), std::string::npos) << result.m_u8Stderr;
        EXPECT_EQ(LastLine(result.m_u8Stdout), "Autofill failed.") << test.u8Error;
        // Refused before the run: no lookup, every file as it was.
        EXPECT_EQ(m_fake.GetRequests().size(), nRequests) << test.u8Error;
        EXPECT_EQ(ReadBytes(u8Input), kLog);
        EXPECT_EQ(ReadBytes(u8Output), "the older output");
        // new.adi and p.csv did not exist before, so a file there would mean that the run had
        // opened its outputs before comparing the names.
        EXPECT_FALSE(std::filesystem::exists(u8New)) << test.u8Error;
        EXPECT_FALSE(std::filesystem::exists(m_dir.Path("p.csv"))) << test.u8Error;
        EXPECT_EQ(ReadBytes(u8Plan), "an older plan");
    }

    // An existing plan or report is replaced only with --overwrite, as the output is.
    for (const std::vector<std::string>& vecArgs :
         {std::vector<std::string>{"--review", u8Plan, u8Input},
          std::vector<std::string>{"--report", u8Report, u8Input, u8New}}) {
        const SProcessResult result = Cli(vecArgs);
        EXPECT_EQ(result.m_nExitCode, 1) << vecArgs[1];
        EXPECT_NE(result.m_u8Stderr.find("already exists"), std::string::npos) << result.m_u8Stderr;
        // The output is new and could have been written, but the run is refused as a whole when
        // its report may not be, so no output without its report is left.
        EXPECT_FALSE(std::filesystem::exists(u8New));
    }
    EXPECT_EQ(ReadBytes(u8Plan), "an older plan");
    EXPECT_EQ(ReadBytes(u8Report), "an older report");

    for (const std::vector<std::string>& vecArgs :
         {std::vector<std::string>{"--overwrite", "--review", u8Plan, u8Input},
          std::vector<std::string>{"--overwrite", "--report", u8Report, u8Input, u8Output}}) {
        // The same plan and report as above, now with leave to replace them. The second run also
        // replaces the older output.
        const SProcessResult result = Cli(vecArgs);
        ASSERT_EQ(result.m_nExitCode, 0) << result.m_u8Stderr;
        EXPECT_EQ(LastLine(result.m_u8Stdout), "Autofill completed.");
    }
    EXPECT_TRUE(ReadBytes(u8Plan).starts_with("change,")) << ReadBytes(u8Plan);
    EXPECT_TRUE(ReadBytes(u8Report).starts_with("record,call,")) << ReadBytes(u8Report);
    EXPECT_NE(ReadBytes(u8Output), "the older output");
#ifndef _WIN32  // no file modes there
    for (const std::string& u8Path : {u8Plan, u8Report}) {
        struct stat st {};
        ASSERT_EQ(::stat(u8Path.c_str(), &st), 0);
        // The older files were made by the test with whatever mode applied there; their
        // replacements must be readable by the owner alone.
        EXPECT_EQ(st.st_mode & 0777, 0600u) << u8Path;
    }
#endif
    // No temporary file is left beside them.
    for (const auto& entry : std::filesystem::directory_iterator(m_dir.GetPath()))
        EXPECT_EQ(entry.path().filename().string().find("corvane-partial"), std::string::npos)
            << entry.path();
}

}  // namespace
}  // namespace corvane

namespace corvane {
namespace {

// The report's confirmation of K1ABC says the QSO was made from FN31pr in Connecticut; the
// callbook says Essex, MA.
const char kLotwReport[] =
    "ARRL Logbook of the World Status Report\n<eoh>\n"
    "<CALL:5>K1ABC<BAND:3>20M<MODE:3>FT8<APP_LoTW_MODEGROUP:4>DATA<QSO_DATE:8>20240115"
    "<TIME_ON:6>120000<QSL_RCVD:1>Y<DXCC:3>291<GRIDSQUARE:6>FN31PR<STATE:2>CT // Connecticut\n"
    "<CNTY:11>CT,HARTFORD<CQZ:2>05<ITUZ:2>08<eor>\n<APP_LoTW_EOF>\n";

TEST_F(CliTest, LotwReportFillsAheadOfTheCallbookAndNamesItsSource) {
    Login();
    const std::string u8Report = m_dir.Write("lotw.adi", kLotwReport);
    // The first record differs from the report in the letter case of the band and by ten minutes
    // (1210 against 120000), and is still the same QSO. The second has the same call and day but
    // another band and mode, so it must not match.
    const std::string u8Input = m_dir.Write(
        "in.adi",
        "<eoh>\n<call:5>K1ABC<band:3>20m<mode:3>FT8<qso_date:8>20240115<time_on:4>1210<eor>\n"
        "<call:5>K1ABC<band:3>40m<mode:2>CW<qso_date:8>20240115<time_on:4>1300<eor>\n");

    // The estimate counts the matched records.
    const SProcessResult estimate = Cli({"--estimate", "--lotw-report", u8Report, u8Input});
    EXPECT_EQ(estimate.m_nExitCode, 0) << estimate.m_u8Stderr;
    // Two records with one call between them: the match is counted for the record, the lookup for
    // the call.
    EXPECT_NE(estimate.m_u8Stdout.find("2 records, 1 matched a LoTW confirmation, 1 distinct call"),
              std::string::npos)
        << estimate.m_u8Stdout;

    // A run's plan and report name the source of every value; the option may be repeated or
    // take a list.
    for (const std::vector<std::string>& vecReports :
         {std::vector<std::string>{"--lotw-report", u8Report + "," + u8Report},
          std::vector<std::string>{"--lotw-report", u8Report, "--lotw-report", u8Report}}) {
        // Both forms give the same report twice, as a list and as a repeated option. The count of
        // one matched record shows that the repetition does not count double.
        std::vector<std::string> vecArgs = vecReports;
        for (const std::string& u8Arg :
             {std::string("--review"), m_dir.Path("plan.csv"), std::string("--overwrite"), u8Input})
            vecArgs.push_back(u8Arg);
        const SProcessResult review = Cli(vecArgs);
        ASSERT_EQ(review.m_nExitCode, 0) << review.m_u8Stderr;
        EXPECT_NE(review.m_u8Stderr.find("1 record matched a LoTW confirmation."),
                  std::string::npos)
            << review.m_u8Stderr;
        const std::string u8Plan = ReadBytes(m_dir.Path("plan.csv"));
        // For the matched record the confirmation comes before the callbook, so the grid is FN31PR
        // and the source LoTW. The same plan also holds FN42ab from QRZ.com, the grid of the
        // unmatched record.
        EXPECT_NE(u8Plan.find(",gridsquare,,absent,FN31PR,filled,accept,LoTW,"), std::string::npos)
            << u8Plan;
        EXPECT_NE(u8Plan.find(",name,,absent,Ann Lee,filled,accept,QRZ.com,"), std::string::npos)
            << u8Plan;
        // The address and the QTH take the callbook's postal state, not the QSO's.
        EXPECT_NE(u8Plan.find(",qth,,absent,\", MA\",filled,accept,QRZ.com,"), std::string::npos)
            << u8Plan;
        EXPECT_NE(u8Plan.find(",gridsquare,,absent,FN42ab,filled,accept,QRZ.com,"),
                  std::string::npos)
            << u8Plan;
    }

    // A report that cannot serve stops before the run, naming the file: exit status 2.
    const std::string u8Bad = m_dir.Write(
        "unconfirmed.adi", "ARRL Logbook of the World Status Report\n<eoh><call:5>K1ABC<eor>");
    const SProcessResult bad =
        Cli({"--lotw-report", u8Report + "," + u8Bad, u8Input, m_dir.Path("out.adi")});
    // The first report is good and the second holds no confirmation. One such file stops the run,
    // and the message names it so that it can be picked out of the list.
    EXPECT_EQ(bad.m_nExitCode, 2);
    EXPECT_NE(bad.m_u8Stderr.find("The LoTW report " + u8Bad + " holds no confirmation"),
              std::string::npos)
        << bad.m_u8Stderr;
    EXPECT_FALSE(std::filesystem::exists(m_dir.Path("out.adi")));
}

}  // namespace
}  // namespace corvane
