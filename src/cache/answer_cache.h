#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "cache/sqlite_db.h"

namespace corvane {

// One saved callbook answer.
struct SSavedAnswer {
    std::string m_u8Text;      // the answer text as received, UTF-8
    int64_t m_nFetchedAt = 0;  // when it was received, seconds since 1970 (UTC)
    bool m_bFound = false;     // true: it names a station; false: the service's "not found"
};

// What "corvane-cli cache stats" shows.
struct SAnswerCacheStats {
    int64_t m_nEntries = 0;
    int64_t m_nFound = 0;
    int64_t m_nNotFound = 0;
    int64_t m_nBytes = 0;   // the database file and its write-ahead log on disk
    int64_t m_nOldest = 0;  // fetch time of the oldest entry; 0 when there is none
};

// The saved answers: an SQLite database of answers keyed by the service address and the call
// sign exactly as sent. The database runs in WAL mode with a 5 s busy time-out, so the window and
// corvane-cli may use it at the same time. Used on one thread.
//
// The store is used only when it is the user's own (own_file.h): its folder and file belong to
// the user, neither group nor others may write them, and no part of the path SQLite opens is a
// symbolic link. The folders and the file it makes are 0700 and 0600; what exists is never
// chmod-ed. A file found to be no database or damaged, when it is opened or by any later call,
// is moved aside as "<file>.damaged-<UTC time>" (its write-ahead log beside it) and a new one is
// made; the call then goes on with the new, empty store.
//
class CAnswerCache {
public:
    static constexpr int kBusyTimeoutMs = 5000;
    static constexpr std::chrono::milliseconds kCommitAfter{100};
    static constexpr int kCommitEvery = 256;
    static constexpr int kReadBatch = 256;

    CAnswerCache() = default;
    ~CAnswerCache();
    CAnswerCache(const CAnswerCache&) = delete;
    CAnswerCache& operator=(const CAnswerCache&) = delete;

    // $XDG_CACHE_HOME/Pellan/Corvane/answers.sqlite ($HOME/.cache when XDG_CACHE_HOME is not
    // an absolute path); empty when neither is set.
    static std::string GetDefaultPath();

    // 0 when the store can be used; -1 when not (not the user's own, locked past the time-out,
    // a read-only or full folder, ...; GetLastError says why). nNow names a damaged file moved
    // aside.
    int Open(const std::string& u8Path, int64_t nNow);
    bool IsOpen() const { return m_db.IsOpen(); }
    // The path the last damaged file was moved to, by Open or a later call; empty when none was.
    // Each move gives a new path.
    const std::string& GetMovedAsidePath() const { return m_u8MovedAside; }

    // 0 with the entry; -1 when there is none; -2 when the store failed. Finds in a row share
    // one read transaction, as after BeginReading, for at most kReadBatch finds: it ends at a
    // save, a commit, EndReading, or CommitIfDue once it is kCommitAfter old, so that a run
    // never holds a snapshot while it waits.
    int Find(const std::string& u8Service, const std::string& u8Call, SSavedAnswer& answer);
    // Reads the finds that follow in one transaction, one snapshot of the store, until
    // EndReading, a save or a commit: many finds then cost no lock each. Nothing when saves are
    // gathered. Other programs may still read and write meanwhile (write-ahead log).
    void BeginReading();
    void EndReading();
    // Adds or replaces the entry (in the open transaction): 0, or -2 when the store failed.
    int Save(const std::string& u8Service, const std::string& u8Call, const SSavedAnswer& answer);
    // Commits the saves gathered so far: 0, or -2 when the store failed.
    int Commit();
    // Commit, when the saves gathered are due: 0, or -2.
    int CommitIfDue();
    // Drops the entries fetched before nTime: the number dropped, or -2.
    int64_t DropFetchedBefore(int64_t nTime);
    // Drops the entries of a call sign (A-Z case ignored) at every service: the number, or -2.
    int64_t Forget(const std::string& u8Call);
    // Drops every entry: 0 or -2.
    int Clear();
    // 0 with the figures, or -2.
    int GetStats(SAnswerCacheStats& stats);

    // Why the last call failed, in words; never holds an answer.
    const std::string& GetLastError() const { return m_u8LastError; }

private:
    // Checks and opens the file at m_u8Path and prepares it: an SQLite result; GetLastError
    // says why when it is not SQLITE_OK.
    int OpenFile();
    // Creates the table and reads it once: an SQLite result.
    int Prepare();
    void CloseFile();
    // Runs an operation that gives an SQLite result. When that result says the file is damaged,
    // the file is moved aside, a new one made and the operation run once more on it.
    template <typename TOperation>
    int WithNewFileIfDamaged(TOperation fnOperation);
    // Moves the damaged file aside and opens a new one: SQLITE_OK, or the new file's result.
    int ReplaceDamagedFile();
    int SaveOnce(const std::string& u8Service, const std::string& u8Call,
                 const SSavedAnswer& answer);
    int CommitOnce();
    // Runs one DELETE, its parameters bound by fnBind: the rows dropped, or -2.
    template <typename TBind>
    int64_t DeleteRows(const char* pszSql, TBind fnBind);
    // The statement's failing result, with its reason taken for GetLastError.
    int Failed(int nCode);
    int Fail(const std::string& u8What);

    CSqliteDb m_db;
    CSqliteStatement m_find;
    CSqliteStatement m_findKey;  // in a table with row ids: the key's row id
    CSqliteStatement m_findRow;  // the row of a row id
    CSqliteStatement m_save;
    int m_nUncommitted = 0;   // saves in the open transaction; 0: none is open
    bool m_bReading = false;  // a read transaction is open (BeginReading)
    int m_nBatchFinds = -1;   // finds in the read transaction Find began; -1: none began it
    std::chrono::steady_clock::time_point m_readStart;  // of the transaction Find began
    std::chrono::steady_clock::time_point m_transactionStart;
    std::string m_u8Path;       // as SQLite opens it: no link in any part
    std::string m_u8ShownPath;  // as the caller named it
    int64_t m_nNow = 0;
    std::string m_u8MovedAside;
    std::string m_u8LastError;
};

}  // namespace corvane
