#include "cache/answer_cache.h"

#include <sqlite3.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "cache/own_file.h"
#include "platform/clock.h"
#include "platform/file.h"
#include "platform/placement.h"
#include "platform/user_folders.h"

namespace corvane {

namespace {

// A table with row ids and its key in an index of its own: the index's pages hold only the
// keys, so its upper levels (and most of it) stay in the page cache and a find reads about one
// page from the file. (Made without row ids, the table's inner pages would carry whole answers,
// a few to a page, and a find would read three or four pages.) Stores made that way by earlier
// versions are used as they are: the statements are the same for both.
constexpr char kSchema[] =
    "CREATE TABLE IF NOT EXISTS answers ("
    " service TEXT NOT NULL,"
    " call TEXT NOT NULL,"
    " answer TEXT NOT NULL,"
    " fetched INTEGER NOT NULL,"
    " found INTEGER NOT NULL,"
    " PRIMARY KEY (service, call));"
    "CREATE INDEX IF NOT EXISTS answers_fetched ON answers (fetched);";

// The page cache of a connection, in KiB: room for the key index of tens of thousands of
// answers, the memory bounded whatever the store's size.
constexpr char kCacheSize[] = "PRAGMA cache_size=-4096;";

int64_t FileSize(const std::string& u8Path) {
    platform::SFileInfo info;
    return platform::GetPathInfo(u8Path, info) == 0 ? static_cast<int64_t>(info.m_nSize) : 0;
}

std::string FormatUtcTime(int64_t nTime) {
    const std::tm parts = platform::UtcParts(nTime);
    char szText[32];
    std::strftime(szText, sizeof szText, "%Y%m%d-%H%M%S", &parts);
    return szText;
}

}  // namespace

std::string CAnswerCache::GetDefaultPath() {
    const std::string u8Base = platform::GetCacheHome();
    return u8Base.empty() ? std::string() : u8Base + "/Pellan/Corvane/answers.sqlite";
}

CAnswerCache::~CAnswerCache() {
    Commit();
}

int CAnswerCache::Fail(const std::string& u8What) {
    m_u8LastError = u8What;
    return -1;
}

int CAnswerCache::Failed(int nCode) {
    // Callers come here before they run ROLLBACK, so the text kept is that of the first error.
    m_u8LastError = m_db.GetLastError();
    return nCode;
}

void CAnswerCache::CloseFile() {
    m_find = CSqliteStatement();
    m_findKey = CSqliteStatement();
    m_findRow = CSqliteStatement();
    m_save = CSqliteStatement();
    m_nUncommitted = 0;
    m_bReading = false;
    m_nBatchFinds = -1;
    m_db.Close();
}

int CAnswerCache::Open(const std::string& u8Path, int64_t nNow) {
    Commit();
    CloseFile();
    m_nNow = nNow;
    m_u8ShownPath = u8Path;
    m_u8MovedAside.clear();
    const size_t nSlash = u8Path.rfind('/');
    // "/a/b.sqlite" has its last slash at 2 and gives the folder "/a"; "b.sqlite" has none and
    // gives "."; "/b.sqlite" has it at 0, which means the root, where no folder has to be made.
    const std::string u8Folder = nSlash == std::string::npos ? "." : u8Path.substr(0, nSlash);
    if (nSlash != 0 && !MakeOwnFolders(u8Folder))
        return Fail("cannot make its folder: " + std::string(std::strerror(errno)));
    // SQLite is given the path without links, which it opens refusing any link: the folder
    // checked here is the one it opens in.
    std::string u8Resolved;
    if (ResolveOwnFolder(nSlash == 0 ? "/" : u8Folder, u8Resolved, m_u8LastError) != 0)
        return -1;
    // The root already ends in a slash, so none is added: "/" and "b.sqlite" give "/b.sqlite",
    // while "/a" gives "/a/b.sqlite".
    m_u8Path = u8Resolved + (u8Resolved == "/" ? "" : "/") +
               u8Path.substr(nSlash == std::string::npos ? 0 : nSlash + 1);
    const int nCode = WithNewFileIfDamaged([this] { return OpenFile(); });
    return nCode == SQLITE_OK ? 0 : -1;
}

int CAnswerCache::OpenFile() {
    SOwnFile file;
    if (CheckOwnFile(m_u8Path, file, m_u8LastError) != 0)
        return SQLITE_CANTOPEN;
    int nCode = m_db.Open(m_u8Path, false);
    // The file checked before opening is compared with the one now at the path, which catches a
    // swap between the two steps.
    if (nCode == SQLITE_OK && !IsSameFile(m_u8Path, file)) {
        CloseFile();
        m_u8LastError = "it was replaced while it was opened";
        return SQLITE_CANTOPEN;
    }
    if (nCode == SQLITE_OK) {
        m_db.SetBusyTimeout(kBusyTimeoutMs);
        nCode = Prepare();
    }
    if (nCode != SQLITE_OK) {
        // The error text is taken before closing, while the connection that holds it is still
        // open.
        m_u8LastError = m_db.GetLastError();
        CloseFile();
    }
    return nCode;
}

template <typename TOperation>
int CAnswerCache::WithNewFileIfDamaged(TOperation fnOperation) {
    // The operation may run twice, the second time on an empty file with newly prepared
    // statements, so it must not hold on to a statement from outside or rely on earlier rows. The
    // second result is returned as it is, so there is no further retry.
    const int nCode = fnOperation();
    if (!IsDamagedResult(nCode))
        return nCode;
    const int nNewCode = ReplaceDamagedFile();
    return nNewCode == SQLITE_OK ? fnOperation() : nNewCode;
}

int CAnswerCache::ReplaceDamagedFile() {
    CloseFile();
    // Moved aside rather than deleted: the user may want to look at it. A name that exists is
    // never replaced.
    const std::string u8Base = ".damaged-" + FormatUtcTime(m_nNow);
    std::string u8Suffix = u8Base;
    for (int nTry = 2; platform::PathExists(m_u8Path + u8Suffix) && nTry < 100; ++nTry)
        u8Suffix = u8Base + "-" + std::to_string(nTry);
    const std::string u8Aside = m_u8Path + u8Suffix;
    if (platform::PathExists(u8Aside) || platform::MoveReplacing(m_u8Path, u8Aside) != 0) {
        Fail("it is damaged and cannot be moved aside: " + std::string(std::strerror(errno)));
        return SQLITE_CANTOPEN;
    }
    // The write-ahead log goes with it (it holds the latest pages); the shared-memory index is
    // rebuilt from the log.
    platform::MoveReplacing(m_u8Path + "-wal", u8Aside + "-wal");
    platform::RemoveFile(m_u8Path + "-shm");
    m_u8MovedAside = m_u8ShownPath + u8Suffix;
    const int nCode = OpenFile();
    return IsDamagedResult(nCode) ? SQLITE_CANTOPEN : nCode;
}

int CAnswerCache::Commit() {
    EndReading();  // a commit comes before a wait: no snapshot is held over it
    if (m_nUncommitted == 0)
        return 0;
    return WithNewFileIfDamaged([this] { return CommitOnce(); }) == SQLITE_OK ? 0 : -2;
}

void CAnswerCache::BeginReading() {
    m_nBatchFinds = -1;  // held until EndReading, however many finds follow
    if (IsOpen() && m_nUncommitted == 0 && !m_bReading)
        m_bReading = m_db.Exec("BEGIN") == SQLITE_OK;
}

void CAnswerCache::EndReading() {
    m_nBatchFinds = -1;
    if (m_bReading) {
        m_bReading = false;
        m_db.Exec("COMMIT");
    }
}

int CAnswerCache::CommitOnce() {
    EndReading();
    if (m_nUncommitted == 0)
        return SQLITE_OK;
    // Cleared before the COMMIT, so a failed batch is rolled back and not tried again.
    m_nUncommitted = 0;
    const int nCode = m_db.Exec("COMMIT");
    if (nCode != SQLITE_OK) {
        Failed(nCode);
        m_db.Exec("ROLLBACK");
    }
    return nCode;
}

int CAnswerCache::CommitIfDue() {
    if (m_nBatchFinds >= 0 && std::chrono::steady_clock::now() - m_readStart >= kCommitAfter)
        EndReading();
    if (m_nUncommitted >= kCommitEvery ||
        (m_nUncommitted > 0 &&
         std::chrono::steady_clock::now() - m_transactionStart >= kCommitAfter))
        return Commit();
    return 0;
}

int CAnswerCache::Prepare() {
    int nCode = m_db.Exec("PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;");
    if (nCode == SQLITE_OK)
        nCode = m_db.Exec(kCacheSize);
    if (nCode == SQLITE_OK)
        nCode = m_db.Exec(kSchema);
    if (nCode != SQLITE_OK)
        return nCode;
    // Reads a page of the table, so that a damaged file shows here rather than mid-run.
    CSqliteStatement probe = m_db.Prepare("SELECT count(*) FROM (SELECT 1 FROM answers LIMIT 8)");
    if (!probe.IsValid())
        return m_db.GetLastCode();
    nCode = m_db.Check(probe.Step());
    if (nCode != SQLITE_ROW)
        return nCode;
    m_find =
        m_db.Prepare("SELECT answer, fetched, found FROM answers WHERE service = ?1 AND call = ?2");
    // In a table with row ids a find first reads the key index alone, and the row only when
    // the key is there: a miss then costs one search, as in a table without row ids (whose
    // stores keep the one statement; they have no row id to ask for).
    m_findKey = m_db.Prepare("SELECT rowid FROM answers WHERE service = ?1 AND call = ?2");
    if (m_findKey.IsValid())
        m_findRow = m_db.Prepare("SELECT answer, fetched, found FROM answers WHERE rowid = ?1");
    if (!m_findRow.IsValid())
        m_findKey = CSqliteStatement();
    m_save = m_db.Prepare(
        "INSERT OR REPLACE INTO answers (service, call, answer, fetched, found) "
        "VALUES (?1, ?2, ?3, ?4, ?5)");
    return m_find.IsValid() && m_save.IsValid() ? SQLITE_OK : m_db.GetLastCode();
}

int CAnswerCache::Find(const std::string& u8Service, const std::string& u8Call,
                       SSavedAnswer& answer) {
    if (!IsOpen())
        return -2;
    if (!m_bReading && m_nUncommitted == 0) {
        BeginReading();
        m_nBatchFinds = m_bReading ? 0 : -1;
        m_readStart = std::chrono::steady_clock::now();
    }
    const int nCode = WithNewFileIfDamaged([&] {
        // The two statements see one snapshot only inside a transaction.
        const bool bByKey = m_findKey.IsValid() && (m_bReading || m_nUncommitted > 0);
        CSqliteStatement& find = bByKey ? m_findKey : m_find;
        // Both are bound again before every step, and outlive this one and its reset.
        find.BindTextUncopied(1, u8Service);
        find.BindTextUncopied(2, u8Call);
        int nStep = m_db.Check(find.Step());
        CSqliteStatement* pRow = &find;
        if (bByKey && nStep == SQLITE_ROW) {
            m_findRow.BindInt(1, find.GetInt(0));
            nStep = m_db.Check(m_findRow.Step());
            pRow = &m_findRow;
        }
        if (nStep == SQLITE_ROW) {
            answer.m_u8Text = pRow->GetText(0);
            answer.m_nFetchedAt = pRow->GetInt(1);
            answer.m_bFound = pRow->GetInt(2) != 0;
        }
        if (pRow != &find)
            pRow->Reset();
        find.Reset();
        return nStep == SQLITE_ROW || nStep == SQLITE_DONE ? nStep : Failed(nStep);
    });
    if (m_nBatchFinds >= 0 && ++m_nBatchFinds >= kReadBatch)
        EndReading();
    return nCode == SQLITE_ROW ? 0 : nCode == SQLITE_DONE ? -1 : -2;
}

int CAnswerCache::Save(const std::string& u8Service, const std::string& u8Call,
                       const SSavedAnswer& answer) {
    if (!IsOpen())
        return -2;
    if (WithNewFileIfDamaged([&] { return SaveOnce(u8Service, u8Call, answer); }) != SQLITE_OK)
        return -2;
    return CommitIfDue();
}

int CAnswerCache::SaveOnce(const std::string& u8Service, const std::string& u8Call,
                           const SSavedAnswer& answer) {
    // A read transaction has to end first, or the BEGIN below would fail inside it.
    EndReading();
    if (m_nUncommitted == 0) {
        // Taken at once, so that a lock held by another program shows here, not at the commit.
        const int nCode = m_db.Exec("BEGIN IMMEDIATE");
        if (nCode != SQLITE_OK)
            return Failed(nCode);
        m_transactionStart = std::chrono::steady_clock::now();
    }
    ++m_nUncommitted;
    m_save.BindText(1, u8Service);
    m_save.BindText(2, u8Call);
    m_save.BindText(3, answer.m_u8Text);
    m_save.BindInt(4, answer.m_nFetchedAt);
    m_save.BindInt(5, answer.m_bFound ? 1 : 0);
    const int nCode = m_db.Check(m_save.Step());
    m_save.Reset();
    if (nCode != SQLITE_DONE) {
        Failed(nCode);
        // The rollback drops the whole batch, including earlier saves that had returned 0, so the
        // count goes back to zero.
        m_nUncommitted = 0;
        m_db.Exec("ROLLBACK");
        return nCode;
    }
    return SQLITE_OK;
}

template <typename TBind>
int64_t CAnswerCache::DeleteRows(const char* pszSql, TBind fnBind) {
    // Pending saves are committed first, so they are covered by the delete and a failure there
    // cannot undo them.
    if (!IsOpen() || Commit() != 0)
        return -2;
    int64_t nDropped = 0;
    const int nCode = WithNewFileIfDamaged([&] {
        // Prepared inside the operation, because replacing a damaged file closes the connection
        // that an earlier statement would belong to.
        CSqliteStatement drop = m_db.Prepare(pszSql);
        if (!drop.IsValid())
            return Failed(m_db.GetLastCode());
        fnBind(drop);
        const int nStep = m_db.Check(drop.Step());
        nDropped = m_db.GetChanges();
        return nStep == SQLITE_DONE ? SQLITE_OK : Failed(nStep);
    });
    return nCode == SQLITE_OK ? nDropped : -2;
}

int64_t CAnswerCache::DropFetchedBefore(int64_t nTime) {
    // The bound is strict: an answer fetched exactly at the given time stays.
    return DeleteRows("DELETE FROM answers WHERE fetched < ?1",
                      [nTime](CSqliteStatement& drop) { drop.BindInt(1, nTime); });
}

int64_t CAnswerCache::Forget(const std::string& u8Call) {
    // Removes the call for all services. NOCASE ignores case for ASCII letters only.
    return DeleteRows("DELETE FROM answers WHERE call = ?1 COLLATE NOCASE",
                      [&u8Call](CSqliteStatement& drop) { drop.BindText(1, u8Call); });
}

int CAnswerCache::Clear() {
    if (!IsOpen() || Commit() != 0)
        return -2;
    const int nCode = WithNewFileIfDamaged([this] {
        const int nDelete = m_db.Exec("DELETE FROM answers");
        return nDelete == SQLITE_OK ? nDelete : Failed(nDelete);
    });
    if (nCode != SQLITE_OK)
        return -2;
    // The space goes back to the file system too.
    m_db.Exec("VACUUM");
    m_db.Exec("PRAGMA wal_checkpoint(TRUNCATE)");
    return 0;
}

int CAnswerCache::GetStats(SAnswerCacheStats& stats) {
    if (!IsOpen() || Commit() != 0)
        return -2;
    const int nCode = WithNewFileIfDamaged([&] {
        // Over no rows sum and min give NULL, which coalesce turns into 0. The found column holds
        // 0 or 1, so its sum is a count: 10 entries with 7 found leave 3 not found.
        CSqliteStatement query = m_db.Prepare(
            "SELECT count(*), coalesce(sum(found), 0), coalesce(min(fetched), 0) FROM answers");
        if (!query.IsValid())
            return Failed(m_db.GetLastCode());
        const int nStep = m_db.Check(query.Step());
        if (nStep != SQLITE_ROW)
            return Failed(nStep);
        stats.m_nEntries = query.GetInt(0);
        stats.m_nFound = query.GetInt(1);
        stats.m_nNotFound = stats.m_nEntries - stats.m_nFound;
        stats.m_nOldest = query.GetInt(2);
        return SQLITE_OK;
    });
    if (nCode != SQLITE_OK)
        return -2;
    // The log is counted too, since recent commits may be only there.
    stats.m_nBytes = FileSize(m_u8Path) + FileSize(m_u8Path + "-wal");
    return 0;
}

}  // namespace corvane
