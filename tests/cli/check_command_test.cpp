#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "process_runner.h"
#include "support/temp_dir.h"

namespace corvane {
namespace {

const std::string kFindingsLog = std::string(CORVANE_TEST_DATA_DIR) + "/check/findings.adi";

class CheckCommandTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_mapEnv = {{"XDG_CONFIG_HOME", m_dir.Path("config")}, {"HOME", m_dir.GetPath()}};
    }

    SProcessResult Cli(std::vector<std::string> vecArgs) {
        vecArgs.insert(vecArgs.begin(), CORVANE_CLI_PATH);
        return RunProcess(vecArgs, m_mapEnv, "");
    }

    CTempDir m_dir;
    std::map<std::string, std::string> m_mapEnv;
};

TEST_F(CheckCommandTest, ListsEachFindingThenTheCount) {
    const SProcessResult result = Cli({"check", kFindingsLog});
    EXPECT_EQ(result.m_nExitCode, 1) << result.m_u8Stderr;
    EXPECT_EQ(result.m_u8Stdout,
              "2\tKABC\t20230229\tcall\tKABC\tnot a call sign: it has at least one letter and "
              "one digit\n"
              "2\tKABC\t20230229\tqso_date\t20230229\tno such day in the calendar\n"
              "2\tKABC\t20230229\ttime_on\t2460\tno such time of day\n"
              "3 findings in 2 records (0 with a fix proposed).\n");
    EXPECT_EQ(result.m_u8Stderr, "");
}

TEST_F(CheckCommandTest, ExitStatusSaysWhetherAnythingWasFound) {
    const std::string u8Clean = m_dir.Write(
        "clean.adi", "<call:5>K1ABC<qso_date:8>20240101<time_on:6>120000<eor>\r\n<eor>\r\n");
    // A control character of a log never reaches the terminal as it is.
    const std::string u8Escape = m_dir.Write("escape.adi", "<call:6>\x1B]0;x\a<eor>\r\n");
    struct SCase {
        const char* m_pszName;
        std::vector<std::string> m_vecArgs;
        int m_nExit;
        std::string m_u8Stdout;  // the whole text, or its start for a usage error
        std::string m_u8Stderr;  // a part of it
    };
    const std::vector<SCase> vecCases = {
        {"clean", {"check", u8Clean}, 0, "No findings in 1 record.\n", ""},
        {"escaped",
         {"check", u8Escape},
         1,
         "1\t\\x1B]0;x\\x07\t-\tcall\t\\x1B]0;x\\x07\tnot a call sign: only letters, digits and "
         "\"/\"\n1 finding in 1 record (0 with a fix proposed).\n",
         ""},
        {"no log", {"check"}, 2, "", "LOG is required"},
        {"two logs", {"check", u8Clean, u8Clean}, 2, "", ""},
        {"unknown code page",
         {"check", "--codepage", "klingon", u8Clean},
         2,
         "",
         "unknown code page"},
        {"missing log",
         {"check", m_dir.Path("none.adi")},
         1,
         "",
         "The log cannot be read: No such file or directory."},
        {"folder", {"check", m_dir.GetPath()}, 1, "", "The log cannot be read"},
    };
    for (const SCase& test : vecCases) {
        SCOPED_TRACE(test.m_pszName);
        const SProcessResult result = Cli(test.m_vecArgs);
        EXPECT_EQ(result.m_nExitCode, test.m_nExit) << result.m_u8Stderr;
        EXPECT_EQ(result.m_u8Stdout, test.m_u8Stdout);
        EXPECT_NE(result.m_u8Stderr.find(test.m_u8Stderr), std::string::npos) << result.m_u8Stderr;
    }
}

}  // namespace
}  // namespace corvane
