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
// sign exactly as sent. The folder is made 0700 and the file 0600; the database runs in WAL mode
// with a 5 s busy time-out, so the window and corvane-cli may use it at the same time. A file
// that is no database or is damaged is moved aside as "<file>.damaged-<UTC time>" and a new
// one is made. Used on one thread.
//
// Saves are gathered in one transaction (a commit per answer would cost more than the answer):
// it is committed by Commit, by CommitIfDue once it is kCommitAfter old or holds kCommitEvery
// answers, by every other operation and on destruction. While it is open, other programs wait
// to write, so a caller commits before it waits for anything.
class CAnswerCache {
public:
    static constexpr int kBusyTimeoutMs = 5000;
    static constexpr std::chrono::milliseconds kCommitAfter{100};
    static constexpr int kCommitEvery = 256;

    CAnswerCache() = default;
    ~CAnswerCache();
    CAnswerCache(const CAnswerCache&) = delete;
    CAnswerCache& operator=(const CAnswerCache&) = delete;

    // $XDG_CACHE_HOME/Pellan/Corvane/answers.sqlite ($HOME/.cache when XDG_CACHE_HOME is not
    // an absolute path); empty when neither is set.
    static std::string GetDefaultPath();

    // 0 when the store can be used; -1 when not (locked past the time-out, a read-only or full
    // folder, ...; GetLastError says why). nNow names a damaged file moved aside.
    int Open(const std::string& u8Path, int64_t nNow);
    bool IsOpen() const { return m_db.IsOpen(); }
    // The path a damaged file was moved to by Open; empty when none was.
    const std::string& GetMovedAsidePath() const { return m_u8MovedAside; }

    // 0 with the entry; -1 when there is none; -2 when the store failed.
    int Find(const std::string& u8Service, const std::string& u8Call, SSavedAnswer& answer);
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
    // Creates the table and reads it once: an SQLite result.
    int Prepare();
    int Fail(const std::string& u8What);

    CSqliteDb m_db;
    CSqliteStatement m_find;
    CSqliteStatement m_save;
    int m_nUncommitted = 0;  // saves in the open transaction; 0: none is open
    std::chrono::steady_clock::time_point m_transactionStart;
    std::string m_u8Path;
    std::string m_u8MovedAside;
    std::string m_u8LastError;
};

}  // namespace corvane
