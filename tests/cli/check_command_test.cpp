/*
 * Runs the program's check command as a child process on a log with known faults, and judges it by
 * exit status, printed text and files written. The fixture gives every run an environment whose
 * settings and home folders lie in a temporary directory. The tests follow one path: check lists
 * the findings, --review writes proposed fixes to a CSV plan, the plan is edited as text, --apply
 * writes the corrected log, and a second check shows what is left. Exit status 1 stands for
 * findings as well as for a failure, so the tests also look at the text to tell the two apart.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/process_runner.h"
#include "support/temp_dir.h"

namespace corvane {
namespace {

// Read where it lies in the test data. Tests that pass the log to --review or --apply work on a
// copy in the temporary directory, so a run that wrote over its input could not spoil the data of
// the other tests.
const std::string kFindingsLog = std::string(CORVANE_TEST_DATA_DIR) + "/check/findings.adi";

class CheckCommandTest : public ::testing::Test {
protected:
    // Both variables point into the temporary directory, so the settings of whoever runs the tests
    // cannot change a result.
    void SetUp() override {
        m_mapEnv = {{"XDG_CONFIG_HOME", m_dir.Path("config")}, {"HOME", m_dir.GetPath()}};
    }

    // Takes the arguments without the program's own path, which is put in front here. Standard
    // input is empty and no terminal is attached, so a question about replacing a file cannot be
    // answered.
    SProcessResult Cli(std::vector<std::string> vecArgs) {
        vecArgs.insert(vecArgs.begin(), CORVANE_CLI_PATH);
        return RunProcess(vecArgs, m_mapEnv, "");
    }

    CTempDir m_dir;
    std::map<std::string, std::string> m_mapEnv;
};

// The findings of the log that cannot be fixed: a malformed call, date and time.
const std::string kUnfixable =
    "2\tKABC\t20230229\tcall\tKABC\tnot a call sign: it needs at least one letter and one "
    "digit\n"
    "2\tKABC\t20230229\tqso_date\t20230229\tno such day in the calendar\n"
    "2\tKABC\t20230229\ttime_on\t2460\tno such time of day\n";

// The three rows of kUnfixable and the ten below make the 13 findings; the ten are the ones with a
// fix proposed. Columns are separated by tabs: record number, call, date, field, value, message.
TEST_F(CheckCommandTest, ListsEachFindingThenTheCount) {
    const SProcessResult result = Cli({"check", kFindingsLog});
    EXPECT_EQ(result.m_nExitCode, 1) << result.m_u8Stderr;
    EXPECT_EQ(result.m_u8Stdout,
              kUnfixable +
                  "3\tYV5ABC\t20240102\tstate\tNY\tNY is not a state of Venezuela\n"
                  "4\tW2XYZ\t20240103\tcnty\tNY,Kings\tNY,Kings is not a county of NJ\n"
                  "4\tW2XYZ\t20240103\tcqz\t14\tCQ zone 14 is not a zone of United States of "
                  "America\n"
                  "5\tKP4AB\t20240104\tcountry\tUnited States\tUnited States is not the name "
                  "of Puerto Rico (PUERTO RICO)\n"
                  "6\tVE3DEMO\t20240105\tstate\tOntario\tOntario is written ON in ADIF\n"
                  "6\tVE3DEMO\t20240105\tiota\tna5\tna5 is written NA-005 in ADIF\n"
                  "6\tVE3DEMO\t20240105\temail\tbob at example\tbob at example is not an "
                  "e-mail address\n"
                  "6\tVE3DEMO\t20240105\tgridsquare\tFN03ab12cd\tFN03ab12cd has 10 "
                  "characters: gridsquare holds 8, gridsquare_ext the rest\n"
                  "7\tW1AW\t20240106\tcnty\tHartford\tHartford is a county without its "
                  "state\n"
                  "8\tN0XYZ\t20240107\tdxcc\t999\t999 is not a DXCC entity code\n"
                  "13 findings in 8 records (10 with a fix proposed).\n");
    EXPECT_EQ(result.m_u8Stderr, "");
}

// The plan's fixes wait for a decision, as a review's do; applied, they leave only what no fix
// mends, and what was rejected.
TEST_F(CheckCommandTest, PlanOfFixesAppliedByTheRunCommand) {
    // A copy under the temporary directory, so the plan and the output stand beside it and the
    // shared data stays untouched.
    const std::string u8Log = m_dir.Write("log.adi", ReadBytes(kFindingsLog));
    const std::string u8Plan = m_dir.Path("fixes.csv");
    const SProcessResult check = Cli({"check", "--review", u8Plan, u8Log});
    EXPECT_EQ(check.m_nExitCode, 1);
    // Counts changes, not findings, so it is 11 where the listing has 10 findings with a fix. One
    // finding can touch two fields: FN03ab12cd leaves FN03ab12 in gridsquare and puts cd in
    // gridsquare_ext.
    EXPECT_EQ(check.m_u8Stderr, "11 proposed fixes (all to decide) written to " + u8Plan +
                                    "; set each decision to accept or reject, then use --apply.\n");
    std::string u8Rows = ReadBytes(u8Plan);
    // Undecided, the plan is not applied.
    const SProcessResult undecided = Cli({"--apply", u8Plan, u8Log, m_dir.Path("out.adi")});
    EXPECT_EQ(undecided.m_nExitCode, 1);
    EXPECT_NE(undecided.m_u8Stderr.find("the decision \"ask\" is neither accept nor reject"),
              std::string::npos)
        << undecided.m_u8Stderr;

    // Every fix accepted but the e-mail's removal.
    std::string u8Decided;
    // Goes through the plan row by row. nEnd is moved past the "\r\n", so each row keeps its line
    // end and the rows join again without a changed byte; a last row without one ends at the end
    // of the text.
    size_t nStart = 0;
    while (nStart < u8Rows.size()) {
        size_t nEnd = u8Rows.find("\r\n", nStart);
        nEnd = nEnd == std::string::npos ? u8Rows.size() : nEnd + 2;
        std::string u8Row = u8Rows.substr(nStart, nEnd - nStart);
        // The five characters replaced are ",ask," with both commas, so "check," stays in place
        // behind the new decision. A row without this text, such as the heading, is copied as it
        // is.
        const size_t nAsk = u8Row.find(",ask,check,");
        if (nAsk != std::string::npos)
            u8Row.replace(
                nAsk, 5,
                u8Row.find("bob at example") != std::string::npos ? ",reject," : ",accept,");
        u8Decided += u8Row;
        nStart = nEnd;
    }
    // Written back under the plan's own name, so u8Plan now names the decided plan.
    m_dir.Write("fixes.csv", u8Decided);
    const SProcessResult apply = Cli({"--apply", u8Plan, u8Log, m_dir.Path("out.adi")});
    ASSERT_EQ(apply.m_nExitCode, 0) << apply.m_u8Stderr;
    const std::string u8Output = ReadBytes(m_dir.Path("out.adi"));
    for (const char* pszWritten :
         {"<call:6>YV5ABC<qso_date:8>20240102<eor>", "<state:2>NJ<time_on:4>1400<call:5>W2XYZ",
          "<country:11>PUERTO RICO<eor>", "<gridsquare:8>FN03ab12<iota:6>NA-005", "<state:2>ON",
          "<gridsquare_ext:2>cd", "<email:14>bob at example", "<cnty:11>CT,Hartford",
          "<state:2>MO<time_on:4>1800<call:5>N0XYZ"}) {
        EXPECT_NE(u8Output.find(pszWritten), std::string::npos) << pszWritten << "\n" << u8Output;
    }
    // The removed values are gone from the output, not written empty.
    for (const char* pszGone : {"NY,Kings", "<cqz:2>14", "<dxcc:3>999", "<state:2>NY"})
        EXPECT_EQ(u8Output.find(pszGone), std::string::npos) << pszGone;

    // The output is checked again: the three findings without a fix and the rejected e-mail change
    // make four, of which the e-mail still has its fix proposed.
    const SProcessResult again = Cli({"check", m_dir.Path("out.adi")});
    EXPECT_EQ(again.m_nExitCode, 1);
    EXPECT_EQ(again.m_u8Stdout,
              kUnfixable +
                  "6\tVE3DEMO\t20240105\temail\tbob at example\tbob at example is not an "
                  "e-mail address\n"
                  "4 findings in 8 records (1 with a fix proposed).\n");
}

// The plan is never written over the log, and replaces another file only with --overwrite (no
// terminal to ask on here).
TEST_F(CheckCommandTest, PlanNeverReplacesTheLogOrAFileUnasked) {
    const std::string u8Log = m_dir.Write("log.adi", ReadBytes(kFindingsLog));
    // "./log.adi" is another spelling of the input's path, so comparing the two paths as text
    // would not find them equal.
    const SProcessResult overLog = Cli({"check", "--review", m_dir.Path("./log.adi"), u8Log});
    EXPECT_EQ(overLog.m_nExitCode, 1);
    EXPECT_NE(overLog.m_u8Stderr.find("is the same file as the input log"), std::string::npos)
        << overLog.m_u8Stderr;
    EXPECT_EQ(ReadBytes(u8Log), ReadBytes(kFindingsLog));

    const std::string u8Plan = m_dir.Write("plan.csv", "an older plan");
    const SProcessResult unasked = Cli({"check", "--review", u8Plan, u8Log});
    EXPECT_EQ(unasked.m_nExitCode, 1);
    EXPECT_NE(unasked.m_u8Stderr.find("already exists"), std::string::npos) << unasked.m_u8Stderr;
    EXPECT_EQ(ReadBytes(u8Plan), "an older plan");
    const SProcessResult replaced = Cli({"check", "--overwrite", "--review", u8Plan, u8Log});
    EXPECT_EQ(replaced.m_nExitCode, 1) << replaced.m_u8Stderr;  // the log's findings
    EXPECT_TRUE(ReadBytes(u8Plan).starts_with("change,record,")) << ReadBytes(u8Plan);
}

// Status 0 means a log was read and nothing found, 1 that something was found or the log could not
// be used, and 2 that the command line was wrong.
TEST_F(CheckCommandTest, ExitStatusSaysWhetherAnythingWasFound) {
    // The second <eor> closes a record without fields. The expected text speaks of 1 record, so
    // such a record is not counted.
    const std::string u8Clean = m_dir.Write(
        "clean.adi", "<call:5>K1ABC<qso_date:8>20240101<time_on:6>120000<eor>\r\n<eor>\r\n");
    // A control character of a log never reaches the terminal as it is.
    const std::string u8Escape = m_dir.Write("escape.adi", "<call:6>\x1B]0;x\a<eor>\r\n");
    // 14 bytes in the heading line and 15 in the data line make the 29 bytes named in the expected
    // message.
    const std::string u8Csv = m_dir.Write("log.csv", "call,qso_date\nK1ABC,20240101\n");
    const std::string u8Empty = m_dir.Write("empty.adi", "");
    const std::string u8HeaderOnly = m_dir.Write("header.adi", "Exported\r\n<eoh>\r\n");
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
        // A file that is not a log is never told sound.
        {"not a log",
         {"check", u8Csv},
         1,
         "",
         "The log holds no ADIF data: no tag such as <eoh> or <call:5> in its 29 bytes."},
        {"empty", {"check", u8Empty}, 1, "", "The log holds no ADIF data: it is empty."},
        {"header only", {"check", u8HeaderOnly}, 0, "No findings in 0 records.\n", ""},
    };
    for (const SCase& test : vecCases) {
        SCOPED_TRACE(test.m_pszName);
        const SProcessResult result = Cli(test.m_vecArgs);
        EXPECT_EQ(result.m_nExitCode, test.m_nExit) << result.m_u8Stderr;
        EXPECT_EQ(result.m_u8Stdout, test.m_u8Stdout);
        // An empty expected text is found at the start of whatever was printed, so the rows with
        // "" put no condition on standard error.
        EXPECT_NE(result.m_u8Stderr.find(test.m_u8Stderr), std::string::npos) << result.m_u8Stderr;
    }
}

}  // namespace
}  // namespace corvane
