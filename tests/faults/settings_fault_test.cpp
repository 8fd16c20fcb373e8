// corvane-cli with a settings file that cannot be read, holds junk, or keeps a protected
// password that no longer decrypts: the program starts, the credentials question comes back,
// nothing crashes, and a new login mends it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#ifndef _WIN32
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <cstring>
#include <iostream>
#include <memory>
#include <vector>

#include <filesystem>
#include <functional>
#include <map>
#include <string>

#include "app/settings_store.h"
#include "support/fake_callbook.h"
#include "support/immutable_file.h"
#include "support/process_runner.h"
#include "support/system_limits.h"
#include "support/temp_dir.h"

namespace corvane {
namespace {

const char kLog[] = "<call:5>K1ABC<eor>\r\n";
// Searched for in the error output to tell a refused login from other failures.
const char kNeedsLogin[] = "The callbook login failed";

// Runs the real command line program against a fake callbook on this machine. The settings live in
// a temporary folder that both the test's own store and the child process use, so a test can log
// in, damage the files there and run again.
class SettingsFaultTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(m_fake.Start(), 0);
        m_fake.AddAccount("N0USER", "s3cret");
        m_fake.AddStation("K1ABC", {{"call", "K1ABC"}, {"grid", "FN42ab"}});
        m_u8Config = m_dir.Path("config");
        m_u8File = m_u8Config + "/Pellan/Corvane.conf";
        m_u8Key = m_u8Config + "/Pellan/Corvane.key";
        CQSettingsProfileStore store(m_u8Config);
        m_fake.WriteServiceAddresses(store);
        // Any request that would leave this machine goes to a closed local port instead.
        const std::string u8Nowhere = "http://127.0.0.1:" + std::to_string(m_fake.GetClosedPort());
        m_mapEnv = {{"XDG_CONFIG_HOME", m_u8Config}, {"HOME", m_dir.GetPath()},
                    {"https_proxy", u8Nowhere},      {"HTTPS_PROXY", u8Nowhere},
                    {"http_proxy", u8Nowhere},       {"ALL_PROXY", u8Nowhere},
                    {"no_proxy", "127.0.0.1"},       {"NO_PROXY", "127.0.0.1"}};
    }

    // The arguments are taken by value because the program's path is put in front of them.
    SProcessResult Cli(std::vector<std::string> vecArgs, const std::string& u8Input = "") {
        vecArgs.insert(vecArgs.begin(), CORVANE_CLI_PATH);
        return RunProcess(vecArgs, m_mapEnv, u8Input);
    }

    void Login() {
        // The password goes in through standard input, not the argument list.
        const SProcessResult result =
            Cli({"login", "--site", "QRZ.com", "--user", "N0USER", "--password-stdin"}, "s3cret\n");
        ASSERT_EQ(result.m_nExitCode, 0) << result.m_u8Stderr;
    }

    // A run that needs a request (no saved answer is taken), so it logs in.
    SProcessResult Run() {
        return Cli({"--overwrite", "--cache-days", "0", m_dir.Write("in.adi", kLog),
                    m_dir.Path("out.adi")});
    }

    CFakeCallbook m_fake;
    CTempDir m_dir;
    std::string m_u8Config;
    std::string m_u8File;
    std::string m_u8Key;
    std::map<std::string, std::string> m_mapEnv;
};

// Swaps the line that begins with u8Start for u8Line and keeps its newline, or appends u8Line when
// nothing matches. With "Password=", the text "A=1\nPassword=xyz\nB=2\n" keeps its first and last
// lines. The search finds the first occurrence anywhere in the text, so u8Start must not appear
// earlier, and the matched line must end in a newline.
std::string ReplaceLine(const std::string& u8Text, const std::string& u8Start,
                        const std::string& u8Line) {
    const size_t nStart = u8Text.find(u8Start);
    if (nStart == std::string::npos)
        return u8Text + u8Line + "\n";
    const size_t nEnd = u8Text.find('\n', nStart);
    return u8Text.substr(0, nStart) + u8Line + u8Text.substr(nEnd);
}

TEST_F(SettingsFaultTest, DamagedSettingsBringTheCredentialsQuestionBack) {
    struct SCase {
        const char* m_pszName;
        std::function<void()> m_fnDamage;
    };
    const SCase kCases[] = {
        {"the key file is gone", [&] { std::filesystem::remove(m_u8Key); }},
        {"the key file holds another key",
         [&] {
             std::filesystem::remove(m_u8Key);
             std::string u8Other(32, '\x5a');
             m_dir.Write("config/Pellan/Corvane.key", u8Other);
#ifndef _WIN32
             ::chmod(m_u8Key.c_str(), 0600);
#endif
         }},
        {"the protected password is cut short",
         [&] {
             const std::string u8Settings = ReadBytes(m_u8File);
             const size_t nStart = u8Settings.find("Password=");
             ASSERT_NE(nStart, std::string::npos) << u8Settings;
             const size_t nEnd = u8Settings.find('\n', nStart);
             m_dir.Write(
                 "config/Pellan/Corvane.conf",
                 u8Settings.substr(0, nStart + (nEnd - nStart) / 2) + u8Settings.substr(nEnd));
         }},
        {"the protected password is not base64",
         [&] {
             m_dir.Write("config/Pellan/Corvane.conf",
                         ReplaceLine(ReadBytes(m_u8File),
                                     "Password=", "Password=enc1:\xff\xfe not base64 at all ==="));
         }},
        {"junk bytes around the entries",
         [&] {
             std::string u8Junk;
             for (int i = 0; i < 512; ++i)
                 u8Junk += static_cast<char>((i * 73 + 11) % 256);
             const std::string u8Settings = ReadBytes(m_u8File);
             m_dir.Write("config/Pellan/Corvane.conf",
                         u8Junk + "\n" +
                             ReplaceLine(u8Settings, "Password=", "Password=enc1:AAAA") +
                             "\n[Corvane\n=\n" + u8Junk);
         }},
        {"the settings file cannot be read (a folder in its place)",
         [&] {
             std::filesystem::remove(m_u8File);
             std::filesystem::create_directories(m_u8File);
         }},
    };
    for (const SCase& c : kCases) {
        SCOPED_TRACE(c.m_pszName);
        std::filesystem::remove_all(m_u8Config);
        {
            CQSettingsProfileStore store(m_u8Config);
            m_fake.WriteServiceAddresses(store);
        }
        Login();
        c.m_fnDamage();

        const SProcessResult result = Run();
        EXPECT_EQ(result.m_nExitCode, 1) << result.m_u8Stderr;
        EXPECT_NE(result.m_u8Stderr.find(kNeedsLogin), std::string::npos) << result.m_u8Stderr;
        EXPECT_NE(result.m_u8Stdout.find("Autofill failed."), std::string::npos);
        EXPECT_EQ(result.m_u8Stderr.find("s3cret"), std::string::npos);

        // A new login mends it wherever the settings can be written. (Damage may have taken
        // the test's service addresses with it; the product's are defaults, never lost.)
        if (std::filesystem::is_directory(m_u8File))
            continue;
        {
            CQSettingsProfileStore store(m_u8Config);
            m_fake.WriteServiceAddresses(store);
        }
        Login();
        const SProcessResult again = Run();
        EXPECT_EQ(again.m_nExitCode, 0) << again.m_u8Stderr;
        EXPECT_NE(ReadBytes(m_dir.Path("out.adi")).find("<gridsquare:6>FN42ab"), std::string::npos);
    }
}

TEST_F(SettingsFaultTest, OnATerminalTheQuestionIsAskedAgain) {
    CORVANE_SKIP_ON_WINDOWS(test::kNoTerminal);
    Login();
    std::filesystem::remove(m_u8Key);
    const SProcessResult result = RunOnTerminal(
        {CORVANE_CLI_PATH, m_dir.Write("in.adi", kLog), m_dir.Path("out.adi")}, m_mapEnv,
        {{"or type a label", "\n"},
         {"User ID", "\n"},
         {"Password", "s3cret\n"},
         {"[s/c]: ", "s\n"}});
    EXPECT_EQ(result.m_nExitCode, 0) << result.m_u8Stdout;
    EXPECT_NE(result.m_u8Stdout.find("Site credentials"), std::string::npos);
    EXPECT_EQ(result.m_u8Stdout.find("s3cret"), std::string::npos)  // typed without echo
        << result.m_u8Stdout;
    EXPECT_NE(ReadBytes(m_dir.Path("out.adi")).find("<gridsquare:6>FN42ab"), std::string::npos);
}

// A service's message and a log's call sign holding escape sequences reach the terminal with
// their control characters replaced: no sequence from outside can clear the screen or set the
// window title.
TEST_F(SettingsFaultTest, ControlCharactersFromOutsideNeverReachTheTerminal) {
    CORVANE_SKIP_ON_WINDOWS(test::kNoTerminal);
    m_fake.SetLoginMessage("Welcome\x1b[2J\x1b]0;pwned\x07 back");
    Login();
    const std::string u8Input = m_dir.Write("in.adi", "<call:9>K1\x1b[31mX\r<eor>\r\n");
    const SProcessResult result = RunOnTerminal(
        {CORVANE_CLI_PATH, "--overwrite", u8Input, m_dir.Path("out.adi")}, m_mapEnv, {});
    EXPECT_EQ(result.m_nExitCode, 0) << result.m_u8Stdout;
    EXPECT_NE(result.m_u8Stdout.find("Welcome"), std::string::npos) << result.m_u8Stdout;
    for (const char* pszSequence : {"\x1b[2J", "\x1b]0;", "\x07", "\x1b[31m", "X\r"})
        EXPECT_EQ(result.m_u8Stdout.find(pszSequence), std::string::npos) << result.m_u8Stdout;
    // The log itself is copied byte for byte.
    EXPECT_NE(ReadBytes(m_dir.Path("out.adi")).find("<call:9>K1\x1b[31mX\r"), std::string::npos);
}

// A settings file or key file that cannot be written: login and reset-login say so and exit 1,
// and what was stored before stays, whole (no new user ID beside an old password).
TEST_F(SettingsFaultTest, WritesThatDoNotReachTheSettingsAreNotClaimed) {
    struct SCase {
        const char* m_pszName;
        bool m_bImmutableSettings;  // else Corvane.key is made a folder
        std::vector<std::string> m_vecArgs;
        int m_nExit;
        const char* m_pszSaid;  // on standard error
    };
    const std::vector<std::string> vecLogin = {"login",  "--site", "QRZ.com",
                                               "--user", "N1NEW",  "--password-stdin"};
    const SCase kCases[] = {
        {"reset-login, settings immutable",
         true,
         {"reset-login", "--yes"},
         1,
         "login information not erased: the settings file "},
        {"login, settings immutable", true, vecLogin, 1,
         "credentials not stored: the settings file "},
        {"login, the key file a folder", false, vecLogin, 1,
         "credentials not stored: no key to protect the password could be had"},
        // Erasing needs no key.
        {"reset-login, the key file a folder",
         false,
         {"reset-login", "--yes"},
         0,
         "Login information erased."},
    };
    for (const SCase& c : kCases) {
        SCOPED_TRACE(c.m_pszName);
        Login();
        std::unique_ptr<CImmutableFile> pImmutable;
        if (c.m_bImmutableSettings) {
            pImmutable = std::make_unique<CImmutableFile>(m_u8File);
            if (!pImmutable->GetReason().empty()) {
                std::cout << "[  SKIPPED ] " << c.m_pszName << ": " << pImmutable->GetReason()
                          << std::endl;
                continue;
            }
        } else {
            std::filesystem::remove(m_u8Key);
            std::filesystem::create_directory(m_u8Key);
        }
        const SProcessResult result = Cli(c.m_vecArgs, "n3wpass\n");
        pImmutable.reset();
        EXPECT_EQ(result.m_nExitCode, c.m_nExit) << result.m_u8Stderr;
        EXPECT_NE(result.m_u8Stderr.find(c.m_pszSaid), std::string::npos) << result.m_u8Stderr;
        if (c.m_nExit != 0) {
            EXPECT_EQ(result.m_u8Stderr.find("erased."), std::string::npos) << result.m_u8Stderr;
            EXPECT_EQ(result.m_u8Stderr.find("Credentials stored."), std::string::npos)
                << result.m_u8Stderr;
            // The login stored before is whole: its user ID, and its password where its key
            // is still there.
            CQSettingsProfileStore store(m_u8Config);
            EXPECT_EQ(store.GetProfileString(u"Corvane", u"Call", u""), u"N0USER");
            if (c.m_bImmutableSettings) {
                EXPECT_EQ(store.GetProfilePassword(), u"s3cret");
            }
        }
        std::filesystem::remove_all(m_u8Key);
    }
}

}  // namespace
}  // namespace corvane
