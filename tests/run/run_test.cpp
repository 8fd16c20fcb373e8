#include <gtest/gtest.h>
#include <sys/stat.h>
#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <utility>
#include <vector>

#include "adif/adif_file.h"
#include "adif/adif_record.h"
#include "adif/text.h"
#include "callbook/profile_store.h"
#include "corvane_version.h"
#include "run/logged_in_run.h"
#include "run/output_target.h"
#include "support/fixture_corpus.h"
#include "support/system_limits.h"

namespace corvane {
namespace {

using RunTest = TLoggedInRun<>;
using namespace std::string_literals;

// The names in the folder, sorted: a run leaves no temporary file behind.
std::vector<std::string> ListFolder(const std::string& u8Folder) {
    std::vector<std::string> vecNames;
    for (const auto& entry : std::filesystem::directory_iterator(u8Folder))
        vecNames.push_back(entry.path().filename().string());
    std::sort(vecNames.begin(), vecNames.end());
    return vecNames;
}

// The run's temporary file for the output named u8Name in the folder; empty when there is none.
// Its tests need signals, which the Windows build leaves out.
[[maybe_unused]] std::string FindPartialOutput(const std::string& u8Folder,
                                               const std::string& u8Name) {
    const std::string u8Prefix = "." + u8Name + ".corvane-partial-";
    for (const std::string& u8Entry : ListFolder(u8Folder)) {
        if (u8Entry.size() == u8Prefix.size() + 6 &&
            u8Entry.compare(0, u8Prefix.size(), u8Prefix) == 0)
            return u8Folder + "/" + u8Entry;
    }
    return std::string();
}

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
              u"The output file out.adi already exists.\r\n\r\nOK to overwrite?");
    EXPECT_EQ(m_fake.GetRequestCount(), 0u);  // nothing sent before the files are open

    // A completed run replaces the file, keeping its permissions, and leaves nothing beside it.
#ifndef _WIN32  // no file modes there
    ASSERT_EQ(::chmod(u8Output.c_str(), 0640), 0);
#endif
    m_ui.m_queOverwrite = {true};
    EXPECT_EQ(RunFiles(u8Input, u8Output), ERunOutcome::kCompleted);
    EXPECT_EQ(ReadBytes(u8Output),
              std::string(kUpdateLineUtf8) + "\r\n\r\n<eoh>\r\n<call:1>A<eor>\r\n");
#ifndef _WIN32
    struct stat st {};
    ASSERT_EQ(::stat(u8Output.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
#endif
    EXPECT_EQ(ListFolder(m_dir.GetPath()), (std::vector<std::string>{"in.adi", "out.adi"}));
}

// A new output takes the mode the umask gives (0666 less it), a replaced one keeps its own, for
// the file without a name and the named one alike.
TEST_F(RunTest, TheOutputsModeIsTheUmasksOrTheReplacedFiles) {
#ifdef _WIN32
    GTEST_SKIP() << test::kNoFileModes;
#else
    const std::string u8Input = m_dir.Write("in.adi", "<call:1>A<eor>");
    const mode_t nOldMask = ::umask(027);
    for (bool bNamedFile : {false, true}) {
        SCOPED_TRACE(bNamedFile ? "named file" : "file without a name");
        COutputTarget::RefuseUnnamedFiles(bNamedFile);
        const std::string u8Output = m_dir.Path("out.adi");
        std::filesystem::remove(u8Output);
        EXPECT_EQ(RunFiles(u8Input, u8Output), ERunOutcome::kCompleted);
        struct stat st {};
        ASSERT_EQ(::stat(u8Output.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0640u);
        ASSERT_EQ(::chmod(u8Output.c_str(), 0604), 0);
        m_ui.m_queOverwrite = {true};
        EXPECT_EQ(RunFiles(u8Input, u8Output), ERunOutcome::kCompleted);
        ASSERT_EQ(::stat(u8Output.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0604u);
        EXPECT_EQ(ListFolder(m_dir.GetPath()), (std::vector<std::string>{"in.adi", "out.adi"}));
    }
    COutputTarget::RefuseUnnamedFiles(false);
    ::umask(nOldMask);
#endif
}

TEST_F(RunTest, FileExistsNamesTheFile) {
    const std::string u8Input = m_dir.Write("in.adi", "<call:1>A<eor>");
    struct SCase {
        const char* m_pszOutput;  // in the test's folder
        const char16_t* m_pszShown;
    };
    const SCase kCases[] = {{"out.adi", u"out.adi"}, {"back\\slash.adi", u"slash.adi"}};
    for (const SCase& c : kCases) {
        SCOPED_TRACE(c.m_pszOutput);
        m_ui.m_vecOverwriteQuestions.clear();
        m_ui.m_queOverwrite = {false};
#ifdef _WIN32  // the backslash separates folders there: slash.adi in the folder back
        std::filesystem::create_directory(m_dir.Path("back"));
#endif
        EXPECT_EQ(RunFiles(u8Input, m_dir.Write(c.m_pszOutput, "x")), ERunOutcome::kFailed);
        ASSERT_EQ(m_ui.m_vecOverwriteQuestions.size(), 1u);
        EXPECT_EQ(m_ui.m_vecOverwriteQuestions[0], u"The output file " +
                                                       std::u16string(c.m_pszShown) +
                                                       u" already exists.\r\n\r\nOK to overwrite?");
    }
}

TEST_F(RunTest, FilesThatCannotBeOpenedSayWhy) {
    const std::string u8Log = m_dir.Write("in.adi", "<call:1>A<eor>");
    struct SCase {
        const char* m_pszName;
        std::string m_u8Input;
        std::string m_u8Output;
        const char16_t* m_pszMessage;
    };
    const SCase kCases[] = {
        {"no input chosen", "", m_dir.Path("out.adi"), u"Choose an input file."},
        {"no output chosen", u8Log, "", u"Choose an output file."},
        {"a folder as input", m_dir.GetPath(), m_dir.Path("out.adi"),
         u"The input file cannot be read: Is a directory."},
        {"a missing input", m_dir.Path("none.adi"), m_dir.Path("out.adi"),
         u"The input file cannot be read: No such file or directory."},
        {"a missing output folder", u8Log, m_dir.Path("none/out.adi"),
         u"The output file cannot be written: No such file or directory."},
    };
    for (const SCase& c : kCases) {
        SCOPED_TRACE(c.m_pszName);
        m_ui.m_vecMessages.clear();
        EXPECT_EQ(RunFiles(c.m_u8Input, c.m_u8Output), ERunOutcome::kFailed);
        ASSERT_FALSE(m_ui.m_vecMessages.empty());
        EXPECT_EQ(m_ui.m_vecMessages.back(), c.m_pszMessage);
        EXPECT_EQ(ListFolder(m_dir.GetPath()), (std::vector<std::string>{"in.adi"}));
    }
}

TEST_F(RunTest, OutputThatNamesTheInputLeavesTheInputUnchanged) {
    const std::string u8Bytes = "<call:1>A<eor>\r\n";
    const std::string u8Input = m_dir.Write("in.adi", u8Bytes);
    const std::string u8Link = m_dir.Path("link.adi");
    const std::string u8Hard = m_dir.Path("hard.adi");
#ifdef _WIN32  // no symbolic links there: the hard link and the other spelling only
    std::filesystem::create_hard_link(u8Input, u8Hard);
    for (const std::string& u8Output : {u8Input, u8Hard, m_dir.GetPath() + "/./in.adi"}) {
#else
    ASSERT_EQ(::symlink(u8Input.c_str(), u8Link.c_str()), 0);
    ASSERT_EQ(::link(u8Input.c_str(), u8Hard.c_str()), 0);
    for (const std::string& u8Output : {u8Input, u8Link, u8Hard, m_dir.GetPath() + "/./in.adi"}) {
#endif
        SCOPED_TRACE(u8Output);
        m_ui.m_queOverwrite = {true};
        m_ui.m_vecMessages.clear();
        EXPECT_EQ(RunFiles(u8Input, u8Output), ERunOutcome::kFailed);
        EXPECT_EQ(ReadBytes(u8Input), u8Bytes);
        // Refused before the "File Exists" question could offer to overwrite the log.
        EXPECT_TRUE(m_ui.m_vecOverwriteQuestions.empty());
        // The run clears the message line first, then says why it refused.
        EXPECT_EQ(m_ui.m_vecMessages,
                  (std::vector<std::u16string>{
                      u"", u"The output file is the input file; choose another output file."}));
    }
    EXPECT_EQ(m_fake.GetRequestCount(), 0u);
#ifdef _WIN32
    EXPECT_EQ(ListFolder(m_dir.GetPath()), (std::vector<std::string>{"hard.adi", "in.adi"}));
#else
    EXPECT_EQ(ListFolder(m_dir.GetPath()),
              (std::vector<std::string>{"hard.adi", "in.adi", "link.adi"}));
#endif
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
        "in.adi", "hdr<eoh>\r\n<call:1>A<eor>\r\n<call:1>B<eor>\r\n\0note\r\n<call:1>C<eor>\r\n"s);
    EXPECT_EQ(RunFiles(u8Input, m_dir.Path("out.adi")), ERunOutcome::kFailed);
    EXPECT_EQ(
        ReadBytes(m_dir.Path("out.adi")),
        std::string(kUpdateLineUtf8) + "\r\nhdr\r\n<eoh>\r\n<call:1>A<eor>\r\n<call:1>B<eor>\r\n");
    ASSERT_FALSE(m_ui.m_vecMessages.empty());
    const std::string u8Message = ToUtf8(m_ui.m_vecMessages.back());
    EXPECT_NE(u8Message.find("byte 42 (line 4)"), std::string::npos) << u8Message;
    EXPECT_NE(u8Message.find("not copied"), std::string::npos) << u8Message;
}

TEST_F(RunTest, ARunThatFailsBeforeItsFirstRecordLeavesTheOutputPathAsItWas) {
    const std::string u8Input = m_dir.Write("in.adi", "<call:1>A<eor>");
    const std::string u8Unreadable = m_dir.Write("bad.adi", "hdr<eoh>\r\n\0note <call:1>A<eor>"s);
    struct SCase {
        const char* m_pszName;
        bool m_bExisting;  // an output the user confirmed "File Exists" for
        bool m_bLoginCancelled;
    };
    const SCase kCases[] = {{"login cancelled, new output", false, true},
                            {"login cancelled, existing output", true, true},
                            {"unreadable before the first record, existing output", true, false}};
    for (const SCase& c : kCases) {
        SCOPED_TRACE(c.m_pszName);
        m_profile.WriteProfilePassword(c.m_bLoginCancelled ? u"wrong" : u"secret");
        const std::string u8Output = m_dir.Path("out.adi");
        std::filesystem::remove(u8Output);
        if (c.m_bExisting)
            m_dir.Write("out.adi", "earlier output\r\n\0\xff"s);
        m_ui.m_queOverwrite = {true};
        m_ui.m_nCredentialQuestions = 0;
        EXPECT_EQ(RunFiles(c.m_bLoginCancelled ? u8Input : u8Unreadable, u8Output),
                  ERunOutcome::kFailed);
        EXPECT_EQ(m_ui.m_nCredentialQuestions, c.m_bLoginCancelled ? 1 : 0);
        std::vector<std::string> vecExpected = {"bad.adi", "in.adi"};
        if (c.m_bExisting) {
            EXPECT_EQ(ReadBytes(u8Output), "earlier output\r\n\0\xff"s);
            vecExpected.push_back("out.adi");
        }
        EXPECT_EQ(ListFolder(m_dir.GetPath()), vecExpected);
    }
}

TEST_F(RunTest, EachRunStartsWithAnEmptyMessageLine) {
    const std::string u8Input = m_dir.Write("in.adi", "<call:1>A<eor>");
    m_profile.WriteProfilePassword(u"wrong");
    EXPECT_EQ(RunFiles(u8Input, m_dir.Path("a.adi")), ERunOutcome::kFailed);
    EXPECT_EQ(m_ui.m_vecMessages,
              (std::vector<std::u16string>{u"", u"Username/password incorrect "}));
    // The next run clears the refusal before its status shows; it adds only the service's count
    // of today's lookups.
    m_ui.m_vecMessages.clear();
    m_profile.WriteProfilePassword(u"secret");
    EXPECT_EQ(RunFiles(u8Input, m_dir.Path("b.adi")), ERunOutcome::kCompleted);
    EXPECT_EQ(m_ui.m_vecMessages, (std::vector<std::u16string>{
                                      u"", u"1 looked up, 1 not found. QRZ.com lookups today: 1"}));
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
        // The service's count of the lookups before the lapse follows (more with look-ahead).
        EXPECT_TRUE(ui.m_vecMessages.back().starts_with(
            u"Nothing was filled from record 2 on: the callbook session lapsed and the new "
            u"login got no key (Username/password incorrect). QRZ.com lookups today: "))
            << ToUtf8(ui.m_vecMessages.back());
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
    // The abort keeps what was written beside the earlier output, which stays as it was.
    m_dir.Write("out.adi", "earlier output\r\n");
    m_ui.m_queOverwrite = {true};
    EXPECT_EQ(RunFiles(u8Input, m_dir.Path("out.adi"), u"Ask"), ERunOutcome::kAborted);
    EXPECT_EQ(ListFolder(m_dir.GetPath()),
              (std::vector<std::string>{"in.adi", "out.adi", "out.partial.adi"}));
    EXPECT_EQ(m_ui.m_vecStatus.back(), u"Autofill aborted.");
    EXPECT_EQ(m_ui.m_nAbortQuestions, 2);
    EXPECT_EQ(ReadBytes(m_dir.Path("out.adi")), "earlier output\r\n");
    EXPECT_EQ(
        ReadBytes(m_dir.Path("out.partial.adi")),
        std::string(kUpdateLineUtf8) +
            "\r\n\r\n<eoh>\r\n"
            "<gridsquare:4>FN31<call:5>K1ABC<eor>\r\n<gridsquare:6>FN42aa<call:5>K1ABC<eor>\r\n");
    ASSERT_FALSE(m_ui.m_vecMessages.empty());
    EXPECT_EQ(m_ui.m_vecMessages.back(),
              u"out.adi is as it was; the 2 records written so far are in out.partial.adi.");
}

// What an unfinished run tells its change observer about the records it kept.
class CKeptRecordsObserver : public IRecordChangeObserver {
public:
    void BeginRecord(int64_t, const CADIFRecord&) override {}
    void SetSource(const std::u16string&) override {}
    void OnFieldChanged(const SFieldChange&) override {}
    void OnRunUnfinished(int64_t nRecordsKept, const std::string& u8KeptPath) override {
        ++m_nCalls;
        m_nKept = nRecordsKept;
        m_u8KeptPath = u8KeptPath;
    }
    int m_nCalls = 0;
    int64_t m_nKept = -1;
    std::string m_u8KeptPath;
};

// A run that does not complete never replaces an output that stood there: its whole records go
// beside it under a name that replaces nothing either, and the message line says both. Without
// an earlier output they take the output's name, and the message line says so. The change
// observer learns how many records were kept and where.
TEST_F(RunTest, AnUnfinishedRunLeavesAnEarlierOutputAsItWas) {
    struct SCase {
        const char* m_pszName;
        std::string m_u8Input;
        int m_nStopAfter;      // records before the stop; -1: no stop
        bool m_bEarlier;       // an output stood there before the run
        bool m_bPartialTaken;  // so did "out.partial.adi"
        bool m_bNamedTemp;     // the file system refuses files without a name
        ERunOutcome m_eOutcome;
        const char* m_pszKept;  // the file the records are in
        int m_nKept;
        const char* m_pszMessageStart;  // how the final message begins
    };
    std::string u8Records;
    for (int i = 0; i < 6; ++i)
        u8Records += "<call:5>K1ABC<comment:1>" + std::to_string(i) + "<eor>\r\n";
    // A zero byte in the fourth record's first tag stops the reading there.
    const std::string u8WithZero =
        u8Records.substr(0, 3 * 32 + 1) + "\0"s + u8Records.substr(3 * 32 + 1);
    ASSERT_EQ(u8Records.size(), 6u * 32);
    const SCase kCases[] = {
        {"stopped after 4 records", u8Records, 4, true, false, false, ERunOutcome::kAborted,
         "out.partial.adi", 4, ""},
        {"stopped, the partial name taken", u8Records, 4, true, true, false, ERunOutcome::kAborted,
         "out.partial-2.adi", 4, ""},
        {"stopped, a named temporary file", u8Records, 4, true, true, true, ERunOutcome::kAborted,
         "out.partial-2.adi", 4, ""},
        {"a zero byte after record 3", u8WithZero, -1, true, false, false, ERunOutcome::kFailed,
         "out.partial.adi", 3, "Reading stopped at byte 96 (line 4)"},
        {"stopped, no earlier output", u8Records, 4, false, false, false, ERunOutcome::kAborted,
         "out.adi", 4, ""},
        {"a zero byte, no earlier output", u8WithZero, -1, false, false, false,
         ERunOutcome::kFailed, "out.adi", 3, "Reading stopped"},
    };
    m_fake.AddStation("K1ABC", {{"call", "K1ABC"}, {"grid", "FN42aa"}});
    const std::string u8Earlier = "earlier output\r\n";
    // What a completed run writes; an unfinished one keeps its first records.
    ASSERT_EQ(RunFiles(m_dir.Write("all.adi", u8Records), m_dir.Path("all.out")),
              ERunOutcome::kCompleted);
    const std::string u8Full = ReadBytes(m_dir.Path("all.out"));
    for (const SCase& c : kCases) {
        SCOPED_TRACE(c.m_pszName);
        CTempDir dir;
        const std::string u8Output = dir.Path("out.adi");
        if (c.m_bEarlier)
            dir.Write("out.adi", u8Earlier);
        if (c.m_bPartialTaken)
            dir.Write("out.partial.adi", "someone's file");
        CScriptedRunUi ui;
        ui.m_queOverwrite = {true};
        ui.m_nStopAfter = c.m_nStopAfter;
        COutputTarget::RefuseUnnamedFiles(c.m_bNamedTemp);
        CRunOptions options;
        SetEveryPolicy(options, u"No");
        CKeptRecordsObserver observer;
        options.m_pChanges = &observer;
        EXPECT_EQ(RunAutofill(options, dir.Write("in.adi", c.m_u8Input), u8Output, ui, m_profile),
                  c.m_eOutcome);
        EXPECT_EQ(observer.m_nCalls, 1);
        EXPECT_EQ(observer.m_nKept, c.m_nKept);
        EXPECT_EQ(observer.m_u8KeptPath, dir.Path(c.m_pszKept));
        COutputTarget::RefuseUnnamedFiles(false);
        if (c.m_bEarlier) {
            EXPECT_EQ(ReadBytes(u8Output), u8Earlier);
        }
        if (c.m_bPartialTaken) {
            EXPECT_EQ(ReadBytes(dir.Path("out.partial.adi")), "someone's file");
        }
        size_t nEnd = u8Full.find("<eoh>\r\n") + 7;
        for (int i = 0; i < c.m_nKept; ++i)
            nEnd = u8Full.find("<eor>\r\n", nEnd) + 7;
        const std::string u8Expected = u8Full.substr(0, nEnd);
        EXPECT_EQ(ReadBytes(dir.Path(c.m_pszKept)), u8Expected);
        // Nothing else is left: no temporary file, no second copy.
        std::vector<std::string> vecExpected = {"in.adi", c.m_pszKept};
        if (c.m_bEarlier && std::string(c.m_pszKept) != "out.adi")
            vecExpected.push_back("out.adi");
        if (c.m_bPartialTaken)
            vecExpected.push_back("out.partial.adi");
        std::sort(vecExpected.begin(), vecExpected.end());
        EXPECT_EQ(ListFolder(dir.GetPath()), vecExpected);
        const std::u16string strNote =
            u"out.adi is as it was; the " + FromUtf8(std::to_string(c.m_nKept)) +
            u" records written so far are in " + FromUtf8(c.m_pszKept) + u".";
        ASSERT_FALSE(ui.m_vecMessages.empty());
        const std::u16string& strLast = ui.m_vecMessages.back();
        EXPECT_TRUE(strLast.starts_with(FromUtf8(c.m_pszMessageStart))) << ToUtf8(strLast);
        if (c.m_bEarlier) {
            EXPECT_TRUE(strLast.ends_with(strNote)) << ToUtf8(strLast);
        } else {
            EXPECT_TRUE(strLast.ends_with(u"The " + FromUtf8(std::to_string(c.m_nKept)) +
                                          u" records written so far are in out.adi."))
                << ToUtf8(strLast);
            EXPECT_EQ(strLast.find(u"is as it was"), std::u16string::npos) << ToUtf8(strLast);
        }
    }
}

#ifndef _WIN32
// The output file without a name the process holds open in the folder, read through the
// process's descriptors; "(none)" when there is none.
std::string ReadUnnamedOutput(const std::string& u8Folder) {
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code ec;
        const std::string u8Target = std::filesystem::read_symlink(entry.path(), ec).string();
        if (u8Target.starts_with(u8Folder + "/#") && u8Target.ends_with(" (deleted)"))
            return ReadBytes(entry.path());
    }
    return "(none)";
}
#endif

TEST_F(RunTest, AQuestionFindsTheFinishedRecordsInTheOutput) {
#ifdef _WIN32
    GTEST_SKIP() << test::kNoProcFd;
#else
    // The second and third records take the first one's answer without a network wait, so
    // only the question itself writes the second record out before it shows.
    m_fake.AddStation("K1ABC", {{"call", "K1ABC"}, {"grid", "FN42aa"}});
    const std::string u8Record = "<gridsquare:6>FN42aa<call:5>K1ABC<eor>\r\n";
    const std::string u8Input =
        m_dir.Write("in.adi", u8Record + u8Record + "<call:5>K1ABC<gridsquare:4>FN31<eor>");
    const std::string u8Output = m_dir.Path("out.adi");
    std::string u8Seen;
    std::vector<std::string> vecNames;
    // While the run goes on, its records are in a file without a name in the output's folder.
    m_ui.m_fnOnReplacement = [&] {
        vecNames = ListFolder(m_dir.GetPath());
        u8Seen = ReadUnnamedOutput(m_dir.GetPath());
    };
    EXPECT_EQ(RunFiles(u8Input, u8Output, u"Ask"), ERunOutcome::kCompleted);
    EXPECT_EQ(u8Seen, std::string(kUpdateLineUtf8) + "\r\n\r\n<eoh>\r\n" + u8Record + u8Record);
    EXPECT_EQ(vecNames, std::vector<std::string>{"in.adi"});
#endif
}

// A run ended by a signal in the middle (here: while a question is open) leaves the earlier
// output and nothing else: the output has no name until the run ends. Where the file system
// refuses files without a name, the named temporary file is removed by SIGTERM and SIGHUP; only
// SIGKILL leaves it then.
TEST_F(RunTest, ARunEndedByASignalLeavesTheEarlierOutputAndNothingElse) {
#ifdef _WIN32
    GTEST_SKIP() << test::kNoFork;
#else
#if defined(__SANITIZE_ADDRESS__)
    // A fork of this threaded process deadlocks inside the sanitizer's runtime.
    GTEST_SKIP() << "fork of a threaded process: not run under AddressSanitizer";
#endif
    m_fake.AddStation("K1ABC", {{"call", "K1ABC"}, {"grid", "FN42aa"}});
    const std::string u8Record = "<gridsquare:6>FN42aa<call:5>K1ABC<eor>\r\n";
    const std::string u8Input =
        m_dir.Write("in.adi", u8Record + "<call:5>K1ABC<gridsquare:4>FN31<eor>");
    struct SCase {
        const char* pszName;
        bool bNamedFile;  // the file system refuses files without a name
        int nSignal;
        bool bPartialLeft;
    };
    const SCase aCases[] = {
        {"killed", false, SIGKILL, false},
        {"terminated", false, SIGTERM, false},
        {"named file, terminated", true, SIGTERM, false},
        {"named file, hung up", true, SIGHUP, false},
        {"named file, killed: the one case that leaves it", true, SIGKILL, true},
    };
    for (const SCase& c : aCases) {
        SCOPED_TRACE(c.pszName);
        const std::string u8Output = m_dir.Write("out.adi", "earlier output\r\n");
        const pid_t nChild = ::fork();
        ASSERT_GE(nChild, 0);
        if (nChild == 0) {
            COutputTarget::RefuseUnnamedFiles(c.bNamedFile);
            m_ui.m_queOverwrite = {true};
            m_ui.m_fnOnReplacement = [&c] {
                ::raise(c.nSignal);
                std::_Exit(2);
            };
            RunFiles(u8Input, u8Output, u"Ask");
            std::_Exit(1);
        }
        int nStatus = 0;
        ASSERT_EQ(::waitpid(nChild, &nStatus, 0), nChild);
        ASSERT_TRUE(WIFSIGNALED(nStatus) && WTERMSIG(nStatus) == c.nSignal) << nStatus;
        EXPECT_EQ(ReadBytes(u8Output), "earlier output\r\n");
        const std::string u8Partial = FindPartialOutput(m_dir.GetPath(), "out.adi");
        EXPECT_EQ(!u8Partial.empty(), c.bPartialLeft);
        if (!u8Partial.empty()) {
            EXPECT_EQ(ReadBytes(u8Partial),
                      std::string(kUpdateLineUtf8) + "\r\n\r\n<eoh>\r\n" + u8Record);
            std::filesystem::remove(u8Partial);
        }
        EXPECT_EQ(ListFolder(m_dir.GetPath()), (std::vector<std::string>{"in.adi", "out.adi"}));
    }
#endif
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

// An output that is a symbolic link is written to the file the link names; the link stays. A
// dangling link counts as an existing output: "File Exists" is asked before it is written.
TEST_F(RunTest, AnOutputLinkIsWrittenThrough) {
#ifdef _WIN32
    GTEST_SKIP() << test::kNoSymlinks;
#else
    const std::string u8Input = m_dir.Write("in.adi", "<call:1>A<eor>");
    const std::string u8Expected =
        std::string(kUpdateLineUtf8) + "\r\n\r\n<eoh>\r\n<call:1>A<eor>\r\n";
    std::filesystem::create_directories(m_dir.Path("logs"));
    struct SCase {
        const char* m_pszName;
        const char* m_pszLinkTarget;  // as stored in the link, relative to the test's folder
        const char* m_pszWritten;     // the file that must receive the output
        bool m_bTargetExists;
    };
    const SCase kCases[] = {
        {"to an existing file", "logs/old.adi", "logs/old.adi", true},
        {"dangling, relative", "logs/new.adi", "logs/new.adi", false},
        {"dangling, through a second link", "second.lnk", "logs/far.adi", false}};
    ASSERT_EQ(::symlink("logs/far.adi", m_dir.Path("second.lnk").c_str()), 0);
    for (const SCase& c : kCases) {
        SCOPED_TRACE(c.m_pszName);
        if (c.m_bTargetExists)
            m_dir.Write(c.m_pszLinkTarget, "earlier output");
        const std::string u8Link = m_dir.Path("out.adi");
        std::filesystem::remove(u8Link);
        ASSERT_EQ(::symlink(c.m_pszLinkTarget, u8Link.c_str()), 0);
        m_ui.m_vecOverwriteQuestions.clear();
        m_ui.m_queOverwrite = {false};
        EXPECT_EQ(RunFiles(u8Input, u8Link), ERunOutcome::kFailed);
        EXPECT_EQ(m_ui.m_vecOverwriteQuestions.size(), 1u);
        EXPECT_EQ(std::filesystem::exists(m_dir.Path(c.m_pszWritten)), c.m_bTargetExists);

        m_ui.m_queOverwrite = {true};
        EXPECT_EQ(RunFiles(u8Input, u8Link), ERunOutcome::kCompleted);
        EXPECT_TRUE(std::filesystem::is_symlink(u8Link));
        EXPECT_EQ(ReadBytes(m_dir.Path(c.m_pszWritten)), u8Expected);
        EXPECT_TRUE(FindPartialOutput(m_dir.Path("logs"),
                                      std::filesystem::path(c.m_pszWritten).filename().string())
                        .empty());
    }
#endif
}

// A declared length that runs past the next tag's "<" leaves a ">" before the next "<"; the
// text up to that "<" is skipped and the records after it are copied.
TEST_F(RunTest, AStrayCloseBracketDoesNotEndTheReading) {
    const std::string u8InputPath =
        std::string(CORVANE_TEST_DATA_DIR) + "/adif/stray_close_bracket.adi";
    EXPECT_EQ(RunFiles(u8InputPath, m_dir.Path("out.adi")), ERunOutcome::kCompleted);
    // The fields before "<EOH>" (no header: the file starts with "<") join the first record;
    // the records after it are in the order the writer gives them, so they pass byte for byte.
    const std::string u8Input = ReadBytes(u8InputPath);
    const std::string u8Rest = u8Input.substr(u8Input.find("<eor>\r\n") + 7);
    EXPECT_EQ(std::count(u8Rest.begin(), u8Rest.end(), '\n'), 2);
    EXPECT_EQ(ReadBytes(m_dir.Path("out.adi")),
              std::string(kUpdateLineUtf8) +
                  "\r\n\r\n<eoh>\r\n<call:6>N1XMPL<adif_vers:3>2.2<programid:14>Cloudlog <PROG"
                  "<qso_date:8>20240301<mode:3>SSB<band:3>20m<eor>\r\n" +
                  u8Rest);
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

// Control characters in a callbook's values never reach the output: line breaks and tabs become
// one space, everything else is dropped; the address keeps only the line breaks filling puts
// between its lines, which follow the Multiline separator. (A zero byte ends an answer where it
// comes: see the parser's table in tests/fill.)
TEST_F(RunTest, HostileTextFromTheCallbookLosesItsControlCharacters) {
    struct SCase {
        const char* pszName;
        std::string u8Hostile;
        std::string u8Clean;
    };
    const SCase aCases[] = {
        {"ESC sequence setting the title", "\x1b]0;owned\x07", "]0;owned"},
        {"ESC sequence clearing the screen", "\x1b[2J\x1b[H", "[2J[H"},
        {"BEL", "\x07\x07", ""},
        {"CR", "Cary\rTown", "Cary Town"},
        {"LF", "Line1\nLine2", "Line1 Line2"},
        {"CR LF", "Line1\r\nLine2", "Line1 Line2"},
        {"tab", "a\tb", "a b"},
        {"DEL", "a\x7f", "a"},
        {"C1 control (CSI)",
         "\xc2\x9b"
         "2J",
         "2J"},
    };
    const char* const apszTags[] = {"fname",   "name",   "addr1", "addr2", "state", "zip",
                                    "country", "county", "email", "url",   "qslmgr"};
    std::string u8Log;
    for (size_t i = 0; i < std::size(aCases); ++i) {
        const std::string u8Call = "W" + std::to_string(i) + "CC";
        CStation station{{"call", u8Call}, {"dxcc", "291"}};
        for (const char* pszTag : apszTags)
            station[pszTag] = "X" + aCases[i].u8Hostile + "Y";
        m_fake.AddStation(u8Call, station);
        u8Log += "<call:" + std::to_string(u8Call.size()) + ">" + u8Call + "<eor>\r\n";
    }
    for (const char* pszSeparator : {"CRLF", "LF"}) {
        SCOPED_TRACE(pszSeparator);
        CRunOptions options;
        SetEveryPolicy(options, u"Yes");
        options.m_fill.m_strSeparator = GetSeparator(FromUtf8(pszSeparator));
        const std::string u8Output = m_dir.Path(std::string(pszSeparator) + ".adi");
        ASSERT_EQ(RunAutofill(options, m_dir.Write("in.adi", u8Log), u8Output, m_ui, m_profile),
                  ERunOutcome::kCompleted);
        const auto records = ReadRecords(u8Output);
        ASSERT_EQ(records.size(), std::size(aCases));
        for (size_t i = 0; i < records.size(); ++i) {
            SCOPED_TRACE(aCases[i].pszName);
            const std::u16string strValue = FromUtf8("X" + aCases[i].u8Clean + "Y");
            const std::u16string& strSep = options.m_fill.m_strSeparator;
            std::map<std::u16string, std::u16string> mapFields;
            for (const CADIFField& field : records[i])
                mapFields[field.m_strName] = field.m_strValue;
            EXPECT_EQ(mapFields[u"name"], strValue + u" " + strValue);
            EXPECT_EQ(mapFields[u"address"], strValue + u" " + strValue + strSep + strValue +
                                                 strSep + strValue + u", " + strValue + u" " +
                                                 strValue + strSep + strValue);
            EXPECT_EQ(mapFields[u"qth"], strValue + u", " + strValue);
            EXPECT_EQ(mapFields[u"cnty"], strValue + u"," + strValue);
            EXPECT_EQ(mapFields[u"email"], strValue);
            EXPECT_EQ(mapFields[u"qsl_via"], strValue);
            for (const auto& [strName, strField] : mapFields) {
                const std::u16string strLines = strName == u"address" ? strSep : u"";
                for (char16_t ch : strField) {
                    EXPECT_FALSE((ch < 0x20 || (ch >= 0x7f && ch <= 0x9f)) &&
                                 strLines.find(ch) == std::u16string::npos)
                        << ToUtf8(strName) << " holds U+" << static_cast<int>(ch);
                }
            }
        }
    }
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
