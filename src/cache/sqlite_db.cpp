/*
 * Wraps SQLite's connection and statement handles so that their owners release them. An opened
 * CSqliteDb prepares CSqliteStatement objects, which are bound, stepped, read and reset for the
 * next run. Exec and Prepare record failures through Check; Step returns its code unrecorded, so
 * the caller passes it to Check.
 */
#include "cache/sqlite_db.h"

#include <sqlite3.h>

#include <utility>

namespace corvane {

CSqliteStatement::~CSqliteStatement() {
    sqlite3_finalize(m_pStatement);
}

// The source is left null, which sqlite3_finalize accepts as a no-op.
CSqliteStatement::CSqliteStatement(CSqliteStatement&& other) noexcept
    : m_pStatement(std::exchange(other.m_pStatement, nullptr)) {}

CSqliteStatement& CSqliteStatement::operator=(CSqliteStatement&& other) noexcept {
    // Without this test a self-move would finalize the very statement it keeps.
    if (this != &other) {
        sqlite3_finalize(m_pStatement);
        m_pStatement = std::exchange(other.m_pStatement, nullptr);
    }
    return *this;
}

void CSqliteStatement::BindText(int nIndex, const std::string& u8Text) {
    // SQLITE_TRANSIENT makes SQLite copy the text before returning, so the caller's string may go
    // at once.
    sqlite3_bind_text(m_pStatement, nIndex, u8Text.data(), static_cast<int>(u8Text.size()),
                      SQLITE_TRANSIENT);
}

void CSqliteStatement::BindTextUncopied(int nIndex, const std::string& u8Text) {
    sqlite3_bind_text(m_pStatement, nIndex, u8Text.data(), static_cast<int>(u8Text.size()),
                      SQLITE_STATIC);
}

void CSqliteStatement::BindInt(int nIndex, int64_t nValue) {
    sqlite3_bind_int64(m_pStatement, nIndex, nValue);
}

int CSqliteStatement::Step() {
    return sqlite3_step(m_pStatement);
}

void CSqliteStatement::Reset() {
    // A reset alone keeps the bindings; clearing them sets the parameters to NULL and drops
    // pointers left by BindTextUncopied.
    sqlite3_reset(m_pStatement);
    sqlite3_clear_bindings(m_pStatement);
}

int64_t CSqliteStatement::GetInt(int nColumn) const {
    return sqlite3_column_int64(m_pStatement, nColumn);
}

std::string CSqliteStatement::GetText(int nColumn) const {
    // Text is fetched before its size, as the fetch may convert the value to UTF-8. NULL reads as
    // an empty string.
    const auto* pText = sqlite3_column_text(m_pStatement, nColumn);
    const int nBytes = sqlite3_column_bytes(m_pStatement, nColumn);
    return pText ? std::string(reinterpret_cast<const char*>(pText), static_cast<size_t>(nBytes))
                 : std::string();
}

CSqliteDb::~CSqliteDb() {
    Close();
}

int CSqliteDb::Open(const std::string& u8Path, bool bCreate) {
    Close();
    const int nFlags = SQLITE_OPEN_READWRITE | (bCreate ? SQLITE_OPEN_CREATE : 0) |
                       SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_NOFOLLOW;
    const int nCode = sqlite3_open_v2(u8Path.c_str(), &m_pDb, nFlags, nullptr);
    if (nCode != SQLITE_OK) {
        m_nLastCode = nCode;
        // The message lives in the connection, so it is copied before Close.
        m_u8LastError = m_pDb ? sqlite3_errmsg(m_pDb) : sqlite3_errstr(nCode);
        Close();
        return nCode;
    }
    // With extended codes off, SQLITE_CORRUPT_VTAB (267) arrives as SQLITE_CORRUPT (11), the value
    // IsDamagedResult compares with.
    sqlite3_extended_result_codes(m_pDb, 0);
    return SQLITE_OK;
}

void CSqliteDb::Close() {
    if (m_pDb != nullptr) {
        // With statements still unfinalized, close_v2 defers the real close until the last one is
        // finalized.
        sqlite3_close_v2(m_pDb);
        m_pDb = nullptr;
    }
}

void CSqliteDb::SetBusyTimeout(int nMilliseconds) {
    sqlite3_busy_timeout(m_pDb, nMilliseconds);
}

int CSqliteDb::Check(int nCode) {
    // A success leaves the previously recorded failure in place.
    if (nCode != SQLITE_OK && nCode != SQLITE_ROW && nCode != SQLITE_DONE) {
        m_nLastCode = nCode;
        m_u8LastError = m_pDb ? sqlite3_errmsg(m_pDb) : sqlite3_errstr(nCode);
    }
    return nCode;
}

int CSqliteDb::Exec(const std::string& u8Sql) {
    return Check(sqlite3_exec(m_pDb, u8Sql.c_str(), nullptr, nullptr, nullptr));
}

CSqliteStatement CSqliteDb::Prepare(const std::string& u8Sql) {
    sqlite3_stmt* pStatement = nullptr;
    if (Check(sqlite3_prepare_v2(m_pDb, u8Sql.c_str(), static_cast<int>(u8Sql.size()), &pStatement,
                                 nullptr)) != SQLITE_OK) {
        sqlite3_finalize(pStatement);
        return CSqliteStatement();
    }
    return CSqliteStatement(pStatement);
}

int64_t CSqliteDb::GetChanges() const {
    return sqlite3_changes64(m_pDb);
}

bool IsDamagedResult(int nCode) {
    return nCode == SQLITE_NOTADB || nCode == SQLITE_CORRUPT;
}

}  // namespace corvane
