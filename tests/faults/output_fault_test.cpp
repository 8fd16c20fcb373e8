// A run whose output cannot be written: a full device, a file system that fills up during the
// run or at its very end, a read-only folder, a folder that does not exist. The run never
// reports success and never touches the input.
#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/mount.h>
#endif
#include <sys/stat.h>
#ifndef _WIN32
#include <unistd.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "adif/text.h"
#include "corvane_version.h"
#include "run/logged_in_run.h"
#include "support/system_limits.h"

namespace corvane {
namespace {

// A log of nRecords records of about 100 bytes each; without calls nothing waits for a lookup,
// so the output may hold every record until the run's end.
std::string MakeLog(int nRecords, bool bCalls = true) {
    std::string u8Log = "made for a full disk\r\n<eoh>\r\n";
    for (int i = 0; i < nRecords; ++i) {
        const std::string u8Call = "K" + std::to_string(i);
        u8Log += (bCalls ? "<call:" : "<mycall:") + std::to_string(u8Call.size()) + ">" + u8Call +
                 "<qso_date:8>20240101<time_on:4>1200<comment:40>"
                 "a comment that makes the record longer..<eor>\r\n";
    }
    return u8Log;
}

// How often u8Part occurs in u8Text (its test needs what the Windows build leaves out).
[[maybe_unused]] int64_t CountOf(const std::string& u8Text, const std::string& u8Part) {
    int64_t nCount = 0;
    for (size_t n = u8Text.find(u8Part); n != std::string::npos; n = u8Text.find(u8Part, n + 1))
        ++nCount;
    return nCount;
}

#ifndef _WIN32
// A small file system mounted for one test and unmounted after it; empty reason when mounted.
class CSmallMount {
public:
    CSmallMount(const std::string& u8Path, const std::string& u8Options) : m_u8Path(u8Path) {
        std::filesystem::create_directories(u8Path);
        if (::mount("tmpfs", u8Path.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, u8Options.c_str()) ==
            0) {
            m_bMounted = true;
        } else {
            m_u8Reason = std::string("cannot mount a tmpfs (") + std::strerror(errno) +
                         "): this needs root with the right to mount";
        }
    }
    ~CSmallMount() {
        if (m_bMounted)
            ::umount2(m_u8Path.c_str(), MNT_DETACH);
    }
    const std::string& GetReason() const { return m_u8Reason; }

private:
    std::string m_u8Path;
    bool m_bMounted = false;
    std::string m_u8Reason;
};
#endif

class OutputFaultTest : public TLoggedInRun<> {
protected:
    void SetUp() override {
        TLoggedInRun::SetUp();
        m_ui.m_queOverwrite = {true};
    }
};

// An output that is no regular file is refused before the input is read or anything is sent:
// opening a pipe to write would wait for a reader for good, and a device or a folder is no log.
TEST_F(OutputFaultTest, AnOutputThatIsNoRegularFileIsRefusedAtOnce) {
#ifdef _WIN32
    GTEST_SKIP() << test::kNoFifo;
#else
    const std::string u8Log = MakeLog(10);
    const std::string u8Input = m_dir.Write("in.adi", u8Log);
    const std::string u8Fifo = m_dir.Path("pipe.adi");
    ASSERT_EQ(::mkfifo(u8Fifo.c_str(), 0600), 0);
    const std::string u8LinkToDevice = m_dir.Path("full.adi");
    ASSERT_EQ(::symlink("/dev/full", u8LinkToDevice.c_str()), 0);
    const std::u16string strNotRegular =
        u"The output file cannot be written: it is not a regular file (a device or a pipe).";
    const struct {
        std::string m_u8Output;
        std::u16string m_strMessage;
    } kCases[] = {{u8Fifo, strNotRegular},
                  {"/dev/null", strNotRegular},
                  {u8LinkToDevice, strNotRegular},
                  {m_dir.Path("."), u"The output file cannot be written: it is a folder."}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.m_u8Output);
        CScriptedRunUi ui;
        ui.m_queOverwrite = {true};
        CRunOptions options;
        // Reading the input would show its estimate first.
        options.m_bShowEstimate = true;
        options.m_bCountRecords = true;
        EXPECT_EQ(RunAutofill(options, u8Input, c.m_u8Output, ui, m_profile), ERunOutcome::kFailed);
        EXPECT_EQ(ui.m_vecMessages, (std::vector<std::u16string>{u"", c.m_strMessage}));
        EXPECT_EQ(ui.m_vecStatus.back(), u"Autofill failed.");
        EXPECT_TRUE(ui.m_vecOverwriteQuestions.empty());
    }
    EXPECT_TRUE(std::filesystem::is_fifo(u8Fifo));
    EXPECT_TRUE(std::filesystem::is_symlink(u8LinkToDevice));
    EXPECT_EQ(ReadBytes(u8Input), u8Log);
    EXPECT_EQ(m_fake.GetRequestCount(), 0u);
#endif
}

// The file system fills up while records are still coming, and at the run's very end when
// only the last records wait to be written: neither may end as completed. A new output keeps
// the whole records that reached the disk; an existing output is left as it was, with those
// records beside it. No file ends inside a record, and no temporary file stays.
TEST_F(OutputFaultTest, AFileSystemThatFillsUpAbortsTheRun) {
#ifdef _WIN32
    GTEST_SKIP() << test::kNoMounts;
#else
    struct SCase {
        const char* m_pszName;
        int m_nRecords;
        bool m_bCalls;
        bool m_bExisting;
    };
    // The output (about 100 bytes a record) against a 64 KiB file system.
    const SCase kCases[] = {{"fills during the run", 6000, true, false},
                            {"fills while nothing waits", 6000, false, false},
                            {"fills at the end", 1000, false, false},
                            {"fills during the run, over an existing output", 6000, true, true},
                            {"fills at the end, over an existing output", 1000, false, true}};
    const std::string u8Earlier = "earlier output\r\n";
    int nCase = 0;
    for (const SCase& c : kCases) {
        SCOPED_TRACE(c.m_pszName);
        const std::string u8Mount = m_dir.Path("mnt-" + std::to_string(++nCase));
        CSmallMount mount(u8Mount, "size=64k,mode=0700");
        if (!mount.GetReason().empty())
            GTEST_SKIP() << mount.GetReason();
        const std::string u8Output = u8Mount + "/out.adi";
        if (c.m_bExisting)
            std::ofstream(u8Output, std::ios::binary) << u8Earlier;
        const std::string u8Log = MakeLog(c.m_nRecords, c.m_bCalls);
        const std::string u8Input = m_dir.Write("in.adi", u8Log);
        m_ui.m_vecStatus.clear();
        m_ui.m_queOverwrite = {true};
        EXPECT_EQ(RunFiles(u8Input, u8Output), ERunOutcome::kAborted);
        ASSERT_FALSE(m_ui.m_vecStatus.empty());
        EXPECT_EQ(m_ui.m_vecStatus.back(), u"Autofill aborted.");
        EXPECT_EQ(ReadBytes(u8Input), u8Log);
        const std::string u8Kept =
            ReadBytes(c.m_bExisting ? u8Mount + "/out.partial.adi" : u8Output);
        if (c.m_bExisting) {
            EXPECT_EQ(ReadBytes(u8Output), u8Earlier);
        }
        // What was kept is the start of the output, cut after its last whole record.
        const std::string u8UpdateLine = std::string(kUpdateLineUtf8) + "\r\n";
        EXPECT_EQ(u8Kept.substr(0, u8UpdateLine.size()), u8UpdateLine);
        EXPECT_LT(u8Kept.size(), u8Log.size());
        EXPECT_TRUE(u8Kept.ends_with("<eor>\r\n")) << u8Kept.substr(u8Kept.size() - 40);
        // Each record holds its five fields whole.
        const int64_t nRecords = CountOf(u8Kept, "<eor>");
        EXPECT_GT(nRecords, 0);
        EXPECT_EQ(CountOf(u8Kept, "a comment that makes the record longer..") +
                      CountOf(u8Kept, "<time_on:4>1200"),
                  2 * nRecords);
        ASSERT_FALSE(m_ui.m_vecMessages.empty());
        const std::u16string& strLast = m_ui.m_vecMessages.back();
        EXPECT_TRUE(strLast.starts_with(u"Cannot write the output file: No space left on device."))
            << ToUtf8(strLast);
        if (c.m_bExisting) {
            EXPECT_TRUE(strLast.ends_with(u" out.adi is as it was; the " + CountToText(nRecords) +
                                          u" records written so far are in out.partial.adi."))
                << ToUtf8(strLast);
        } else {
            EXPECT_TRUE(strLast.ends_with(u" The " + CountToText(nRecords) +
                                          u" records written so far are in out.adi."))
                << ToUtf8(strLast);
        }
        std::vector<std::string> vecNames;
        for (const auto& entry : std::filesystem::directory_iterator(u8Mount))
            vecNames.push_back(entry.path().filename().string());
        std::sort(vecNames.begin(), vecNames.end());
        EXPECT_EQ(vecNames, c.m_bExisting ? (std::vector<std::string>{"out.adi", "out.partial.adi"})
                                          : std::vector<std::string>{"out.adi"});
    }
#endif
}

TEST_F(OutputFaultTest, AnOutputThatCannotBeCreatedFailsTheRun) {
    struct SCase {
        const char* m_pszName;
        // The output path, or empty with a reason to skip.
        std::function<std::string(std::string& u8Skip)> m_fnPrepare;
    };
#ifndef _WIN32
    std::unique_ptr<CSmallMount> pReadOnly;
#endif
    const SCase kCases[] = {
        {"a folder that does not exist",
         [&](std::string&) { return m_dir.Path("no/such/folder/out.adi"); }},
#ifndef _WIN32  // no folder modes there
        {"a folder without write permission",
         [&](std::string& u8Skip) {
             const std::string u8Folder = m_dir.Path("locked");
             std::filesystem::create_directories(u8Folder);
             ::chmod(u8Folder.c_str(), 0500);
             if (::access(u8Folder.c_str(), W_OK) == 0) {
                 // Root writes anywhere: a read-only file system stands in for the folder.
                 pReadOnly = std::make_unique<CSmallMount>(m_dir.Path("readonly"), "size=64k,ro");
                 if (!pReadOnly->GetReason().empty()) {
                     u8Skip = "the folder's permissions do not bind this user (root), and " +
                              pReadOnly->GetReason();
                     return std::string();
                 }
                 return m_dir.Path("readonly/out.adi");
             }
             return u8Folder + "/out.adi";
         }},
#endif
        {"a path that is a folder", [&](std::string&) { return m_dir.GetPath(); }},
    };
    const std::string u8Log = MakeLog(3);
    const std::string u8Input = m_dir.Write("in.adi", u8Log);
    for (const SCase& c : kCases) {
        SCOPED_TRACE(c.m_pszName);
        std::string u8Skip;
        const std::string u8Output = c.m_fnPrepare(u8Skip);
        if (u8Output.empty()) {
            std::cout << "[  SKIPPED ] " << c.m_pszName << ": " << u8Skip << std::endl;
            continue;
        }
        m_ui.m_vecStatus.clear();
        m_ui.m_queOverwrite = {true};
        EXPECT_EQ(RunFiles(u8Input, u8Output), ERunOutcome::kFailed);
        EXPECT_EQ(m_ui.m_vecStatus.back(), u"Autofill failed.");
        EXPECT_EQ(ReadBytes(u8Input), u8Log);
    }
#ifndef _WIN32
    ::chmod(m_dir.Path("locked").c_str(), 0700);
#endif
    EXPECT_EQ(m_fake.CountRequests(EFakeRequestKind::kLookup), 0);
}

// An input that is no regular file is refused at once, progress count included: a device
// that never ends, a pipe nobody writes to.
TEST_F(OutputFaultTest, AnInputThatIsNoRegularFileFailsAtOnce) {
#ifdef _WIN32
    GTEST_SKIP() << test::kNoFifo;
#else
    const std::string u8Fifo = m_dir.Path("pipe.adi");
    ASSERT_EQ(::mkfifo(u8Fifo.c_str(), 0600), 0);
    for (const std::string& u8Input : {std::string("/dev/zero"), u8Fifo}) {
        SCOPED_TRACE(u8Input);
        CRunOptions options;
        options.m_bCountRecords = true;
        EXPECT_EQ(RunAutofill(options, u8Input, m_dir.Path("out.adi"), m_ui, m_profile),
                  ERunOutcome::kFailed);
        EXPECT_FALSE(std::filesystem::exists(m_dir.Path("out.adi")));
    }
    EXPECT_EQ(m_fake.GetRequestCount(), 0u);
#endif
}

}  // namespace
}  // namespace corvane
