// Whole runs with saved answers: what a run takes from them instead of a request, what it
// saves, and that no fault of the store changes what is written.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>

#include "adif/text.h"
#include "callbook/answer_parser.h"
#include "run/logged_in_run.h"
#include "run/saved_answers.h"
#include "run/service_counters.h"
#include "support/damaged_store.h"

namespace corvane {
namespace {

// Seconds, like the clock a run is given. Every age in these tests is a whole number of kDay away
// from the fixed kStart, so no result depends on the real date.
constexpr int64_t kDay = 86400;
constexpr int64_t kStart = 1765700000;

// Four calls, one of them unknown to the service, one repeated.
const char kLog[] =
    "log<eoh>\r\n<call:4>W1SA<eor>\r\n<call:4>W2SA<eor>\r\n<call:4>W9NF<eor>\r\n"
    "<call:4>W1SA<eor>\r\n<call:5>VE3SA<eor>\r\n";

// Each test drives whole runs against the fake service m_fake, with a set clock and a store file
// under m_dir. The store outlives a run, so within a test the order of the runs matters: each one
// meets what the earlier ones saved.
class SavedAnswersRunTest : public TLoggedInRun<> {
protected:
    void SetUp() override {
        TLoggedInRun<>::SetUp();
        WriteSetting(m_profile, settings::kCacheDays, settings::kCacheDays.m_nDefault);
        // W9NF is left out on purpose: it is the call the service does not know, so a run over
        // kLog gets three stations and one not-found answer.
        for (const char* pszCall : {"W1SA", "W2SA", "VE3SA"})
            SetGrid(pszCall, "FN42aa");
        m_u8Input = m_dir.Write("in.adi", kLog);
    }
    // Calling this again for the same call changes what the service answers from then on, but not
    // what a store already holds. The refresh test relies on that difference.
    void SetGrid(const std::string& u8Call, const std::string& u8Grid) {
        m_fake.AddStation(u8Call, {{"call", u8Call}, {"grid", u8Grid}, {"fname", "Pat"}});
    }
    // A run at kStart + nDays, policies Yes; the requests the service received are counted
    // from here.
    ERunOutcome RunAt(int64_t nDays, const std::string& u8Output, CRunOptions options = {}) {
        // Requests and messages are cleared before each run, so Lookups() and m_vecMessages speak
        // of the latest run only and must be read before the next RunAt.
        m_fake.ClearRequests();
        m_ui.m_vecMessages.clear();
        // Several tests reuse one output name. With the old file gone, a later comparison cannot
        // read the bytes of an earlier run.
        std::filesystem::remove(m_dir.Path(u8Output));
        // This overwrites the policies the caller put in its options, so the tests that need Ask
        // call RunAutofill themselves.
        SetEveryPolicy(options, u"Yes");
        options.m_fnNow = [nDays] { return kStart + nDays * kDay; };
        if (options.m_u8CachePath.empty())
            options.m_u8CachePath = m_dir.Path("cache/answers.sqlite");
        return RunAutofill(options, m_u8Input, m_dir.Path(u8Output), m_ui, m_profile);
    }
    int Lookups() const { return m_fake.CountRequests(EFakeRequestKind::kLookup); }
    std::string Output(const std::string& u8Name) const { return ReadBytes(m_dir.Path(u8Name)); }

    std::string m_u8Input;
};

TEST_F(SavedAnswersRunTest, ASecondRunSendsNoLookupAndWritesTheSameBytes) {
    // Each concurrency gets a store of its own, c1 or c4. With a shared one the first run of the
    // second pass would find everything saved and send no lookup.
    for (int nConcurrency : {1, 4}) {
        SCOPED_TRACE(nConcurrency);
        CRunOptions options;
        options.m_nConcurrency = nConcurrency;
        options.m_u8CachePath = m_dir.Path("c" + std::to_string(nConcurrency) + "/answers.sqlite");
        ASSERT_EQ(RunAt(0, "first.adi", options), ERunOutcome::kCompleted);
        // Five records but four lookups: the repeated W1SA is asked for once, also when four
        // requests may be under way together.
        EXPECT_EQ(Lookups(), 4);
        // The answers were saved without the session key they carried.
        const std::string u8Saved = ReadBytes(options.m_u8CachePath);
        // Finding the call in the raw bytes shows that the answers are readable in the file.
        // Without that, the missing key in the next check would prove nothing.
        EXPECT_NE(u8Saved.find("W1SA"), std::string::npos);
        EXPECT_EQ(u8Saved.find("<Key>"), std::string::npos);
        ASSERT_EQ(RunAt(0, "second.adi", options), ERunOutcome::kCompleted);
        // Nothing at all is sent, not even a login.
        EXPECT_EQ(m_fake.GetRequestCount(), 0u);
        EXPECT_NE(Output("first.adi").find("<gridsquare:6>FN42aa<call:4>W1SA"), std::string::npos);
        EXPECT_EQ(Output("second.adi"), Output("first.adi"));
        ASSERT_FALSE(m_ui.m_vecMessages.empty());
        // The two counts overlap: the 4 saved answers include the not-found one for W9NF, which is
        // also the 1 not found.
        EXPECT_EQ(m_ui.m_vecMessages.back(), u"0 looked up, 4 from saved answers, 1 not found.");
        // One call without a saved answer: the login comes with its request.
        m_u8Input = m_dir.Write("more.adi", std::string(kLog) + "<call:4>W7SA<eor>\r\n");
        ASSERT_EQ(RunAt(0, "third.adi", options), ERunOutcome::kCompleted);
        EXPECT_EQ(m_fake.CountRequests(EFakeRequestKind::kLogin), 1);
        EXPECT_EQ(Lookups(), 1);
        // Back to the log without W7SA, which SetUp wrote, so that the next concurrency starts
        // from the same input.
        m_u8Input = m_dir.Path("in.adi");
    }
}

TEST_F(SavedAnswersRunTest, EntriesPastTheirAgeAreAskedAgainNotFoundOnesSooner) {
    struct SCase {
        const char* pszName;
        int64_t nDays;
        int nLookups;
    };
    // Found answers are taken for 30 days, not-found ones for 7; each run saves what it asked.
    const SCase aCases[] = {
        {"first run", 0, 4},
        {"six days on: everything taken", 6, 0},
        {"eight days on: the not-found answer is asked again", 8, 1},
        {"29 days on: the found ones taken, the not-found one asked again", 29, 1},
        {"31 days on: the found answers are asked again", 31, 3},
        {"a clock set back before the entries: asked again", -1, 4},
    };
    // The cases share one store and build on each other. W9NF is asked on day 8 and saved again,
    // is 21 days old on day 29 and asked once more, and is only 2 days old on day 31, when just
    // the three found calls are due. On day -1 every entry lies in the future, so all four are
    // asked.
    for (const SCase& c : aCases) {
        SCOPED_TRACE(c.pszName);
        ASSERT_EQ(RunAt(c.nDays, "out.adi"), ERunOutcome::kCompleted);
        EXPECT_EQ(Lookups(), c.nLookups);
    }
    // --cache-days 0: nothing taken (and nothing changed in the store).
    CRunOptions off;
    // The run before this one saved all four answers at day -1. At day 0 they are one day old and
    // would be taken, so the four lookups below come from this option alone.
    off.m_nCacheDays = 0;
    ASSERT_EQ(RunAt(0, "off.adi", off), ERunOutcome::kCompleted);
    EXPECT_EQ(Lookups(), 4);
}

TEST_F(SavedAnswersRunTest, OfflineTakesSavedAnswersAndCountsTheRestAsFailed) {
    const std::string u8Online = "online.adi";
    ASSERT_EQ(RunAt(0, u8Online), ERunOutcome::kCompleted);
    // A new call the store has never seen, then the service goes away.
    m_u8Input = m_dir.Write("in2.adi", std::string(kLog) + "<call:4>K7NW<eor>\r\n");
    // The store was filled while the service still answered. From here on, an answer can come only
    // from the store.
    m_fake.Stop();
    CRunOptions offline;
    offline.m_bOffline = true;
    offline.m_nConcurrency = 4;
    EXPECT_EQ(RunAt(1, "offline.adi", offline), ERunOutcome::kCompletedWithFailures);
    EXPECT_EQ(m_ui.m_nCredentialQuestions, 0);
    // A call that fails leaves its record as it was: K7NW is written unchanged after the bytes of
    // the online run.
    EXPECT_EQ(Output("offline.adi"), Output(u8Online) + "<call:4>K7NW<eor>\r\n");
    EXPECT_EQ(m_ui.m_vecMessages.back(),
              u"0 looked up, 4 from saved answers, 1 not found, 1 failed: no saved answer, and "
              u"the run is offline");
}

TEST_F(SavedAnswersRunTest, RefreshAsksForEveryCallAndUpdatesTheEntries) {
    ASSERT_EQ(RunAt(0, "a.adi"), ERunOutcome::kCompleted);
    // The service now disagrees with the store about W1SA, so the grid in an output tells which of
    // the two the answer came from.
    SetGrid("W1SA", "EM10bb");
    ASSERT_EQ(RunAt(1, "b.adi"), ERunOutcome::kCompleted);
    EXPECT_EQ(Output("b.adi"), Output("a.adi"));  // the saved answer
    CRunOptions refresh;
    refresh.m_bRefresh = true;
    ASSERT_EQ(RunAt(1, "c.adi", refresh), ERunOutcome::kCompleted);
    // Refresh passes over all the entries, the one-day-old not-found answer for W9NF included.
    EXPECT_EQ(Lookups(), 4);
    EXPECT_NE(Output("c.adi").find("<gridsquare:6>EM10bb<call:4>W1SA"), std::string::npos);
    ASSERT_EQ(RunAt(2, "d.adi"), ERunOutcome::kCompleted);
    // No lookup, yet the same bytes as the refreshed run: the new answers replaced the old entries
    // instead of being used for one run only.
    EXPECT_EQ(Lookups(), 0);
    EXPECT_EQ(Output("d.adi"), Output("c.adi"));
}

TEST_F(SavedAnswersRunTest, ADamagedLockedOrUnwritableStoreIsLikeNone) {
    CRunOptions none;
    // The yardstick is a run that uses no store. Whatever is wrong with a store below, the output
    // must equal these bytes.
    none.m_nCacheDays = 0;
    ASSERT_EQ(RunAt(0, "none.adi", none), ERunOutcome::kCompleted);
    const std::string u8Expected = Output("none.adi");

    struct SCase {
        const char* pszName;
        std::function<void(const std::string& u8Path)> fnPrepare;
        const char16_t* pszMessage;  // the damaged file's ends with the time
        bool bWithout;               // the runs go on without saved answers
    };
    // Kept outside the case's function because the lock has to last through both runs. The loop
    // closes it after them.
    sqlite3* pLocker = nullptr;
    const SCase aCases[] = {
        {"damaged",
         [this](const std::string& u8Path) {
             std::filesystem::create_directories(std::filesystem::path(u8Path).parent_path());
             // The stream is a temporary, so the file is written and closed at the end of this
             // statement, before a run opens it.
             std::ofstream(u8Path, std::ios::binary) << std::string(4096, '\x7f');
         },
         u"The saved answers were damaged: the file was moved aside as answers.sqlite.damaged-",
         false},
        {"locked by another program past the time-out",
         [&pLocker](const std::string& u8Path) {
             // A proper store is made first, so the lock is the only thing wrong with it.
             CAnswerCache cache;
             ASSERT_EQ(cache.Open(u8Path, kStart), 0);
             ASSERT_EQ(sqlite3_open(u8Path.c_str(), &pLocker), SQLITE_OK);
             // The transaction is left open on purpose: SQLite keeps other connections out until
             // it ends or pLocker is closed.
             ASSERT_EQ(sqlite3_exec(pLocker, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr),
                       SQLITE_OK);
         },
         u"The saved answers cannot be used (database is locked): this run goes on without "
         u"them.",
         true},
        {"damaged in the middle, found while the run drops old entries",
         [](const std::string& u8Path) {
             std::filesystem::create_directories(std::filesystem::path(u8Path).parent_path());
             // Entries 400 days old are far past the 30-day limit, so the run has old entries to
             // drop and comes upon the damage while doing so.
             ASSERT_TRUE(MakeStoreDamagedInTheMiddle(u8Path, kStart - 400 * kDay));
         },
         u"The saved answers were damaged: the file was moved aside as answers.sqlite.damaged-",
         false},
#ifndef _WIN32  // no symbolic links or POSIX modes there
        {"a link to another program's database",
         [this](const std::string& u8Path) {
             std::filesystem::create_directories(std::filesystem::path(u8Path).parent_path());
             sqlite3* pOther = nullptr;
             ASSERT_EQ(sqlite3_open(m_dir.Path("other.db").c_str(), &pOther), SQLITE_OK);
             // The target is a working database with a table of its own, so the run turns away
             // from the link and not from a broken file.
             ASSERT_EQ(sqlite3_exec(pOther, "CREATE TABLE t (x)", nullptr, nullptr, nullptr),
                       SQLITE_OK);
             sqlite3_close(pOther);
             std::filesystem::create_symlink(m_dir.Path("other.db"), u8Path);
         },
         u"The saved answers cannot be used (it is a symbolic link): this run goes on without "
         u"them.",
         true},
        {"a folder others may write, with an answer planted in its store",
         [this](const std::string& u8Path) {
             CRunOptions planting;
             planting.m_u8CachePath = u8Path;
             // An ordinary run fills the store first, so that its entries are of the kind a later
             // run would take.
             ASSERT_EQ(RunAt(0, "planting.adi", planting), ERunOutcome::kCompleted);
             sqlite3* pStore = nullptr;
             ASSERT_EQ(sqlite3_open(u8Path.c_str(), &pStore), SQLITE_OK);
             // The planted grid differs from the one the service gives. Had a run taken a single
             // changed answer, its output would no longer match u8Expected.
             ASSERT_EQ(sqlite3_exec(pStore,
                                    "UPDATE answers SET answer = replace(answer, 'FN42aa', "
                                    "'AA00aa')",
                                    nullptr, nullptr, nullptr),
                       SQLITE_OK);
             sqlite3_close(pStore);
             std::filesystem::permissions(std::filesystem::path(u8Path).parent_path(),
                                          std::filesystem::perms::all);
             // Read and write for everybody, without the execute bits: 0666 for the file, inside a
             // folder set to 0777.
             std::filesystem::permissions(u8Path, std::filesystem::perms::all &
                                                      ~std::filesystem::perms::owner_exec &
                                                      ~std::filesystem::perms::group_exec &
                                                      ~std::filesystem::perms::others_exec);
         },
         u"The saved answers cannot be used (its folder ", true},
#endif
        {"folder cannot be made", [this](const std::string&) { m_dir.Write("file", ""); },
         u"The saved answers cannot be used (cannot make its folder: Not a directory): this run "
         u"goes on without them.",
         true},
    };
    int i = 0;
    for (const SCase& c : aCases) {
        SCOPED_TRACE(c.pszName);
        CRunOptions options;
        // The case's name picks the path. Only "folder cannot be made" starts with "folder" and
        // gets a path below the plain file named file; "a folder others may write" starts with "a"
        // and gets a numbered folder like the rest. Renaming a case can therefore change what it
        // tests.
        options.m_u8CachePath = std::string(c.pszName).starts_with("folder")
                                    ? m_dir.Path("file/answers.sqlite")
                                    : m_dir.Path("f" + std::to_string(++i) + "/answers.sqlite");
        // Prepared once for both runs, so the second one meets what the first left behind.
        c.fnPrepare(options.m_u8CachePath);
        for (int nRun = 0; nRun < 2; ++nRun) {
            SCOPED_TRACE(nRun);
            ASSERT_EQ(RunAt(0, "out.adi", options), ERunOutcome::kCompleted);
            EXPECT_EQ(Output("out.adi"), u8Expected);
            // Said once in a run that met it; a damaged file, once replaced, is a good one.
            const auto nSaid = std::count_if(
                m_ui.m_vecMessages.begin(), m_ui.m_vecMessages.end(),
                [&c](const std::u16string& strText) { return strText.starts_with(c.pszMessage); });
            // The condition groups as (bWithout or first run) ? 1 : 0. A store that stays unusable
            // is reported in both runs, a damaged one in the first only.
            EXPECT_EQ(nSaid, c.bWithout || nRun == 0 ? 1 : 0)
                << ToUtf8(m_ui.m_vecMessages.size() > 1 ? m_ui.m_vecMessages[1] : u"");
        }
        // The second run: asked again without the store; the new file took the first's answers.
        EXPECT_EQ(Lookups(), c.bWithout ? 4 : 0);
        if (pLocker != nullptr) {
            // Closing the connection ends its open transaction and frees the lock. The null
            // pointer then keeps later cases from closing it again.
            sqlite3_close(pLocker);
            pLocker = nullptr;
        }
    }
}

TEST_F(SavedAnswersRunTest, LookAheadOverAHalfWarmStoreAsksAsSequential) {
    // Warm for the first calls only; then the same store, copied, under both concurrencies.
    const std::string u8Warm = m_dir.Path("warm/answers.sqlite");
    CRunOptions warm;
    warm.m_u8CachePath = u8Warm;
    const std::string u8Full = kLog;
    // The cut keeps the header, W1SA and W2SA, so the warm store holds just these two answers,
    // both with FN42aa.
    m_u8Input = m_dir.Write("half.adi", u8Full.substr(0, u8Full.find("<call:4>W9NF")));
    ASSERT_EQ(RunAt(0, "half.out", warm), ERunOutcome::kCompleted);
    std::string u8Log = kLog;
    // Ten calls, W0SA to W9SA, four times each. Their grid AA00 disagrees with every answer, which
    // gives the Ask policy something to ask about.
    for (int i = 0; i < 40; ++i)
        u8Log += "<call:4>W" + std::to_string(i % 10) + "SA<gridsquare:4>AA00<eor>\r\n";
    m_u8Input = m_dir.Write("in.adi", u8Log);
    // Set after the warm run, so W1SA is FN42aa in the store but FN41aa at the service. A run that
    // asked for it instead of taking the saved answer would write another grid.
    for (int i = 0; i < 10; ++i)
        SetGrid("W" + std::to_string(i) + "SA", "FN4" + std::to_string(i) + "aa");

    std::vector<std::vector<std::u16string>> vecQuestions;
    std::vector<std::string> vecOutputs;
    for (int nConcurrency : {1, 4}) {
        SCOPED_TRACE(nConcurrency);
        const std::string u8Copy = m_dir.Path("c" + std::to_string(nConcurrency) + ".sqlite");
        // A run saves what it looks up. On a shared file the second concurrency would find a full
        // store instead of a half warm one.
        std::filesystem::copy_file(u8Warm, u8Copy);
        CRunOptions options;
        options.m_nConcurrency = nConcurrency;
        options.m_u8CachePath = u8Copy;
        m_ui.m_vecReplacementFields.clear();
        // Filled again for each run, so that both give the same replies in the same order. Unequal
        // outputs then come from the concurrency.
        m_ui.m_queReplacement = {IReplacementUi::kReplace, IReplacementUi::kLeaveAsIs,
                                 IReplacementUi::kReplace, IReplacementUi::kReplace};
        SetEveryPolicy(options, u"Ask");
        options.m_fnNow = [] { return kStart; };
        std::filesystem::remove(m_dir.Path("ask.adi"));
        // Called directly because RunAt would set every policy back to Yes and no question would
        // come up.
        ASSERT_EQ(RunAutofill(options, m_u8Input, m_dir.Path("ask.adi"), m_ui, m_profile),
                  ERunOutcome::kCompleted);
        vecQuestions.push_back(m_ui.m_vecReplacementFields);
        vecOutputs.push_back(ReadBytes(m_dir.Path("ask.adi")));
    }
    // Two empty lists would be equal as well, so this makes sure that questions were asked at all.
    EXPECT_FALSE(vecQuestions[0].empty());
    EXPECT_EQ(vecQuestions[1], vecQuestions[0]);
    EXPECT_EQ(vecOutputs[1], vecOutputs[0]);
}

// Saves are gathered in a transaction, but never held while the run waits for the user: another
// program can write at once while a question is open.
TEST_F(SavedAnswersRunTest, AnotherProgramCanWriteWhileAQuestionIsOpen) {
    m_u8Input = m_dir.Write("ask.adi", "<call:4>W1SA<gridsquare:4>AA00<eor>\r\n");
    CRunOptions options;
    options.m_u8CachePath = m_dir.Path("cache/answers.sqlite");
    SetEveryPolicy(options, u"Ask");
    // Stays -1 if the callback never runs, which is not SQLITE_OK and so fails the last check.
    int nWriteResult = -1;
    m_ui.m_fnOnReplacement = [&] {
        sqlite3* pOther = nullptr;
        ASSERT_EQ(sqlite3_open(options.m_u8CachePath.c_str(), &pOther), SQLITE_OK);
        // BEGIN IMMEDIATE asks for the write lock at once. This connection has no busy time-out,
        // so a lock held by the run would show as an error straight away. The ROLLBACK leaves the
        // store unchanged.
        nWriteResult =
            sqlite3_exec(pOther, "BEGIN IMMEDIATE; ROLLBACK;", nullptr, nullptr, nullptr);
        sqlite3_close(pOther);
    };
    ASSERT_EQ(RunAutofill(options, m_u8Input, m_dir.Path("ask.out"), m_ui, m_profile),
              ERunOutcome::kCompleted);
    ASSERT_FALSE(m_ui.m_vecReplacementFields.empty());
    EXPECT_EQ(nWriteResult, SQLITE_OK);
}

// A QRZ.com account without a subscription, seen at the login or in the lookups' answers: the
// warning shows once per run.
TEST_F(SavedAnswersRunTest, TheNonSubscriberWarningShowsOnce) {
    const std::string u8Data = std::string(CORVANE_TEST_DATA_DIR) + "/callbook/";
    const std::string u8Lookup = ReadBytes(u8Data + "qrz_lookup_nonsubscriber.xml");
    struct SCase {
        const char* pszName;
        bool bLogin;
        bool bLookups;
    };
    // Each case carries the sign in one place only, so neither can pass thanks to the other. In
    // the second, three lookup answers carry it and still one warning is expected.
    for (const SCase& c : {SCase{"login", true, false}, SCase{"lookups", false, true}}) {
        SCOPED_TRACE(c.pszName);
        // The fake service is shared by both cases, so the login answer is set in either branch
        // and nothing is left over from the case before.
        if (c.bLogin)
            m_fake.SetRawLoginAnswer(ReadBytes(u8Data + "qrz_login_ok_nonsubscriber.xml"));
        else
            m_fake.SetRawLoginAnswer(ReadBytes(u8Data + "qrz_login_ok.xml"));
        for (const char* pszCall : {"W1SA", "W2SA", "VE3SA"})
            m_fake.SetRawAnswer(
                pszCall, c.bLookups ? u8Lookup : ReadBytes(u8Data + "qrz_lookup_full_dx.xml"));
        CRunOptions options;
        // Without saved answers each case has to log in and look up, and so meets the raw answers
        // set above.
        options.m_nCacheDays = 0;
        ASSERT_EQ(RunAt(0, "out.adi", options), ERunOutcome::kCompleted);
        EXPECT_EQ(std::count(m_ui.m_vecMessages.begin(), m_ui.m_vecMessages.end(),
                             std::u16string(kNonSubscriberWarning)),
                  1);
    }
}

// What is saved: answers that name a station and the services' not-found answers; never a
// lapsed session, another error or an empty answer.
TEST(SavedAnswers, OnlyStationsAndNotFoundAnswersAreSaved) {
    struct SCase {
        const char* pszFile;
        ECallbookSite eSite;
        bool bSaved;
    };
    const SCase aCases[] = {
        {"qrz_lookup_full_us.xml", ECallbookSite::kQRZ, true},
        {"qrz_lookup_nonsubscriber.xml", ECallbookSite::kQRZ, true},
        {"qrz_not_found.xml", ECallbookSite::kQRZ, true},
        {"qrz_session_timeout.xml", ECallbookSite::kQRZ, false},
        {"qrz_invalid_session_key.xml", ECallbookSite::kQRZ, false},
        {"qrz_login_ok.xml", ECallbookSite::kQRZ, false},
        {"hamqth_search_full.xml", ECallbookSite::kHamQTH, true},
        {"hamqth_not_found.xml", ECallbookSite::kHamQTH, true},
        {"hamqth_session_expired.xml", ECallbookSite::kHamQTH, false},
        {"", ECallbookSite::kQRZ, false},
    };
    CTempDir dir;
    CSavedAnswers saved({});
    saved.Open(dir.Path("answers.sqlite"));
    // No notice means that the store opened well. Otherwise the rows that expect nothing saved
    // would pass because nothing could be.
    ASSERT_EQ(saved.TakeNotice(), u"");
    for (const SCase& c : aCases) {
        SCOPED_TRACE(c.pszFile);
        const std::u16string strAnswer =
            *c.pszFile
                ? FromUtf8(ReadBytes(std::string(CORVANE_TEST_DATA_DIR) + "/callbook/" + c.pszFile))
                : u"<html>404</html>";
        // A test file that reads as empty would look like an answer rightly not saved, so it stops
        // the test here.
        ASSERT_FALSE(strAnswer.empty());
        // The file's name stands in for the call, which gives each row its own key: no row can
        // find an answer saved by another.
        const std::u16string strCall = FromUtf8(c.pszFile);
        // Save is called for every row, also those that must not be kept, so the choice is made
        // inside it from the text and its parsed form.
        saved.Save(c.eSite, u"s", strCall, strAnswer, *ParseLookupText(strAnswer));
        std::u16string strTaken;
        // Find returns 0 when it has an entry, and only then is strTaken compared.
        EXPECT_EQ(saved.Find(u"s", strCall, strTaken) == 0, c.bSaved);
        if (c.bSaved) {
            // As received, but for the session key.
            EXPECT_EQ(strTaken, WithoutSessionKey(strAnswer));
            // Checked apart from the comparison above, which would also hold if WithoutSessionKey
            // left the key in.
            EXPECT_EQ(strTaken.find(u"<Key>"), std::u16string::npos);
        }
    }
}

}  // namespace
}  // namespace corvane
