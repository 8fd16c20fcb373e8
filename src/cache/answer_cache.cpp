#include "cache/answer_cache.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace corvane {

namespace {

constexpr char kSchema[] =
    "CREATE TABLE IF NOT EXISTS answers ("
    " service TEXT NOT NULL,"
    " call TEXT NOT NULL,"
    " answer TEXT NOT NULL,"
    " fetched INTEGER NOT NULL,"
    " found INTEGER NOT NULL,"
    " PRIMARY KEY (service, call)) WITHOUT ROWID;"
    "CREATE INDEX IF NOT EXISTS answers_fetched ON answers (fetched);";

// Creates each missing folder of the path with mode 0700; the last one is made 0700 even when
// it existed, as it holds only this store. false with errno when a folder cannot be made.
bool MakePrivateFolders(const std::string& u8Folder) {
    for (size_t nSlash = u8Folder.find('/', 1);; nSlash = u8Folder.find('/', nSlash + 1)) {
        const std::string u8Part = u8Folder.substr(0, nSlash);
        if (!u8Part.empty() && ::mkdir(u8Part.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
        if (nSlash == std::string::npos)
            break;
    }
    struct stat info {};
    if (::stat(u8Folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        errno = ENOTDIR;
        return false;
    }
    if ((info.st_mode & 0777) != 0700)
        ::chmod(u8Folder.c_str(), 0700);
    return true;
}

int64_t FileSize(const std::string& u8Path) {
    struct stat info {};
    return ::stat(u8Path.c_str(), &info) == 0 ? static_cast<int64_t>(info.st_size) : 0;
}

std::string FormatUtcTime(int64_t nTime) {
    const std::time_t time = static_cast<std::time_t>(nTime);
    std::tm parts{};
    ::gmtime_r(&time, &parts);
    char szText[32];
    std::strftime(szText, sizeof szText, "%Y%m%d-%H%M%S", &parts);
    return szText;
}

}  // namespace

std::string CAnswerCache::GetDefaultPath() {
    std::string u8Base;
    const char* pszCache = std::getenv("XDG_CACHE_HOME");
    if (pszCache != nullptr && pszCache[0] == '/') {
        u8Base = pszCache;
    } else {
        const char* pszHome = std::getenv("HOME");
        if (pszHome == nullptr || pszHome[0] == '\0')
            return "";
        u8Base = std::string(pszHome) + "/.cache";
    }
    return u8Base + "/Pellan/Corvane/answers.sqlite";
}

CAnswerCache::~CAnswerCache() {
    Commit();
}

int CAnswerCache::Commit() {
    if (m_nUncommitted == 0)
        return 0;
    m_nUncommitted = 0;
    if (m_db.Exec("COMMIT") != SQLITE_OK) {
        m_u8LastError = m_db.GetLastError();
        m_db.Exec("ROLLBACK");
        return -2;
    }
    return 0;
}

int CAnswerCache::CommitIfDue() {
    if (m_nUncommitted >= kCommitEvery ||
        (m_nUncommitted > 0 &&
         std::chrono::steady_clock::now() - m_transactionStart >= kCommitAfter))
        return Commit();
    return 0;
}

int CAnswerCache::Fail(const std::string& u8What) {
    m_u8LastError = u8What;
    return -1;
}

int CAnswerCache::Open(const std::string& u8Path, int64_t nNow) {
    Commit();
    m_find = CSqliteStatement();
    m_save = CSqliteStatement();
    m_db.Close();
    m_u8Path = u8Path;
    m_u8MovedAside.clear();
    const size_t nSlash = u8Path.rfind('/');
    if (nSlash != std::string::npos && nSlash > 0 && !MakePrivateFolders(u8Path.substr(0, nSlash)))
        return Fail("cannot make its folder: " + std::string(std::strerror(errno)));

    for (int nAttempt = 0;; ++nAttempt) {
        // Made here rather than by SQLite, so that it never exists with wider permissions.
        const int nFile = ::open(u8Path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (nFile < 0)
            return Fail("cannot open it: " + std::string(std::strerror(errno)));
        ::fchmod(nFile, 0600);
        ::close(nFile);

        int nCode = m_db.Open(u8Path, false);
        if (nCode == SQLITE_OK) {
            m_db.SetBusyTimeout(kBusyTimeoutMs);
            nCode = Prepare();
        }
        if (nCode == SQLITE_OK)
            return 0;
        const std::string u8Error = m_db.GetLastError();
        m_find = CSqliteStatement();
        m_save = CSqliteStatement();
        m_db.Close();
        if (!IsDamagedResult(nCode) || nAttempt > 0)
            return Fail(u8Error);
        // Moved aside rather than deleted: the user may want to look at it.
        const std::string u8Aside = u8Path + ".damaged-" + FormatUtcTime(nNow);
        if (::rename(u8Path.c_str(), u8Aside.c_str()) != 0)
            return Fail("it is damaged and cannot be moved aside: " +
                        std::string(std::strerror(errno)));
        ::unlink((u8Path + "-wal").c_str());
        ::unlink((u8Path + "-shm").c_str());
        m_u8MovedAside = u8Aside;
    }
}

int CAnswerCache::Prepare() {
    int nCode = m_db.Exec("PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;");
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
    m_save = m_db.Prepare(
        "INSERT OR REPLACE INTO answers (service, call, answer, fetched, found) "
        "VALUES (?1, ?2, ?3, ?4, ?5)");
    return m_find.IsValid() && m_save.IsValid() ? SQLITE_OK : m_db.GetLastCode();
}

int CAnswerCache::Find(const std::string& u8Service, const std::string& u8Call,
                       SSavedAnswer& answer) {
    if (!IsOpen())
        return -2;
    m_find.BindText(1, u8Service);
    m_find.BindText(2, u8Call);
    const int nCode = m_db.Check(m_find.Step());
    int nResult = -1;
    if (nCode == SQLITE_ROW) {
        answer.m_u8Text = m_find.GetText(0);
        answer.m_nFetchedAt = m_find.GetInt(1);
        answer.m_bFound = m_find.GetInt(2) != 0;
        nResult = 0;
    } else if (nCode != SQLITE_DONE) {
        m_u8LastError = m_db.GetLastError();
        nResult = -2;
    }
    m_find.Reset();
    return nResult;
}

int CAnswerCache::Save(const std::string& u8Service, const std::string& u8Call,
                       const SSavedAnswer& answer) {
    if (!IsOpen())
        return -2;
    if (m_nUncommitted == 0) {
        // Taken at once, so that a lock held by another program shows here, not at the commit.
        if (m_db.Exec("BEGIN IMMEDIATE") != SQLITE_OK) {
            m_u8LastError = m_db.GetLastError();
            return -2;
        }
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
        m_u8LastError = m_db.GetLastError();
        m_nUncommitted = 0;
        m_db.Exec("ROLLBACK");
        return -2;
    }
    return CommitIfDue();
}

int64_t CAnswerCache::DropFetchedBefore(int64_t nTime) {
    if (!IsOpen() || Commit() != 0)
        return -2;
    CSqliteStatement drop = m_db.Prepare("DELETE FROM answers WHERE fetched < ?1");
    if (!drop.IsValid())
        return Fail(m_db.GetLastError()) - 1;
    drop.BindInt(1, nTime);
    if (m_db.Check(drop.Step()) != SQLITE_DONE)
        return Fail(m_db.GetLastError()) - 1;
    return m_db.GetChanges();
}

int64_t CAnswerCache::Forget(const std::string& u8Call) {
    if (!IsOpen() || Commit() != 0)
        return -2;
    CSqliteStatement forget = m_db.Prepare("DELETE FROM answers WHERE call = ?1 COLLATE NOCASE");
    if (!forget.IsValid())
        return Fail(m_db.GetLastError()) - 1;
    forget.BindText(1, u8Call);
    if (m_db.Check(forget.Step()) != SQLITE_DONE)
        return Fail(m_db.GetLastError()) - 1;
    return m_db.GetChanges();
}

int CAnswerCache::Clear() {
    if (!IsOpen() || Commit() != 0)
        return -2;
    if (m_db.Exec("DELETE FROM answers") != SQLITE_OK)
        return Fail(m_db.GetLastError()) - 1;
    // The space goes back to the file system too.
    m_db.Exec("VACUUM");
    m_db.Exec("PRAGMA wal_checkpoint(TRUNCATE)");
    return 0;
}

int CAnswerCache::GetStats(SAnswerCacheStats& stats) {
    if (!IsOpen() || Commit() != 0)
        return -2;
    CSqliteStatement query = m_db.Prepare(
        "SELECT count(*), coalesce(sum(found), 0), coalesce(min(fetched), 0) FROM answers");
    if (!query.IsValid() || m_db.Check(query.Step()) != SQLITE_ROW)
        return Fail(m_db.GetLastError()) - 1;
    stats.m_nEntries = query.GetInt(0);
    stats.m_nFound = query.GetInt(1);
    stats.m_nNotFound = stats.m_nEntries - stats.m_nFound;
    stats.m_nOldest = query.GetInt(2);
    stats.m_nBytes = FileSize(m_u8Path) + FileSize(m_u8Path + "-wal");
    return 0;
}

}  // namespace corvane
