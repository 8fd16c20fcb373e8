#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <vector>

#include "adif/adif_file.h"
#include "adif/adif_record.h"
#include "adif/text.h"
#include "callbook/profile_store.h"
#include "corvane_version.h"
#include "run/logged_in_run.h"
#include "support/fixture_corpus.h"

namespace corvane {
namespace {

using RunTest = TLoggedInRun<>;

TEST_F(RunTest, OutputBytesWithoutAndWithHeader) {
    const std::string strRecords =
        "<CALL:6>N0CALL<QSO_DATE:8:D>20240101<eor>\r\n<Comment:3>abc<EOR>";
    const std::string strExpectedRecords =
        "<call:6>N0CALL<qso_date:8:d>20240101<eor>\r\n<comment:3>abc<eor>\r\n";
    EXPECT_EQ(RunFiles(m_dir.Write("a.adi", strRecords), m_dir.Path("a.out")),
              ERunOutcome::kCompleted);
    EXPECT_EQ(ReadBytes(m_dir.Path("a.out")),
              std::string(kUpdateLineUtf8) + "\r\n\r\n<eoh>\r\n" + strExpectedRecords);
    EXPECT_EQ(
        RunFiles(m_dir.Write("b.adi", "My log\r\n<adif_ver:5>3.1.4\r\n<EOH>\r\n" + strRecords),
                 m_dir.Path("b.out")),
        ERunOutcome::kCompleted);
    EXPECT_EQ(ReadBytes(m_dir.Path("b.out")),
              std::string(kUpdateLineUtf8) + "\r\nMy log\r\n<adif_ver:5>3.1.4\r\n\r\n<eoh>\r\n" +
                  strExpectedRecords);
    // Its own output once more: a second update line and one more blank line.
    EXPECT_EQ(RunFiles(m_dir.Path("b.out"), m_dir.Path("c.out")), ERunOutcome::kCompleted);
    const std::string strUpdateLine = std::string(kUpdateLineUtf8) + "\r\n";
    EXPECT_EQ(ReadBytes(m_dir.Path("c.out")),
              strUpdateLine + strUpdateLine + "My log\r\n<adif_ver:5>3.1.4\r\n\r\n\r\n<eoh>\r\n" +
                  strExpectedRecords);
    EXPECT_EQ(m_ui.m_vecStatus.back(), u"Autofill completed.");
}

TEST_F(RunTest, StatusTextsAndRecordsWithoutEndTag) {
    const std::string strInput = m_dir.Write(
        "in.adi", "<eor><call:1>A<qso_date:8>20240315<time_on:4>1234<eor><eor><name:3>Bob");
    EXPECT_EQ(RunFiles(strInput, m_dir.Path("out.adi")), ERunOutcome::kCompleted);
    EXPECT_EQ(m_ui.m_vecStatus, (std::vector<std::u16string>{u"Running...", u"2024/03/15 @1234: A",
                                                             u"// @: ", u"Autofill completed."}));
    EXPECT_EQ(ReadBytes(m_dir.Path("out.adi")),
              std::string(kUpdateLineUtf8) +
                  "\r\n\r\n<eoh>\r\n"
                  "<time_on:4>1234<call:1>A<qso_date:8>20240315<eor>\r\n<name:3>Bob<eor>\r\n");
}

TEST_F(RunTest, FileExistsQuestionAndCancel) {
    const std::string strInput = m_dir.Write("in.adi", "<call:1>A<eor>");
    const std::string strOutput = m_dir.Write("out.adi", "precious\r\n");
    m_ui.m_queOverwrite = {false};
    EXPECT_EQ(RunFiles(strInput, strOutput), ERunOutcome::kFailed);
    EXPECT_EQ(ReadBytes(strOutput), "precious\r\n");
    ASSERT_EQ(m_ui.m_vecOverwriteQuestions.size(), 1u);
    EXPECT_EQ(
        m_ui.m_vecOverwriteQuestions[0],
        FromUtf8("The output file " + strOutput + " already exists.\r\n\r\nOK to overwrite?"));
    EXPECT_EQ(m_fake.GetRequestCount(), 0u);  // nothing sent before the files are open

    m_ui.m_queOverwrite = {true};
    EXPECT_EQ(RunFiles(strInput, strOutput), ERunOutcome::kCompleted);
    EXPECT_NE(ReadBytes(strOutput), "precious\r\n");
}

TEST_F(RunTest, OutputThatNamesTheInputLeavesTheInputUnchanged) {
    const std::string strBytes = "<call:1>A<eor>\r\n";
    const std::string strInput = m_dir.Write("in.adi", strBytes);
    const std::string strLink = m_dir.Path("link.adi");
    const std::string strHard = m_dir.Path("hard.adi");
    ASSERT_EQ(::symlink(strInput.c_str(), strLink.c_str()), 0);
    ASSERT_EQ(::link(strInput.c_str(), strHard.c_str()), 0);
    for (const std::string& strOutput :
         {strInput, strLink, strHard, m_dir.GetPath() + "/./in.adi"}) {
        SCOPED_TRACE(strOutput);
        m_ui.m_queOverwrite = {true};
        EXPECT_EQ(RunFiles(strInput, strOutput), ERunOutcome::kFailed);
        EXPECT_EQ(ReadBytes(strInput), strBytes);
    }
    EXPECT_EQ(m_fake.GetRequestCount(), 0u);
}

TEST_F(RunTest, FailuresToOpen) {
    const std::string strInput = m_dir.Write("in.adi", "<call:1>A<eor>");
    EXPECT_EQ(RunFiles(m_dir.Path("missing.adi"), m_dir.Path("x.adi")), ERunOutcome::kFailed);
    EXPECT_FALSE(std::filesystem::exists(m_dir.Path("x.adi")));
    EXPECT_EQ(RunFiles(m_dir.GetPath(), m_dir.Path("x.adi")), ERunOutcome::kFailed);  // a folder
    EXPECT_EQ(RunFiles(strInput, ""), ERunOutcome::kFailed);
    EXPECT_EQ(RunFiles(strInput, m_dir.Path("no/such/folder.adi")), ERunOutcome::kFailed);
    EXPECT_EQ(ReadBytes(strInput), "<call:1>A<eor>");
}

TEST_F(RunTest, UnreadableTextFailsTheRunAndKeepsTheRecordsBeforeIt) {
    const std::string strInput = m_dir.Write(
        "in.adi",
        "hdr<eoh>\r\n<call:1>A<eor>\r\n<call:1>B<eor>\r\nnote -> x\r\n<call:1>C<eor>\r\n");
    EXPECT_EQ(RunFiles(strInput, m_dir.Path("out.adi")), ERunOutcome::kFailed);
    EXPECT_EQ(
        ReadBytes(m_dir.Path("out.adi")),
        std::string(kUpdateLineUtf8) + "\r\nhdr\r\n<eoh>\r\n<call:1>A<eor>\r\n<call:1>B<eor>\r\n");
    ASSERT_FALSE(m_ui.m_vecMessages.empty());
    const std::string strMessage = ToUtf8(m_ui.m_vecMessages.back());
    EXPECT_NE(strMessage.find("byte 42 (line 4)"), std::string::npos) << strMessage;
    EXPECT_NE(strMessage.find("not copied"), std::string::npos) << strMessage;
}

TEST_F(RunTest, CancelledLoginLeavesAnEmptyOutput) {
    m_profile.WriteProfilePassword(u"wrong");
    const std::string strInput = m_dir.Write("in.adi", "<call:1>A<eor>");
    EXPECT_EQ(RunFiles(strInput, m_dir.Path("out.adi")), ERunOutcome::kFailed);
    EXPECT_EQ(m_ui.m_nCredentialQuestions, 1);
    EXPECT_TRUE(std::filesystem::exists(m_dir.Path("out.adi")));
    EXPECT_EQ(ReadBytes(m_dir.Path("out.adi")), "");
}

TEST_F(RunTest, AbortConfirmedOnTheThirdRecordKeepsTheFirstTwo) {
    m_fake.AddStation("K1ABC", {{"call", "K1ABC"}, {"grid", "FN42aa"}});
    const std::string strInput = m_dir.Write(
        "in.adi",
        "<call:5>K1ABC<gridsquare:4>FN31<eor><call:5>K1ABC<eor><call:5>K1ABC<gridsquare:4>"
        "FN31<eor><call:1>Z<eor>");
    m_ui.m_queReplacement = {IReplacementUi::kLeaveAsIs, IReplacementUi::kAbort,
                             IReplacementUi::kAbort};
    m_ui.m_queAbort = {IReplacementUi::kContinue, IReplacementUi::kConfirmAbort};
    EXPECT_EQ(RunFiles(strInput, m_dir.Path("out.adi"), u"Ask"), ERunOutcome::kAborted);
    EXPECT_EQ(m_ui.m_vecStatus.back(), u"Autofill aborted.");
    EXPECT_EQ(m_ui.m_nAbortQuestions, 2);
    EXPECT_EQ(
        ReadBytes(m_dir.Path("out.adi")),
        std::string(kUpdateLineUtf8) +
            "\r\n\r\n<eoh>\r\n"
            "<gridsquare:4>FN31<call:5>K1ABC<eor>\r\n<gridsquare:6>FN42aa<call:5>K1ABC<eor>\r\n");
}

TEST_F(RunTest, AQuestionFindsTheFinishedRecordsInTheOutput) {
    // The second and third records take the first one's answer without a network wait, so
    // only the question itself writes the second record out before it shows.
    m_fake.AddStation("K1ABC", {{"call", "K1ABC"}, {"grid", "FN42aa"}});
    const std::string strRecord = "<gridsquare:6>FN42aa<call:5>K1ABC<eor>\r\n";
    const std::string strInput =
        m_dir.Write("in.adi", strRecord + strRecord + "<call:5>K1ABC<gridsquare:4>FN31<eor>");
    const std::string strOutput = m_dir.Path("out.adi");
    std::string strSeen;
    m_ui.m_fnOnReplacement = [&] { strSeen = ReadBytes(strOutput); };
    EXPECT_EQ(RunFiles(strInput, strOutput, u"Ask"), ERunOutcome::kCompleted);
    EXPECT_EQ(strSeen, std::string(kUpdateLineUtf8) + "\r\n\r\n<eoh>\r\n" + strRecord + strRecord);
}

TEST_F(RunTest, StopEndsTheRunAfterTheCurrentRecord) {
    const std::string strInput =
        m_dir.Write("in.adi", "<call:1>A<eor><call:1>B<eor><call:1>C<eor>");
    m_ui.m_nStopAfter = 2;
    CRunOptions options;
    options.m_bCountRecords = true;
    EXPECT_EQ(RunAutofill(options, strInput, m_dir.Path("out.adi"), m_ui, m_profile),
              ERunOutcome::kAborted);
    EXPECT_EQ(m_ui.m_nLastProgress, 2);
    EXPECT_EQ(m_ui.m_nLastTotal, 3);
    EXPECT_EQ(
        ReadBytes(m_dir.Path("out.adi")),
        std::string(kUpdateLineUtf8) + "\r\n\r\n<eoh>\r\n<call:1>A<eor>\r\n<call:1>B<eor>\r\n");
}

TEST_F(RunTest, EveryByteValueSurvivesAPassThrough) {
    std::string strValue;
    for (int b = 1; b < 256; ++b)
        strValue += static_cast<char>(b);
    const std::string strRecord = "<comment:255>" + strValue + "<eor>\r\n";
    EXPECT_EQ(RunFiles(m_dir.Write("in.adi", strRecord), m_dir.Path("out.adi")),
              ERunOutcome::kCompleted);
    EXPECT_EQ(ReadBytes(m_dir.Path("out.adi")),
              std::string(kUpdateLineUtf8) + "\r\n\r\n<eoh>\r\n" + strRecord);
}

// The records of a file as the run groups them, with the fields the writer keeps (non-empty
// values), sorted by name: a re-read file fills each bucket's chain in the opposite order.
std::vector<std::vector<CADIFField>> ReadRecords(const std::string& strPath) {
    CADIFile file;
    EXPECT_TRUE(file.Open(strPath, CADIFile::EMode::kRead));
    std::u16string strHeader;
    file.ReadHeader(strHeader);
    std::vector<std::vector<CADIFField>> records;
    bool bMore = true;
    while (bMore) {
        CADIFRecord record;
        std::u16string strName, strType, strValue;
        while (strName != u"eor") {
            if (file.ReadField(strName, strType, strValue) != 0) {
                bMore = false;
                break;
            }
            record.SetField(strName, strType, strValue);
        }
        std::vector<CADIFField> fields;
        record.Walk([&fields](const CADIFField& field) {
            if (!field.m_strValue.empty())
                fields.push_back(field);
        });
        std::sort(fields.begin(), fields.end(), [](const CADIFField& a, const CADIFField& b) {
            return a.m_strName < b.m_strName;
        });
        if (!fields.empty())
            records.push_back(fields);
    }
    return records;
}

// Runs over whole logs against a callbook without stations: every record comes out as it went in.
class PassThroughTest : public RunTest {
protected:
    void CheckEveryLogPassesThroughUnchanged(const std::filesystem::path& dir) {
        ASSERT_TRUE(std::filesystem::is_directory(dir)) << dir;
        // Thousands of lookups: compressing each answer would cost most of the test's time.
        m_fake.SetPlainAnswers(true);
        int nFiles = 0;
        for (const auto& entry : std::filesystem::directory_iterator(dir)) {
            if (entry.path().extension() != ".adi")
                continue;
            ++nFiles;
            const std::string strName = entry.path().filename().string();
            SCOPED_TRACE(strName);
            const std::string strOutput = m_dir.Path(strName);
            m_ui.m_vecMessages.clear();
            const ERunOutcome eOutcome = RunFiles(entry.path().string(), strOutput);
            ASSERT_NE(eOutcome, ERunOutcome::kAborted);
            const auto input = ReadRecords(entry.path().string());
            const auto output = ReadRecords(strOutput);
            ASSERT_EQ(output.size(), input.size());
            for (size_t i = 0; i < input.size(); ++i) {
                ASSERT_EQ(output[i].size(), input[i].size()) << "record " << i;
                for (size_t k = 0; k < input[i].size(); ++k) {
                    EXPECT_EQ(output[i][k].m_strName, input[i][k].m_strName);
                    EXPECT_EQ(output[i][k].m_strType, input[i][k].m_strType);
                    EXPECT_EQ(output[i][k].m_strValue, input[i][k].m_strValue);
                }
            }
            if (eOutcome == ERunOutcome::kFailed) {
                // Only an unreadable place may fail a pass-through, and it is reported.
                ASSERT_FALSE(m_ui.m_vecMessages.empty());
                EXPECT_NE(ToUtf8(m_ui.m_vecMessages.back()).find("Reading stopped at byte"),
                          std::string::npos);
            }
        }
        EXPECT_GT(nFiles, 0);
    }
};

TEST_F(PassThroughTest, EveryOwnLogPassesThroughUnchanged) {
    CheckEveryLogPassesThroughUnchanged(std::filesystem::path(CORVANE_TEST_DATA_DIR) / "adif");
}

TEST_F(PassThroughTest, EveryCorpusLogPassesThroughUnchanged) {
    const std::filesystem::path dir = GetCorpusDirOrSkip("adif");
    if (dir.empty())
        return;
    CheckEveryLogPassesThroughUnchanged(dir);
}

}  // namespace
}  // namespace corvane
