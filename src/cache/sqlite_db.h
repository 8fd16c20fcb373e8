#pragma once

#include <cstdint>
#include <string>

struct sqlite3;
struct sqlite3_stmt;

namespace corvane {

class CSqliteDb;

// One prepared statement; finalized on destruction. Parameters are numbered from 1, columns
// from 0.
class CSqliteStatement {
public:
    CSqliteStatement() = default;
    ~CSqliteStatement();
    CSqliteStatement(CSqliteStatement&& other) noexcept;
    CSqliteStatement& operator=(CSqliteStatement&& other) noexcept;
    CSqliteStatement(const CSqliteStatement&) = delete;
    CSqliteStatement& operator=(const CSqliteStatement&) = delete;

    bool IsValid() const { return m_pStatement != nullptr; }
    void BindText(int nIndex, const std::string& u8Text);
    // Bound without a copy: the text must stay unchanged until the step and Reset() are done,
    // and be bound again before the next step.
    void BindTextUncopied(int nIndex, const std::string& u8Text);
    void BindInt(int nIndex, int64_t nValue);
    // The SQLite result of one step: SQLITE_ROW, SQLITE_DONE or an error code.
    int Step();
    // Ready for the next execution with new parameters.
    void Reset();
    int64_t GetInt(int nColumn) const;
    std::string GetText(int nColumn) const;

private:
    friend class CSqliteDb;
    explicit CSqliteStatement(sqlite3_stmt* pStatement) : m_pStatement(pStatement) {}

    sqlite3_stmt* m_pStatement = nullptr;
};

// One connection to an SQLite database file; closed on destruction. The results are SQLite's
// own codes (SQLITE_OK, SQLITE_BUSY, SQLITE_NOTADB, ...); GetLastError says why in words.
class CSqliteDb {
public:
    CSqliteDb() = default;
    ~CSqliteDb();
    CSqliteDb(const CSqliteDb&) = delete;
    CSqliteDb& operator=(const CSqliteDb&) = delete;

    // Opens (and, when asked, creates) the file read-write. A path with a symbolic link in any
    // part is refused (SQLITE_CANTOPEN), and so are write-ahead log and shared-memory files
    // that are links.
    int Open(const std::string& u8Path, bool bCreate);
    void Close();
    bool IsOpen() const { return m_pDb != nullptr; }
    // Waits this long for another connection's lock before a statement gives SQLITE_BUSY.
    void SetBusyTimeout(int nMilliseconds);
    // Runs statements without results.
    int Exec(const std::string& u8Sql);
    // An invalid statement when the text cannot be prepared (GetLastError says why).
    CSqliteStatement Prepare(const std::string& u8Sql);
    // The result and text of the last failed call on this connection.
    int GetLastCode() const { return m_nLastCode; }
    const std::string& GetLastError() const { return m_u8LastError; }
    // Rows the last INSERT, UPDATE or DELETE changed.
    int64_t GetChanges() const;

    // Records a statement's failing result for GetLastCode and GetLastError; gives nCode.
    int Check(int nCode);

private:
    sqlite3* m_pDb = nullptr;
    int m_nLastCode = 0;
    std::string m_u8LastError;
};

// Whether an SQLite result says the file is not a database or is damaged.
bool IsDamagedResult(int nCode);

}  // namespace corvane
