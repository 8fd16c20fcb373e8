#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <utility>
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
    const std::string u8Records =
        "<CALL:6>N0CALL<QSO_DATE:8:D>20240101<eor>\r\n<Comment:3>abc<EOR>";
    const std::string u8ExpectedRecords =
        "<call:6>N0CALL<qso_date:8:d>20240101<eor>\r\n<comment:3>abc<eor>\r\n";
    EXPECT_EQ(RunFiles(m_dir.Write("a.adi", u8Records), m_dir.Path("a.out")),
              ERunOutcome::kCompleted);
    EXPECT_EQ(ReadBytes(m_dir.Path("a.out")),
              std::string(kUpdateLineUtf8) + "\r\n\r\n<eoh>\r\n" + u8ExpectedRecords);
    EXPECT_EQ(RunFiles(m_dir.Write("b.adi", "My log\r\n<adif_ver:5>3.1.4\r\n<EOH>\r\n" + u8Records),
                       m_dir.Path("b.out")),
              ERunOutcome::kCompleted);
    EXPECT_EQ(ReadBytes(m_dir.Path("b.out")),
              std::string(kUpdateLineUtf8) + "\r\nMy log\r\n<adif_ver:5>3.1.4\r\n\r\n<eoh>\r\n" +
                  u8ExpectedRecords);
    // Its own output once more: a second update line and one more blank line.
    EXPECT_EQ(RunFiles(m_dir.Path("b.out"), m_dir.Path("c.out")), ERunOutcome::kCompleted);
    const std::string u8UpdateLine = std::string(kUpdateLineUtf8) + "\r\n";
    EXPECT_EQ(ReadBytes(m_dir.Path("c.out")),
              u8UpdateLine + u8UpdateLine + "My log\r\n<adif_ver:5>3.1.4\r\n\r\n\r\n<eoh>\r\n" +
                  u8ExpectedRecords);
    EXPECT_EQ(m_ui.m_vecStatus.back(), u"Autofill completed.");
}

TEST_F(RunTest, StatusTextsAndRecordsWithoutEndTag) {
    const std::string u8Input = m_dir.Write(
        "in.adi", "<eor><call:1>A<qso_date:8>20240315<time_on:4>1234<eor><eor><name:3>Bob");
    EXPECT_EQ(RunFiles(u8Input, m_dir.Path("out.adi")), ERunOutcome::kCompleted);
    EXPECT_EQ(m_ui.m_vecStatus, (std::vector<std::u16string>{u"Running...", u"2024/03/15 @1234: A",
                                                             u"// @: ", u"Autofill completed."}));
    EXPECT_EQ(ReadBytes(m_dir.Path("out.adi")),
              std::string(kUpdateLineUtf8) +
                  "\r\n\r\n<eoh>\r\n"
                  "<time_on:4>1234<call:1>A<qso_date:8>20240315<eor>\r\n<name:3>Bob<eor>\r\n");
}

TEST_F(RunTest, FileExistsQuestionAndCancel) {
    const std::string u8Input = m_dir.Write("in.adi", "<call:1>A<eor>");
    const std::string u8Output = m_dir.Write("out.adi", "precious\r\n");
    m_ui.m_queOverwrite = {false};
    EXPECT_EQ(RunFiles(u8Input, u8Output), ERunOutcome::kFailed);
    EXPECT_EQ(ReadBytes(u8Output), "precious\r\n");
    ASSERT_EQ(m_ui.m_vecOverwriteQuestions.size(), 1u);
    EXPECT_EQ(m_ui.m_vecOverwriteQuestions[0],
              FromUtf8("The output file " + u8Output + " already exists.\r\n\r\nOK to overwrite?"));
    EXPECT_EQ(m_fake.GetRequestCount(), 0u);  // nothing sent before the files are open

    m_ui.m_queOverwrite = {true};
    EXPECT_EQ(RunFiles(u8Input, u8Output), ERunOutcome::kCompleted);
    EXPECT_NE(ReadBytes(u8Output), "precious\r\n");
}

TEST_F(RunTest, OutputThatNamesTheInputLeavesTheInputUnchanged) {
    const std::string u8Bytes = "<call:1>A<eor>\r\n";
    const std::string u8Input = m_dir.Write("in.adi", u8Bytes);
    const std::string u8Link = m_dir.Path("link.adi");
    const std::string u8Hard = m_dir.Path("hard.adi");
    ASSERT_EQ(::symlink(u8Input.c_str(), u8Link.c_str()), 0);
    ASSERT_EQ(::link(u8Input.c_str(), u8Hard.c_str()), 0);
    for (const std::string& u8Output : {u8Input, u8Link, u8Hard, m_dir.GetPath() + "/./in.adi"}) {
        SCOPED_TRACE(u8Output);
        m_ui.m_queOverwrite = {true};
        EXPECT_EQ(RunFiles(u8Input, u8Output), ERunOutcome::kFailed);
        EXPECT_EQ(ReadBytes(u8Input), u8Bytes);
    }
    EXPECT_EQ(m_fake.GetRequestCount(), 0u);
}

TEST_F(RunTest, FailuresToOpen) {
    const std::string u8Input = m_dir.Write("in.adi", "<call:1>A<eor>");
    EXPECT_EQ(RunFiles(m_dir.Path("missing.adi"), m_dir.Path("x.adi")), ERunOutcome::kFailed);
    EXPECT_FALSE(std::filesystem::exists(m_dir.Path("x.adi")));
    EXPECT_EQ(RunFiles(m_dir.GetPath(), m_dir.Path("x.adi")), ERunOutcome::kFailed);  // a folder
    EXPECT_EQ(RunFiles(u8Input, ""), ERunOutcome::kFailed);
    EXPECT_EQ(RunFiles(u8Input, m_dir.Path("no/such/folder.adi")), ERunOutcome::kFailed);
    EXPECT_EQ(ReadBytes(u8Input), "<call:1>A<eor>");
}

TEST_F(RunTest, UnreadableTextFailsTheRunAndKeepsTheRecordsBeforeIt) {
    const std::string u8Input = m_dir.Write(
        "in.adi",
        "hdr<eoh>\r\n<call:1>A<eor>\r\n<call:1>B<eor>\r\nnote -> x\r\n<call:1>C<eor>\r\n");
    EXPECT_EQ(RunFiles(u8Input, m_dir.Path("out.adi")), ERunOutcome::kFailed);
    EXPECT_EQ(
        ReadBytes(m_dir.Path("out.adi")),
        std::string(kUpdateLineUtf8) + "\r\nhdr\r\n<eoh>\r\n<call:1>A<eor>\r\n<call:1>B<eor>\r\n");
    ASSERT_FALSE(m_ui.m_vecMessages.empty());
    const std::string u8Message = ToUtf8(m_ui.m_vecMessages.back());
    EXPECT_NE(u8Message.find("byte 42 (line 4)"), std::string::npos) << u8Message;
    EXPECT_NE(u8Message.find("not copied"), std::string::npos) << u8Message;
}

TEST_F(RunTest, CancelledLoginLeavesAnEmptyOutput) {
    m_profile.WriteProfilePassword(u"wrong");
    const std::string u8Input = m_dir.Write("in.adi", "<call:1>A<eor>");
    EXPECT_EQ(RunFiles(u8Input, m_dir.Path("out.adi")), ERunOutcome::kFailed);
    EXPECT_EQ(m_ui.m_nCredentialQuestions, 1);
    EXPECT_TRUE(std::filesystem::exists(m_dir.Path("out.adi")));
    EXPECT_EQ(ReadBytes(m_dir.Path("out.adi")), "");
}

TEST_F(RunTest, EachRunStartsWithAnEmptyMessageLine) {
    const std::string u8Input = m_dir.Write("in.adi", "<call:1>A<eor>");
    m_profile.WriteProfilePassword(u"wrong");
    EXPECT_EQ(RunFiles(u8Input, m_dir.Path("a.adi")), ERunOutcome::kFailed);
    EXPECT_EQ(m_ui.m_vecMessages,
              (std::vector<std::u16string>{u"", u"Username/password incorrect "}));
    // The next run clears the refusal before its status shows; it has nothing to add.
    m_ui.m_vecMessages.clear();
    m_profile.WriteProfilePassword(u"secret");
    EXPECT_EQ(RunFiles(u8Input, m_dir.Path("b.adi")), ERunOutcome::kCompleted);
    EXPECT_EQ(m_ui.m_vecMessages, std::vector<std::u16string>{u""});
}

// A front end that calls fn on the first message of a login that succeeded ("Welcome").
class CLoginHookUi : public CScriptedRunUi {
public:
    explicit CLoginHookUi(std::function<void()> fn) : m_fnOnWelcome(std::move(fn)) {}
    void SetMessageLine(const std::u16string& strText) override {
        CScriptedRunUi::SetMessageLine(strText);
        if (strText == u"Welcome" && m_fnOnWelcome)
            std::exchange(m_fnOnWelcome, nullptr)();
    }

private:
    std::function<void()> m_fnOnWelcome;
};

// The session lapses at the second record and the new login is refused: the user is asked
// once; the rest of the log is copied unchanged without another login, and the run fails
// saying from where and why.
TEST(RunLapseTest, ARefusedNewLoginAsksOnceAndCopiesTheRest) {
    std::string u8Rest;
    for (int i = 1; i < 20; ++i)
        u8Rest += "<call:5>N" + std::to_string(i % 10) + "X" +
                  std::string(1, static_cast<char>('A' + i / 10)) + "Z<eor>\r\n";
    for (int nConcurrency : {1, 4}) {
        SCOPED_TRACE(nConcurrency);
        CTempDir dir;
        CFakeCallbook fake;
        ASSERT_EQ(fake.Start(), 0);
        fake.AddAccount("N0USER", "secret");
        fake.SetStationFactory([](const std::string& u8Call, CStation& station) {
            station = {{"call", u8Call}, {"grid", "FN42aa"}};
            return true;
        });
        fake.SetRawAnswer("N1XAZ",
                          "<QRZDatabase><Session><Error>Session Timeout</Error>"
                          "</Session></QRZDatabase>");
        CMemoryProfileStore profile;
        StoreLogin(profile, fake.GetBaseAddress());
        // From the first login on, the service refuses every login.
        fake.SetLoginMessage("Welcome");
        CLoginHookUi ui([&fake] {
            fake.SetRawLoginAnswer(
                "<QRZDatabase><Session><Error>Username/password incorrect </Error>"
                "</Session></QRZDatabase>");
        });
        CRunOptions options;
        options.m_nConcurrency = nConcurrency;
        const std::string u8Output = dir.Path("out.adi");
        EXPECT_EQ(RunAutofill(options, dir.Write("in.adi", "<call:5>N0XAZ<eor>\r\n" + u8Rest),
                              u8Output, ui, profile),
                  ERunOutcome::kFailed);
        EXPECT_EQ(fake.CountRequests(EFakeRequestKind::kLogin), 2);
        EXPECT_EQ(ui.m_nCredentialQuestions, 1);
        EXPECT_EQ(ui.m_vecStatus.back(), u"Autofill failed.");
        EXPECT_EQ(ReadBytes(u8Output), std::string(kUpdateLineUtf8) +
                                           "\r\n\r\n<eoh>\r\n<gridsquare:6>FN42aa<call:5>N0XAZ"
                                           "<eor>\r\n" +
                                           u8Rest);
        ASSERT_FALSE(ui.m_vecMessages.empty());
        EXPECT_EQ(ui.m_vecMessages.back(),
                  u"Nothing was filled from record 2 on: the callbook session lapsed and the new "
                  u"login got no key (Username/password incorrect).");
    }
}

TEST_F(RunTest, AbortConfirmedOnTheThirdRecordKeepsTheFirstTwo) {
    m_fake.AddStation("K1ABC", {{"call", "K1ABC"}, {"grid", "FN42aa"}});
    const std::string u8Input = m_dir.Write(
        "in.adi",
        "<call:5>K1ABC<gridsquare:4>FN31<eor><call:5>K1ABC<eor><call:5>K1ABC<gridsquare:4>"
        "FN31<eor><call:1>Z<eor>");
    m_ui.m_queReplacement = {IReplacementUi::kLeaveAsIs, IReplacementUi::kAbort,
                             IReplacementUi::kAbort};
    m_ui.m_queAbort = {IReplacementUi::kContinue, IReplacementUi::kConfirmAbort};
    EXPECT_EQ(RunFiles(u8Input, m_dir.Path("out.adi"), u"Ask"), ERunOutcome::kAborted);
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
    const std::string u8Record = "<gridsquare:6>FN42aa<call:5>K1ABC<eor>\r\n";
    const std::string u8Input =
        m_dir.Write("in.adi", u8Record + u8Record + "<call:5>K1ABC<gridsquare:4>FN31<eor>");
    const std::string u8Output = m_dir.Path("out.adi");
    std::string u8Seen;
    m_ui.m_fnOnReplacement = [&] { u8Seen = ReadBytes(u8Output); };
    EXPECT_EQ(RunFiles(u8Input, u8Output, u"Ask"), ERunOutcome::kCompleted);
    EXPECT_EQ(u8Seen, std::string(kUpdateLineUtf8) + "\r\n\r\n<eoh>\r\n" + u8Record + u8Record);
}

TEST_F(RunTest, StopEndsTheRunAfterTheCurrentRecord) {
    const std::string u8Input = m_dir.Write("in.adi", "<call:1>A<eor><call:1>B<eor><call:1>C<eor>");
    m_ui.m_nStopAfter = 2;
    CRunOptions options;
    options.m_bCountRecords = true;
    EXPECT_EQ(RunAutofill(options, u8Input, m_dir.Path("out.adi"), m_ui, m_profile),
              ERunOutcome::kAborted);
    EXPECT_EQ(m_ui.m_nLastProgress, 2);
    EXPECT_EQ(m_ui.m_nLastTotal, 3);
    EXPECT_EQ(
        ReadBytes(m_dir.Path("out.adi")),
        std::string(kUpdateLineUtf8) + "\r\n\r\n<eoh>\r\n<call:1>A<eor>\r\n<call:1>B<eor>\r\n");
}

TEST_F(RunTest, EveryByteValueSurvivesAPassThrough) {
    std::string u8Value;
    for (int b = 1; b < 256; ++b)
        u8Value += static_cast<char>(b);
    const std::string u8Record = "<comment:255>" + u8Value + "<eor>\r\n";
    EXPECT_EQ(RunFiles(m_dir.Write("in.adi", u8Record), m_dir.Path("out.adi")),
              ERunOutcome::kCompleted);
    EXPECT_EQ(ReadBytes(m_dir.Path("out.adi")),
              std::string(kUpdateLineUtf8) + "\r\n\r\n<eoh>\r\n" + u8Record);
}

// The records of a file as the run groups them, with the fields the writer keeps (non-empty
// values), sorted by name: a re-read file fills each bucket's chain in the opposite order.
std::vector<std::vector<CADIFField>> ReadRecords(const std::string& u8Path) {
    CADIFile file;
    EXPECT_TRUE(file.Open(u8Path, CADIFile::EMode::kRead));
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
            const std::string u8Name = entry.path().filename().string();
            SCOPED_TRACE(u8Name);
            const std::string u8Output = m_dir.Path(u8Name);
            m_ui.m_vecMessages.clear();
            const ERunOutcome eOutcome = RunFiles(entry.path().string(), u8Output);
            ASSERT_NE(eOutcome, ERunOutcome::kAborted);
            const auto input = ReadRecords(entry.path().string());
            const auto output = ReadRecords(u8Output);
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
