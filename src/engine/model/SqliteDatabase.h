#pragma once

#include <QString>

#include <functional>
#include <memory>
#include <optional>

struct sqlite3;
struct sqlite3_stmt;

// One prepared statement. Values are always bound as parameters, never spliced into the SQL text.
class SqliteStatement {
public:
    SqliteStatement(sqlite3 *db, const char *sql);
    SqliteStatement(SqliteStatement &&) noexcept;
    SqliteStatement &operator=(SqliteStatement &&) noexcept;
    ~SqliteStatement();

    // Parameters are numbered from 1, as in SQLite.
    SqliteStatement &bind(int index, qint64 value);
    SqliteStatement &bind(int index, double value);
    SqliteStatement &bind(int index, const QString &value);
    SqliteStatement &bind(int index, std::optional<qint64> value);
    SqliteStatement &bindNull(int index);
    // The value of `row`'s `column` as it is stored, whatever its type.
    SqliteStatement &bindValue(int index, const SqliteStatement &row, int column);

    // Runs to the next row: true when a row is ready, false when done. Throws PlatformError on failure.
    bool step();
    // Runs a statement that returns no rows.
    void run();
    // Makes the statement ready to run again with new parameters.
    void reset();

    qint64 int64(int column) const;
    double real(int column) const;
    QString text(int column) const;
    std::optional<qint64> optionalInt64(int column) const;

private:
    sqlite3 *m_db = nullptr;
    sqlite3_stmt *m_statement = nullptr;
};

// One connection to an SQLite database, used on one thread. Failures throw core::PlatformError with the domain
// "SQLite", SQLite's extended result code and its message.
class SqliteDatabase {
public:
    enum class Access {
        readWrite, // creating the file when missing
        existing,  // an existing file, read and written; never made
        readOnly,  // an existing file, never written
        immutable, // an existing file that nobody writes while it is open: needs no journal files beside it, so a
                   // file in a read-only folder can be read
    };

    // Opens the database file at `path`; ":memory:" gives a private in-memory database.
    explicit SqliteDatabase(const QString &path, Access access = Access::readWrite);
    SqliteDatabase(SqliteDatabase &&) noexcept;
    SqliteDatabase &operator=(SqliteDatabase &&) noexcept;
    ~SqliteDatabase();

    void exec(const char *sql);
    SqliteStatement prepare(const char *sql) const;
    // The single value of a query that returns one row with one column.
    qint64 scalar(const char *sql) const;
    // Rows inserted, updated or deleted by statements over the connection's life (cascades not counted).
    qint64 totalChanges() const;
    bool inTransaction() const;
    bool isOpen() const { return m_db != nullptr; }
    // The connection cannot write its file: opened read-only, or opened for writing where SQLite could open the
    // file for reading only (a read-only file or disk), which it does without failing.
    bool isReadOnly() const;
    // Waits until the WAL journal the connection has open is on the disk (nothing when none is open).
    void syncJournal();
    // While on, closing the connection neither checkpoints the WAL journal into the file nor deletes it, so a
    // file that turns out to be unusable is left exactly as it was found.
    void setLeavesFilesAsFoundOnClose(bool leave);
    // Called after each commit with the number of pages the WAL journal holds (on the connection's thread).
    void setCommitHook(std::function<void(int walPages)> hook);
    void close();

    [[noreturn]] static void fail(sqlite3 *db, int code);

private:
    sqlite3 *m_db = nullptr;
    // Kept at a fixed address while the connection moves, for SQLite's hook.
    std::unique_ptr<std::function<void(int)>> m_commitHook;
};

// A write transaction (BEGIN IMMEDIATE) that is rolled back unless commit() succeeds, so a failure on the way
// leaves the database as it was.
class SqliteTransaction {
public:
    explicit SqliteTransaction(SqliteDatabase &db);
    SqliteTransaction(const SqliteTransaction &) = delete;
    SqliteTransaction &operator=(const SqliteTransaction &) = delete;
    ~SqliteTransaction();

    void commit();

private:
    SqliteDatabase &m_db;
};
