// corvane-cli with a settings file that cannot be read, holds junk, or keeps a protected
// password that no longer decrypts: the program starts, the credentials question comes back,
// nothing crashes, and a new login mends it.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>

#include "app/settings_store.h"
#include "cli/process_runner.h"
#include "support/fake_callbook.h"
#include "support/temp_dir.h"

namespace corvane {
namespace {

const char kLog[] = "<call:5>K1ABC<eor>\r\n";
const char kNeedsLogin[] = "The callbook login needs a user ID and password";

class SettingsFaultTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(m_fake.Start(), 0);
        m_fake.AddAccount("N0USER", "s3cret");
        m_fake.AddStation("K1ABC", {{"call", "K1ABC"}, {"grid", "FN42ab"}});
        m_strConfig = m_dir.Path("config");
        m_strFile = m_strConfig + "/Pellan/Corvane.conf";
        m_strKey = m_strConfig + "/Pellan/Corvane.key";
        CQSettingsProfileStore store(m_strConfig);
        m_fake.WriteServiceAddresses(store);
        // Any request that would leave this machine goes to a closed local port instead.
        const std::string strNowhere = "http://127.0.0.1:" + std::to_string(m_fake.GetClosedPort());
        m_mapEnv = {{"XDG_CONFIG_HOME", m_strConfig}, {"HOME", m_dir.GetPath()},
                    {"https_proxy", strNowhere},      {"HTTPS_PROXY", strNowhere},
                    {"http_proxy", strNowhere},       {"ALL_PROXY", strNowhere},
                    {"no_proxy", "127.0.0.1"},        {"NO_PROXY", "127.0.0.1"}};
    }

    SProcessResult Cli(std::vector<std::string> vecArgs, const std::string& strInput = "") {
        vecArgs.insert(vecArgs.begin(), CORVANE_CLI_PATH);
        return RunProcess(vecArgs, m_mapEnv, strInput);
    }

    void Login() {
        const SProcessResult result =
            Cli({"login", "--site", "QRZ.com", "--user", "N0USER", "--password-stdin"}, "s3cret\n");
        ASSERT_EQ(result.m_nExitCode, 0) << result.m_strStderr;
    }

    SProcessResult Run() {
        return Cli({"--overwrite", m_dir.Write("in.adi", kLog), m_dir.Path("out.adi")});
    }

    CFakeCallbook m_fake;
    CTempDir m_dir;
    std::string m_strConfig;
    std::string m_strFile;
    std::string m_strKey;
    std::map<std::string, std::string> m_mapEnv;
};

std::string ReplaceLine(const std::string& strText, const std::string& strStart,
                        const std::string& strLine) {
    const size_t nStart = strText.find(strStart);
    if (nStart == std::string::npos)
        return strText + strLine + "\n";
    const size_t nEnd = strText.find('\n', nStart);
    return strText.substr(0, nStart) + strLine + strText.substr(nEnd);
}

TEST_F(SettingsFaultTest, DamagedSettingsBringTheCredentialsQuestionBack) {
    struct SCase {
        const char* m_pszName;
        std::function<void()> m_fnDamage;
    };
    const SCase kCases[] = {
        {"the key file is gone", [&] { std::filesystem::remove(m_strKey); }},
        {"the key file holds another key",
         [&] {
             std::filesystem::remove(m_strKey);
             std::string strOther(32, '\x5a');
             m_dir.Write("config/Pellan/Corvane.key", strOther);
             ::chmod(m_strKey.c_str(), 0600);
         }},
        {"the protected password is cut short",
         [&] {
             const std::string strSettings = ReadBytes(m_strFile);
             const size_t nStart = strSettings.find("Password=");
             ASSERT_NE(nStart, std::string::npos) << strSettings;
             const size_t nEnd = strSettings.find('\n', nStart);
             m_dir.Write(
                 "config/Pellan/Corvane.conf",
                 strSettings.substr(0, nStart + (nEnd - nStart) / 2) + strSettings.substr(nEnd));
         }},
        {"the protected password is not base64",
         [&] {
             m_dir.Write("config/Pellan/Corvane.conf",
                         ReplaceLine(ReadBytes(m_strFile),
                                     "Password=", "Password=enc1:\xff\xfe not base64 at all ==="));
         }},
        {"junk bytes around the entries",
         [&] {
             std::string strJunk;
             for (int i = 0; i < 512; ++i)
                 strJunk += static_cast<char>((i * 73 + 11) % 256);
             const std::string strSettings = ReadBytes(m_strFile);
             m_dir.Write("config/Pellan/Corvane.conf",
                         strJunk + "\n" +
                             ReplaceLine(strSettings, "Password=", "Password=enc1:AAAA") +
                             "\n[Corvane\n=\n" + strJunk);
         }},
        {"the settings file cannot be read (a folder in its place)",
         [&] {
             std::filesystem::remove(m_strFile);
             std::filesystem::create_directories(m_strFile);
         }},
    };
    for (const SCase& c : kCases) {
        SCOPED_TRACE(c.m_pszName);
        std::filesystem::remove_all(m_strConfig);
        {
            CQSettingsProfileStore store(m_strConfig);
            m_fake.WriteServiceAddresses(store);
        }
        Login();
        c.m_fnDamage();

        const SProcessResult result = Run();
        EXPECT_EQ(result.m_nExitCode, 1) << result.m_strStderr;
        EXPECT_NE(result.m_strStderr.find(kNeedsLogin), std::string::npos) << result.m_strStderr;
        EXPECT_NE(result.m_strStdout.find("Autofill failed."), std::string::npos);
        EXPECT_EQ(result.m_strStderr.find("s3cret"), std::string::npos);

        // A new login mends it wherever the settings can be written. (Damage may have taken
        // the test's service addresses with it; the product's are defaults, never lost.)
        if (std::filesystem::is_directory(m_strFile))
            continue;
        {
            CQSettingsProfileStore store(m_strConfig);
            m_fake.WriteServiceAddresses(store);
        }
        Login();
        const SProcessResult again = Run();
        EXPECT_EQ(again.m_nExitCode, 0) << again.m_strStderr;
        EXPECT_NE(ReadBytes(m_dir.Path("out.adi")).find("<gridsquare:6>FN42ab"), std::string::npos);
    }
}

TEST_F(SettingsFaultTest, OnATerminalTheQuestionIsAskedAgain) {
    Login();
    std::filesystem::remove(m_strKey);
    const SProcessResult result = RunOnTerminal(
        {CORVANE_CLI_PATH, m_dir.Write("in.adi", kLog), m_dir.Path("out.adi")}, m_mapEnv,
        {{"or type a label", "\n"},
         {"User ID", "\n"},
         {"Password", "s3cret\n"},
         {"[s/c]: ", "s\n"}});
    EXPECT_EQ(result.m_nExitCode, 0) << result.m_strStdout;
    EXPECT_NE(result.m_strStdout.find("Site credentials"), std::string::npos);
    EXPECT_EQ(result.m_strStdout.find("s3cret"), std::string::npos)  // typed without echo
        << result.m_strStdout;
    EXPECT_NE(ReadBytes(m_dir.Path("out.adi")).find("<gridsquare:6>FN42ab"), std::string::npos);
}

// A service's message and a log's call sign holding escape sequences reach the terminal with
// their control characters replaced: no sequence from outside can clear the screen or set the
// window title.
TEST_F(SettingsFaultTest, ControlCharactersFromOutsideNeverReachTheTerminal) {
    m_fake.SetLoginMessage("Welcome\x1b[2J\x1b]0;pwned\x07 back");
    Login();
    const std::string strInput = m_dir.Write("in.adi", "<call:9>K1\x1b[31mX\r<eor>\r\n");
    const SProcessResult result = RunOnTerminal(
        {CORVANE_CLI_PATH, "--overwrite", strInput, m_dir.Path("out.adi")}, m_mapEnv, {});
    EXPECT_EQ(result.m_nExitCode, 0) << result.m_strStdout;
    EXPECT_NE(result.m_strStdout.find("Welcome"), std::string::npos) << result.m_strStdout;
    for (const char* pszSequence : {"\x1b[2J", "\x1b]0;", "\x07", "\x1b[31m", "X\r"})
        EXPECT_EQ(result.m_strStdout.find(pszSequence), std::string::npos) << result.m_strStdout;
    // The log itself is copied byte for byte.
    EXPECT_NE(ReadBytes(m_dir.Path("out.adi")).find("<call:9>K1\x1b[31mX\r"), std::string::npos);
}

}  // namespace
}  // namespace corvane
