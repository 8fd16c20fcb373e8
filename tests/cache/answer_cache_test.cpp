/*
 * Tests a store of lookup answers kept in an SQLite file, keyed by service and call, from opening
 * and saving to damage and refusal. Saves reach other connections through Commit, which also ends
 * the snapshot that earlier finds were reading. A damaged file is moved aside and replaced,
 * whereas a file or folder that fails the ownership, link or permission checks is refused and must
 * stay unchanged. In these tests Find returns 0 for a hit, -1 for a miss and -2 when no store
 * could be opened. The tests that touch the disk do so inside a CTempDir.
 */
#include "cache/answer_cache.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#ifndef _WIN32
#include <unistd.h>
#endif

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>

#include "support/damaged_store.h"
#include "support/system_limits.h"
#include "support/temp_dir.h"

namespace corvane {
namespace {

// Serves only as the first half of the key; nothing is sent to it here.
constexpr char kService[] = "https://xmldata.qrz.com/xml/current/";
// A fixed time handed to Open and stored with answers, so that ages and the names of moved files
// can be predicted.
constexpr int64_t kNow = 1765700000;

#ifndef _WIN32
// Gives the permission bits alone, as the mask drops the file type. A failed stat gives -1, which
// no mode can equal. stat follows links, so a linked path reports its target.
int ModeOf(const std::string& u8Path) {
    struct stat info {};
    return ::stat(u8Path.c_str(), &info) == 0 ? static_cast<int>(info.st_mode & 0777) : -1;
}
#endif

TEST(AnswerCache, KeepsAnswersPrivatelyByServiceAndCallAsSent) {
    CTempDir dir;
    const std::string u8Path = dir.Path("a/b/answers.sqlite");
    {
        // This cache lives in its own block so that it is closed before the store is opened again.
        // No Commit is called, so the finds below also prove that closing keeps the saves.
        CAnswerCache cache;
        ASSERT_EQ(cache.Open(u8Path, kNow), 0) << cache.GetLastError();
        EXPECT_EQ(cache.Save(kService, "W1AW", {"<call>W1AW</call>", kNow, true}), 0);
        // Lower case and a trailing blank make this another key than W1AW, and a "not found"
        // answer is stored like any other.
        EXPECT_EQ(cache.Save(kService, "w1aw ", {"<Error>Not found: w1aw </Error>", kNow, false}),
                  0);
        EXPECT_EQ(cache.Save("https://www.hamqth.com/xml.php", "W1AW", {"h", kNow - 5, true}), 0);
        // Replaced, not added.
        EXPECT_EQ(cache.Save(kService, "W1AW", {"<call>W1AW</call>2", kNow + 1, true}), 0);
    }
#ifndef _WIN32  // no file modes there
    // Open made the missing folders itself, and both the folder and the file must be closed to
    // everyone but the owner.
    EXPECT_EQ(ModeOf(dir.Path("a/b")), 0700);
    EXPECT_EQ(ModeOf(u8Path), 0600);
#endif

    CAnswerCache cache;
    ASSERT_EQ(cache.Open(u8Path, kNow), 0);
    SSavedAnswer answer;
    // Must give the second save for this key, with its later time.
    ASSERT_EQ(cache.Find(kService, "W1AW", answer), 0);
    EXPECT_EQ(answer.m_u8Text, "<call>W1AW</call>2");
    EXPECT_EQ(answer.m_nFetchedAt, kNow + 1);
    EXPECT_TRUE(answer.m_bFound);
    ASSERT_EQ(cache.Find(kService, "w1aw ", answer), 0);
    EXPECT_FALSE(answer.m_bFound);
    // A miss is -1, and a call with a suffix is not answered from the plain call's entry.
    EXPECT_EQ(cache.Find(kService, "W1AW/P", answer), -1);
    EXPECT_EQ(cache.Find(kService, "w1aw", answer), -1);  // the call exactly as sent

    SAnswerCacheStats stats;
    ASSERT_EQ(cache.GetStats(stats), 0);
    // Four saves leave three entries because one replaced another: W1AW under two services, and
    // "w1aw " under one. The oldest is the other service's, at kNow - 5.
    EXPECT_EQ(stats.m_nEntries, 3);
    EXPECT_EQ(stats.m_nFound, 2);
    EXPECT_EQ(stats.m_nNotFound, 1);
    EXPECT_EQ(stats.m_nOldest, kNow - 5);
    EXPECT_GT(stats.m_nBytes, 0);

    // forget ignores the letter case and takes every service's entry.
    EXPECT_EQ(cache.Forget("W1aw"), 2);
    // The entry left over is "w1aw ": Forget ignores case but not the blank. Its time equals the
    // limit, which shows that the limit itself is not dropped.
    EXPECT_EQ(cache.DropFetchedBefore(kNow), 0);  // "w1aw " is not older
    ASSERT_EQ(cache.GetStats(stats), 0);
    EXPECT_EQ(stats.m_nEntries, 1);
    // Returns a status, 0 although one entry is removed, while Forget and DropFetchedBefore return
    // how many entries they took.
    EXPECT_EQ(cache.Clear(), 0);
    ASSERT_EQ(cache.GetStats(stats), 0);
    EXPECT_EQ(stats.m_nEntries, 0);
    // An empty store reports 0 as its oldest time, so a caller should look at the entry count
    // first.
    EXPECT_EQ(stats.m_nOldest, 0);
}

// Finds in one read transaction see one snapshot; a save or EndReading ends it, and another
// program's saves show from then on.
TEST(AnswerCache, ReadingInOneSnapshotThenSavingAgain) {
    CTempDir dir;
    const std::string u8Path = dir.Path("answers.sqlite");
    // Two caches on one file stand in for two running programs, each with its own connection and
    // transactions.
    CAnswerCache reader;
    CAnswerCache writer;
    ASSERT_EQ(reader.Open(u8Path, kNow), 0) << reader.GetLastError();
    ASSERT_EQ(writer.Open(u8Path, kNow), 0) << writer.GetLastError();
    ASSERT_EQ(writer.Save(kService, "W1AW", {"<call>W1AW</call>", kNow, true}), 0);
    // Publishes the save to the other connection; the reader needs this row for its first find.
    ASSERT_EQ(writer.Commit(), 0);

    SSavedAnswer answer;
    reader.BeginReading();
    // SQLite fixes a snapshot at the first read of a deferred transaction, not at its start. This
    // find therefore comes before the writer's next save, so that the older state is pinned.
    ASSERT_EQ(reader.Find(kService, "W1AW", answer), 0);
    ASSERT_EQ(writer.Save(kService, "K1AB", {"<call>K1AB</call>", kNow, true}), 0);
    ASSERT_EQ(writer.Commit(), 0);  // the reader does not hold the writer up
    // K1AB is committed by now, yet the pinned snapshot predates it. The same find succeeds once
    // EndReading has run.
    EXPECT_EQ(reader.Find(kService, "K1AB", answer), -1);
    reader.EndReading();
    EXPECT_EQ(reader.Find(kService, "K1AB", answer), 0);

    // A save while reading ends the reading and is kept.
    reader.BeginReading();
    // Makes sure a snapshot is really open, so that the save below has to get out of a reading.
    ASSERT_EQ(reader.Find(kService, "W1AW", answer), 0);
    EXPECT_EQ(reader.Save(kService, "N0NEW", {"<call>N0NEW</call>", kNow, true}), 0);
    EXPECT_EQ(reader.Commit(), 0);
    // The writer's last call was a Commit, so it holds no old snapshot and this find sees what the
    // reader has just committed.
    EXPECT_EQ(writer.Find(kService, "N0NEW", answer), 0);
}

// Finds in a row read one snapshot without BeginReading too, never holding another program's
// saves up; a commit ends it, and so does the last find of a batch.
TEST(AnswerCache, FindsInARowShareASnapshotUntilACommitOrTheBatchEnds) {
    CTempDir dir;
    const std::string u8Path = dir.Path("answers.sqlite");
    CAnswerCache reader;
    CAnswerCache writer;
    ASSERT_EQ(reader.Open(u8Path, kNow), 0) << reader.GetLastError();
    ASSERT_EQ(writer.Open(u8Path, kNow), 0) << writer.GetLastError();
    SSavedAnswer answer;
    // A miss opens the shared snapshot just as a hit would, which the repeated miss below depends
    // on.
    EXPECT_EQ(reader.Find(kService, "W1AW", answer), -1);
    ASSERT_EQ(writer.Save(kService, "W1AW", {"<call>W1AW</call>", kNow, true}), 0);
    ASSERT_EQ(writer.Commit(), 0);
    EXPECT_EQ(reader.Find(kService, "W1AW", answer), -1);  // the snapshot of the first find
    // The reader has saved nothing; Commit is called only to let go of its snapshot.
    ASSERT_EQ(reader.Commit(), 0);
    // The first find of a new batch, and the count below starts from it.
    ASSERT_EQ(reader.Find(kService, "W1AW", answer), 0);
    EXPECT_EQ(answer.m_u8Text, "<call>W1AW</call>");

    ASSERT_EQ(writer.Save(kService, "K1AB", {"<call>K1AB</call>", kNow, true}), 0);
    ASSERT_EQ(writer.Commit(), 0);
    // Runs kReadBatch - 1 times, which with the find of W1AW above fills the batch. With a batch
    // of 4, that find is the first and the loop makes three more, so the next find reads a new
    // snapshot and sees K1AB. Misses count towards the batch too.
    for (int i = 1; i < CAnswerCache::kReadBatch; ++i)
        EXPECT_EQ(reader.Find(kService, "N0NE", answer), -1);
    EXPECT_EQ(reader.Find(kService, "K1AB", answer), 0);
}

TEST(AnswerCache, ADamagedFileIsMovedAsideAndANewOneMade) {
    CTempDir dir;
    const std::string u8Path = dir.Path("answers.sqlite");
    // Bytes without an SQLite header, so the damage is noticed by Open itself and not by a later
    // call.
    const std::string u8Garbage(8192, 'x');
    dir.Write("answers.sqlite", u8Garbage);
    CAnswerCache cache;
    // Damage is no failure for the caller: Open returns 0 with a new store, and GetMovedAsidePath
    // tells what happened.
    ASSERT_EQ(cache.Open(u8Path, 0), 0) << cache.GetLastError();
    // The suffix is the time given to Open, written in UTC; 0 gives the start of the epoch.
    EXPECT_EQ(cache.GetMovedAsidePath(), u8Path + ".damaged-19700101-000000");
    // The old file is kept byte for byte, so whatever it held can still be examined.
    EXPECT_EQ(ReadBytes(cache.GetMovedAsidePath()), u8Garbage);
    EXPECT_EQ(cache.Save(kService, "W1AW", {"x", 1, true}), 0);
    SSavedAnswer answer;
    EXPECT_EQ(cache.Find(kService, "W1AW", answer), 0);
}

// A store whose table has no row ids, as earlier versions made it, is read and written as it
// is: its answers are found, new ones saved beside them, and old ones dropped.
TEST(AnswerCache, AStoreWithoutRowIdsIsUsedAsItIs) {
    CTempDir dir;
    const std::string u8Path = dir.Path("answers.sqlite");
    {
        // The block closes this direct connection before the cache opens the file.
        CSqliteDb db;
        ASSERT_EQ(db.Open(u8Path, true), 0);
        ASSERT_EQ(db.Exec("CREATE TABLE answers (service TEXT NOT NULL, call TEXT NOT NULL,"
                          " answer TEXT NOT NULL, fetched INTEGER NOT NULL, found INTEGER NOT "
                          "NULL, PRIMARY KEY (service, call)) WITHOUT ROWID;"
                          "CREATE INDEX answers_fetched ON answers (fetched);"
                          "INSERT INTO answers VALUES ('s', 'W1AW', '<call>W1AW</call>', 100, 1),"
                          " ('s', 'K1OLD', 'old', 5, 1);"),
                  0);
    }
    CAnswerCache cache;
    ASSERT_EQ(cache.Open(u8Path, kNow), 0) << cache.GetLastError();
    SSavedAnswer answer;
    ASSERT_EQ(cache.Find("s", "W1AW", answer), 0);
    EXPECT_EQ(answer.m_u8Text, "<call>W1AW</call>");
    EXPECT_EQ(answer.m_nFetchedAt, 100);
    // Replaces the row through the table's key on service and call, with no row id to rely on.
    EXPECT_EQ(cache.Save("s", "W1AW", {"new", kNow, false}), 0);
    EXPECT_EQ(cache.Save("s", "N0NEW", {"<call>N0NEW</call>", kNow, true}), 0);
    ASSERT_EQ(cache.Commit(), 0);
    // Only K1OLD, fetched at 5, lies before 50. W1AW was stored at 100 and has since been saved
    // again at kNow.
    EXPECT_EQ(cache.DropFetchedBefore(50), 1);
    ASSERT_EQ(cache.Find("s", "W1AW", answer), 0);
    EXPECT_EQ(answer.m_u8Text, "new");
    EXPECT_FALSE(answer.m_bFound);
    EXPECT_EQ(cache.Find("s", "N0NEW", answer), 0);
    EXPECT_EQ(cache.Find("s", "K1OLD", answer), -1);
    SAnswerCacheStats stats;
    ASSERT_EQ(cache.GetStats(stats), 0);
    EXPECT_EQ(stats.m_nEntries, 2);
}

// Open reads too little to notice this damage, so each row makes a different call run into it.
// That call must recover on its own and answer as a new store would, without the caller trying
// again.
TEST(AnswerCache, DamageFoundByAnyLaterCallMovesTheFileAsideAndStartsAfresh) {
    struct SCase {
        const char* pszName;
        std::function<bool(CAnswerCache&)> fnCall;  // true: the call gave what a new store gives
    };
    const SCase aCases[] = {
        {"stats",
         [](CAnswerCache& cache) {
             SAnswerCacheStats stats;
             // Success alone is not enough: the count must come from the new, empty store.
             return cache.GetStats(stats) == 0 && stats.m_nEntries == 0;
         }},
        {"clear", [](CAnswerCache& cache) { return cache.Clear() == 0; }},
        {"forget", [](CAnswerCache& cache) { return cache.Forget("K1") == 0; }},
        {"drop old entries",
         [](CAnswerCache& cache) { return cache.DropFetchedBefore(kNow) == 0; }},
    };
    // Every row gets a fresh damaged file, because the first call to find the damage replaces it.
    for (const SCase& c : aCases) {
        SCOPED_TRACE(c.pszName);
        CTempDir dir;
        const std::string u8Path = dir.Path("answers.sqlite");
        ASSERT_TRUE(MakeStoreDamagedInTheMiddle(u8Path, kNow - 10));
        // Taken before Open, so the comparison below covers whatever opening and the call did to
        // the file.
        const std::string u8Damaged = ReadBytes(u8Path);
        CAnswerCache cache;
        ASSERT_EQ(cache.Open(u8Path, kNow), 0) << cache.GetLastError();
        ASSERT_EQ(cache.GetMovedAsidePath(), "");  // its first pages are sound
        EXPECT_TRUE(c.fnCall(cache)) << cache.GetLastError();
        // The time of day is that of kNow in UTC: 29600 seconds after midnight is 08:13:20. Calls
        // such as Clear take no time, so the stamp comes from the one given to Open.
        EXPECT_EQ(cache.GetMovedAsidePath(), u8Path + ".damaged-20251214-081320");
        // Compared inside EXPECT_TRUE so that a failure does not print two whole binary files.
        EXPECT_TRUE(ReadBytes(cache.GetMovedAsidePath()) == u8Damaged);
        EXPECT_EQ(cache.Save(kService, "W1AW", {"x", kNow, true}), 0);
        SSavedAnswer answer;
        EXPECT_EQ(cache.Find(kService, "W1AW", answer), 0);
    }
}

#ifndef _WIN32
// What is on disk below a folder: each name with its kind, mode, owner and a hash of its contents.
std::map<std::string, std::string> Snapshot(const std::string& u8Folder) {
    // Keyed by path, so comparing two maps also finds files that were added or removed. Times are
    // not recorded, and merely reading a file makes no difference.
    std::map<std::string, std::string> mapEntries;
    // Does not descend into linked folders, and lists what is below the folder but not the folder
    // itself.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(u8Folder)) {
        // Filled by lstat, so a link is described as a link with its own mode and owner; its
        // target is compared only where it lies below the same folder.
        struct stat info {};
        ::lstat(entry.path().c_str(), &info);
        std::string u8Text = std::to_string(info.st_mode) + " " + std::to_string(info.st_uid);
        // Only regular files are read. A link contributes the path it points to, so redirecting it
        // would show.
        if (S_ISREG(info.st_mode))
            u8Text += " " + std::to_string(std::hash<std::string>()(ReadBytes(entry.path())));
        else if (S_ISLNK(info.st_mode))
            u8Text += " -> " + std::filesystem::read_symlink(entry.path()).string();
        mapEntries[entry.path().string()] = u8Text;
    }
    return mapEntries;
}

// Another user's uid for a folder or file: only the superuser may give one away (CI runs the
// tests as root). An empty reason when it was done.
std::string GiveAway(const std::string& u8Path) {
    // lchown acts on the path itself and would not follow a link to its target.
    if (::lchown(u8Path.c_str(), 65534, 65534) == 0)
        return "";
    // The text makes the caller pass over this case instead of failing where the right to give
    // files away is lacking.
    return std::string("cannot give a file to another user here (") + std::strerror(errno) + ")";
}

// Makes a sound SQLite file with a table unlike the cache's, so that a refusal cannot be put down
// to damage. It returns void because gtest's ASSERT macros need that; a failure leaves only this
// helper.
void MakeDatabase(const std::string& u8Path) {
    CSqliteDb db;
    ASSERT_EQ(db.Open(u8Path, true), 0);
    ASSERT_EQ(db.Exec("CREATE TABLE mail (id INTEGER); INSERT INTO mail VALUES (7);"), 0);
}
#endif

// A store the program did not make and cannot trust: refused with its reason, and nothing
// there is changed, chmod-ed or created (no table, no write-ahead log, no link target).
TEST(AnswerCache, AStoreThatIsNotTheUsersOwnIsRefusedAndLeftAsItWas) {
#ifdef _WIN32
    GTEST_SKIP() << test::kNoFileModes;
#else
    struct SCase {
        const char* pszName;
        // Plants the case in the store's folder "s" below the test folder; a reason when it
        // cannot be set up here.
        std::function<std::string(const CTempDir&)> fnPlant;
        // A part of the message expected from GetLastError, so the case must be refused for its
        // own reason and not for another.
        const char* pszWhy;
    };
    const SCase aCases[] = {
        {"a link to another program's database",
         [](const CTempDir& dir) {
             // The target lies outside the store's folder but inside the test folder, so a write
             // through the link would show in the snapshot.
             MakeDatabase(dir.Path("mail.db"));
             std::filesystem::create_symlink(dir.Path("mail.db"), dir.Path("s/answers.sqlite"));
             return std::string();
         },
         "it is a symbolic link"},
        {"a link to a text file",
         [](const CTempDir& dir) {
             dir.Write("notes.txt", "my notes\n");
             ::chmod(dir.Path("notes.txt").c_str(), 0644);
             std::filesystem::create_symlink(dir.Path("notes.txt"), dir.Path("s/answers.sqlite"));
             return std::string();
         },
         "it is a symbolic link"},
        {"a dangling link",
         [](const CTempDir& dir) {
             // Opening this path for creation in the ordinary way would follow the link and make
             // its target, so the link has to be noticed first.
             std::filesystem::create_symlink(dir.Path("made-by-corvane"),
                                             dir.Path("s/answers.sqlite"));
             return std::string();
         },
         "it is a symbolic link"},
        {"a hard link to another program's database",
         [](const CTempDir& dir) {
             // A hard link looks like an ordinary file of the user's; only its link count, 2 here,
             // gives it away.
             MakeDatabase(dir.Path("s/mail.db"));
             std::filesystem::create_hard_link(dir.Path("s/mail.db"), dir.Path("s/answers.sqlite"));
             return std::string();
         },
         "the file has other names (hard links)"},
        {"a folder others may write, with a store planted in it",
         [](const CTempDir& dir) {
             // The cache itself makes this store, so its content and layout are right and the
             // modes alone must cause the refusal.
             CAnswerCache planted;
             EXPECT_EQ(planted.Open(dir.Path("s/answers.sqlite"), kNow), 0);
             EXPECT_EQ(planted.Save(kService, "W1AW", {"PLANTED", kNow, true}), 0);
             planted.Commit();
             ::chmod(dir.Path("s/answers.sqlite").c_str(), 0666);
             ::chmod(dir.Path("s").c_str(), 0777);
             return std::string();
         },
         "may be written by others"},
        {"a folder its group may write",
         [](const CTempDir& dir) {
             ::chmod(dir.Path("s").c_str(), 0770);
             return std::string();
         },
         "may be written by others"},
        {"a file others may write",
         [](const CTempDir& dir) {
             // Mode 0602 lets others write while the group may not, in a folder that is itself
             // private, so the file's own mode is what counts.
             MakeDatabase(dir.Path("s/answers.sqlite"));
             ::chmod(dir.Path("s/answers.sqlite").c_str(), 0602);
             return std::string();
         },
         "the file may be written by others"},
        {"a folder of another user", [](const CTempDir& dir) { return GiveAway(dir.Path("s")); },
         "belongs to another user"},
        {"a file of another user",
         [](const CTempDir& dir) {
             MakeDatabase(dir.Path("s/answers.sqlite"));
             return GiveAway(dir.Path("s/answers.sqlite"));
         },
         "the file belongs to another user"},
    };
    for (const SCase& c : aCases) {
        SCOPED_TRACE(c.pszName);
        CTempDir dir;
        // The mode is set explicitly after this, because the umask could leave the folder writable
        // by its group and the wrong reason would be reported.
        std::filesystem::create_directory(dir.Path("s"));
        ::chmod(dir.Path("s").c_str(), 0700);
        const std::string u8Skip = c.fnPlant(dir);
        // Only this row is passed over; GTEST_SKIP would leave the test and drop the remaining
        // rows.
        if (!u8Skip.empty()) {
            std::cout << "[ SKIPPED ] " << c.pszName << ": " << u8Skip << '\n';
            continue;
        }
        // Covers the whole test folder, so the link targets and the mode of "s" itself are
        // compared as well.
        const auto mapBefore = Snapshot(dir.GetPath());
        CAnswerCache cache;
        EXPECT_EQ(cache.Open(dir.Path("s/answers.sqlite"), kNow), -1);
        EXPECT_NE(cache.GetLastError().find(c.pszWhy), std::string::npos) << cache.GetLastError();
        SSavedAnswer answer;
        // A refused store answers -2, which keeps "no cache" apart from the -1 of a call that is
        // not stored.
        EXPECT_EQ(cache.Find(kService, "W1AW", answer), -2);
        EXPECT_EQ(cache.Save(kService, "W1AW", {"x", kNow, true}), -2);
        // Compared after Find and Save too, as neither may try to create the store again.
        EXPECT_EQ(Snapshot(dir.GetPath()), mapBefore);
    }
#endif
}

// Folders and files the user made or narrowed keep their modes; a folder reached through a
// link (a linked ~/.cache) is used.
TEST(AnswerCache, AStoreOfTheUserIsUsedAsItIsFound) {
#ifdef _WIN32
    GTEST_SKIP() << test::kNoFileModes;
#else
    struct SCase {
        const char* pszName;
        // The mode set just before opening, which must be unchanged afterwards.
        int nFolderMode;
        int nFileMode;  // 0: no file yet
        bool bLinkedFolder;
    };
    const SCase aCases[] = {
        {"a folder the user made read-only", 0500, 0, false},
        {"a folder and file its group may read", 0750, 0640, false},
        {"a read-only file", 0700, 0400, false},
        {"a folder reached through a link", 0700, 0600, true},
    };
    for (const SCase& c : aCases) {
        SCOPED_TRACE(c.pszName);
        CTempDir dir;
        const std::string u8Folder = dir.Path("s");
        std::filesystem::create_directory(u8Folder);
        // The store is made while the folder still has its first mode; narrowing it earlier could
        // keep the file from being created.
        if (c.nFileMode != 0) {
            CAnswerCache made;
            ASSERT_EQ(made.Open(u8Folder + "/answers.sqlite", kNow), 0);
            ASSERT_EQ(made.Save(kService, "W1AW", {"x", kNow, true}), 0);
        }
        // Asks again in a separate step so that the cache named made is closed before the file's
        // mode changes.
        if (c.nFileMode != 0)
            ::chmod((u8Folder + "/answers.sqlite").c_str(), static_cast<mode_t>(c.nFileMode));
        ::chmod(u8Folder.c_str(), static_cast<mode_t>(c.nFolderMode));
        std::string u8Opened = u8Folder + "/answers.sqlite";
        // The link stands for the folder and not for the file. A linked store file is refused, a
        // linked folder is accepted.
        if (c.bLinkedFolder) {
            std::filesystem::create_directory_symlink(u8Folder, dir.Path("link"));
            u8Opened = dir.Path("link/answers.sqlite");
        }
        CAnswerCache cache;
        const int nOpened = cache.Open(u8Opened, kNow);
        SSavedAnswer answer;
        // Looks at the owner's write bit of the folder and of an existing file. Folder 0750 with
        // file 0640 is writable; folder 0500, or file 0400 in a folder of 0700, is not.
        const bool bWritable =
            (c.nFolderMode & 0200) != 0 && (c.nFileMode == 0 || (c.nFileMode & 0200) != 0);
        if (bWritable) {
            ASSERT_EQ(nOpened, 0) << cache.GetLastError();
            // Relies on the entry saved above, which exists only when the row has a file mode. A
            // writable row without a file would need another expectation here.
            EXPECT_EQ(cache.Find(kService, "W1AW", answer), 0);
            EXPECT_EQ(cache.Save(kService, "W2AW", {"y", kNow, true}), 0);
        } else if (nOpened == 0) {  // the superuser may write anyway
            // The result is not compared: the point is that reading, where it is possible, leaves
            // the modes alone.
            cache.Find(kService, "W1AW", answer);
        }
        // Finishes any pending write before the modes are read, and is called even when the store
        // did not open.
        cache.Commit();
        // Read through the real folder. The folder gets 0700 back at the end of the round, since
        // files cannot be removed from one without write permission.
        EXPECT_EQ(ModeOf(u8Folder), c.nFolderMode);
        if (c.nFileMode != 0) {
            EXPECT_EQ(ModeOf(u8Folder + "/answers.sqlite"), c.nFileMode);
        }
        ::chmod(u8Folder.c_str(), 0700);
    }
#endif
}

// A regular file stands where a folder is needed, so making the folder fails. The system's own
// text must reach GetLastError, and the cache must then answer -2 as after a refusal.
TEST(AnswerCache, AFolderThatCannotBeMadeSaysWhy) {
    CTempDir dir;
    dir.Write("file", "");
    CAnswerCache cache;
    EXPECT_EQ(cache.Open(dir.Path("file/answers.sqlite"), kNow), -1);
    EXPECT_NE(cache.GetLastError().find("Not a directory"), std::string::npos)
        << cache.GetLastError();
    SSavedAnswer answer;
    EXPECT_EQ(cache.Find(kService, "W1AW", answer), -2);
}

TEST(AnswerCache, TheDefaultPathFollowsXdgCacheHome) {
#ifdef _WIN32
    GTEST_SKIP() << test::kXdgFolders;
#else
    // The old values are copied into strings because a later setenv may invalidate the pointers
    // getenv returned. The environment belongs to the whole process, so it is put back for the
    // tests that follow.
    const char* pszOld = std::getenv("XDG_CACHE_HOME");
    const std::string u8Old = pszOld ? pszOld : "";
    const char* pszOldHome = std::getenv("HOME");
    const std::string u8OldHome = pszOldHome ? pszOldHome : "";
    ::setenv("XDG_CACHE_HOME", "/x/cache", 1);
    EXPECT_EQ(CAnswerCache::GetDefaultPath(), "/x/cache/Pellan/Corvane/answers.sqlite");
    ::setenv("XDG_CACHE_HOME", "relative", 1);  // not absolute: ignored, as XDG says
    ::setenv("HOME", "/home/u", 1);
    // With the relative value ignored, the path is built from HOME and .cache, followed by the
    // same folders as before.
    EXPECT_EQ(CAnswerCache::GetDefaultPath(), "/home/u/.cache/Pellan/Corvane/answers.sqlite");
    ::setenv("XDG_CACHE_HOME", u8Old.c_str(), 1);
    ::setenv("HOME", u8OldHome.c_str(), 1);
#endif
}

}  // namespace
}  // namespace corvane
