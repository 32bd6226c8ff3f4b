/*
 * Wraps SQLite's C interface in owning C++ objects: a connection, its prepared statements and a
 * scoped transaction. A statement is prepared on the connection, bound (parameters count from 1),
 * stepped, read by column (counted from 0) and reset for its next use. It keeps only a borrowed
 * pointer to the connection. Result codes that are checked end in one place, which throws
 * core::PlatformError. A transaction that goes out of scope without a commit is rolled back.
 */
#include "engine/model/SqliteDatabase.h"

#include "core/AppError.h"

#include <QFile>
#include <QUrl>

#include <sqlite3.h>

#include <utility>

// The details come from the connection's last error, so no other call on that connection may come
// between the failure and this one. Without a connection, `code` alone supplies the text.
void SqliteDatabase::fail(sqlite3 *db, int code)
{
    const QString message = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(code));
    throw core::PlatformError(QStringLiteral("SQLite"), db ? sqlite3_extended_errcode(db) : code, message);
}

SqliteStatement::SqliteStatement(sqlite3 *db, const char *sql) : m_db(db)
{
    const int code = sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &m_statement, nullptr);
    if (code != SQLITE_OK)
        SqliteDatabase::fail(db, code);
}

SqliteStatement::SqliteStatement(SqliteStatement &&other) noexcept
    : m_db(std::exchange(other.m_db, nullptr)), m_statement(std::exchange(other.m_statement, nullptr))
{
}

SqliteStatement &SqliteStatement::operator=(SqliteStatement &&other) noexcept
{
    // The statement held until now moves into `other` and is finalized along with it.
    std::swap(m_db, other.m_db);
    std::swap(m_statement, other.m_statement);
    return *this;
}

SqliteStatement::~SqliteStatement()
{
    sqlite3_finalize(m_statement);
}

namespace {
void check(sqlite3 *db, int code)
{
    if (code != SQLITE_OK)
        SqliteDatabase::fail(db, code);
}
} // namespace

SqliteStatement &SqliteStatement::bind(int index, qint64 value)
{
    check(m_db, sqlite3_bind_int64(m_statement, index, value));
    return *this;
}

SqliteStatement &SqliteStatement::bind(int index, double value)
{
    check(m_db, sqlite3_bind_double(m_statement, index, value));
    return *this;
}

SqliteStatement &SqliteStatement::bind(int index, const QString &value)
{
    const QByteArray utf8 = value.toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the bytes, because `utf8` is gone once this returns. A
    // null QString is bound as empty text, not as NULL.
    check(m_db, sqlite3_bind_text64(m_statement, index, utf8.constData(), static_cast<sqlite3_uint64>(utf8.size()),
                                    SQLITE_TRANSIENT, SQLITE_UTF8));
    return *this;
}

SqliteStatement &SqliteStatement::bind(int index, std::optional<qint64> value)
{
    return value ? bind(index, *value) : bindNull(index);
}

// Copies a value from the current row of `row` with its storage type kept, so NULLs and blobs pass
// through unconverted.
SqliteStatement &SqliteStatement::bindValue(int index, const SqliteStatement &row, int column)
{
    check(m_db, sqlite3_bind_value(m_statement, index, sqlite3_column_value(row.m_statement, column)));
    return *this;
}

SqliteStatement &SqliteStatement::bindNull(int index)
{
    check(m_db, sqlite3_bind_null(m_statement, index));
    return *this;
}

bool SqliteStatement::step()
{
    const int code = sqlite3_step(m_statement);
    if (code == SQLITE_ROW)
        return true;
    if (code == SQLITE_DONE)
        return false;
    // The reset makes the statement usable again after the throw and leaves the error on the
    // connection, where fail() reads it.
    sqlite3_reset(m_statement);
    SqliteDatabase::fail(m_db, code);
}

void SqliteStatement::run()
{
    step();
    reset();
}

void SqliteStatement::reset()
{
    sqlite3_reset(m_statement);
    // A reset alone keeps the old values, and a parameter not bound next time would silently reuse
    // them.
    sqlite3_clear_bindings(m_statement);
}

qint64 SqliteStatement::int64(int column) const
{
    return sqlite3_column_int64(m_statement, column);
}

double SqliteStatement::real(int column) const
{
    return sqlite3_column_double(m_statement, column);
}

QString SqliteStatement::text(int column) const
{
    // The text is fetched before its size: this call may convert the value to UTF-8, and the byte
    // count must be that of the result.
    const auto *bytes = reinterpret_cast<const char *>(sqlite3_column_text(m_statement, column));
    return QString::fromUtf8(bytes, sqlite3_column_bytes(m_statement, column));
}

std::optional<qint64> SqliteStatement::optionalInt64(int column) const
{
    // Asked first because an integer read turns NULL into 0.
    if (sqlite3_column_type(m_statement, column) == SQLITE_NULL)
        return std::nullopt;
    return int64(column);
}

SqliteDatabase::SqliteDatabase(const QString &path, Access access)
{
    // SQLite takes no mutex for this connection, so two threads must not use it at the same time.
    int flags = SQLITE_OPEN_NOMUTEX;
    QByteArray name = QFile::encodeName(path);
    switch (access) {
    case Access::readWrite:
        flags |= SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
        break;
    case Access::existing:
        flags |= SQLITE_OPEN_READWRITE;
        break;
    case Access::readOnly:
        flags |= SQLITE_OPEN_READONLY;
        break;
    case Access::immutable:
        flags |= SQLITE_OPEN_READONLY | SQLITE_OPEN_URI;
        // The URL encoding keeps a "?" or "#" in the path from being read as part of the URI.
        // SQLite then skips locking and change detection, so the file must not change while open.
        name = QUrl::fromLocalFile(path).toEncoded() + "?immutable=1";
        break;
    }
    const int code = sqlite3_open_v2(name.constData(), &m_db, flags, nullptr);
    if (code != SQLITE_OK) {
        // SQLite hands back a handle even when opening fails; it carries the message and must be closed.
        const QString message = QString::fromUtf8(m_db ? sqlite3_errmsg(m_db) : sqlite3_errstr(code));
        const int extended = m_db ? sqlite3_extended_errcode(m_db) : code;
        // Closed by hand, since the destructor does not run for a constructor that throws.
        sqlite3_close(std::exchange(m_db, nullptr));
        throw core::PlatformError(QStringLiteral("SQLite"), extended, message);
    }
    sqlite3_extended_result_codes(m_db, 1);
}

SqliteDatabase::SqliteDatabase(SqliteDatabase &&other) noexcept
    : m_db(std::exchange(other.m_db, nullptr)), m_commitHook(std::move(other.m_commitHook))
{
}

SqliteDatabase &SqliteDatabase::operator=(SqliteDatabase &&other) noexcept
{
    std::swap(m_db, other.m_db);
    std::swap(m_commitHook, other.m_commitHook);
    return *this;
}

SqliteDatabase::~SqliteDatabase()
{
    close();
}

void SqliteDatabase::close()
{
    // Statements are owned by their users, who finalize them first; close_v2 waits for stragglers anyway.
    sqlite3_close_v2(std::exchange(m_db, nullptr));
}

void SqliteDatabase::exec(const char *sql)
{
    char *message = nullptr;
    const int code = sqlite3_exec(m_db, sql, nullptr, nullptr, &message);
    sqlite3_free(message);
    if (code != SQLITE_OK)
        fail(m_db, code);
}

SqliteStatement SqliteDatabase::prepare(const char *sql) const
{
    return SqliteStatement(m_db, sql);
}

// Gives 0 both for no row and for NULL: max() over an empty table yields one NULL row, read as 0.
qint64 SqliteDatabase::scalar(const char *sql) const
{
    SqliteStatement statement = prepare(sql);
    if (!statement.step())
        return 0;
    return statement.int64(0);
}

qint64 SqliteDatabase::totalChanges() const
{
    return sqlite3_total_changes64(m_db);
}

void SqliteDatabase::setLeavesFilesAsFoundOnClose(bool leave)
{
    int flag = leave ? 1 : 0;
    // This stops the close from checkpointing the WAL; the next call keeps the WAL file from being
    // deleted.
    check(m_db, sqlite3_db_config(m_db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, flag, nullptr));
    check(m_db, sqlite3_file_control(m_db, "main", SQLITE_FCNTL_PERSIST_WAL, &flag));
}

void SqliteDatabase::setCommitHook(std::function<void(int walPages)> hook)
{
    // The function lives on the heap so that the address given to SQLite stays valid when the
    // SqliteDatabase is moved.
    m_commitHook = hook ? std::make_unique<std::function<void(int)>>(std::move(hook)) : nullptr;
    const auto call = [](void *hook, sqlite3 *, const char *, int pages) {
        (*static_cast<std::function<void(int)> *>(hook))(pages);
        return SQLITE_OK;
    };
    // SQLite's automatic checkpoint uses this same hook slot, so this call turns it off, even with
    // a null hook.
    sqlite3_wal_hook(m_db, m_commitHook ? +call : nullptr, m_commitHook.get());
}

// Can be true after a read-write open too: SQLite falls back to reading when the system denies
// writing.
bool SqliteDatabase::isReadOnly() const
{
    return sqlite3_db_readonly(m_db, "main") != 0;
}

void SqliteDatabase::syncJournal()
{
    sqlite3_file *journal = nullptr;
    check(m_db, sqlite3_file_control(m_db, "main", SQLITE_FCNTL_JOURNAL_POINTER, &journal));
    // `pMethods` is null while no journal or WAL file is open; then there is nothing to sync.
    if (journal && journal->pMethods)
        check(m_db, journal->pMethods->xSync(journal, SQLITE_SYNC_NORMAL));
}

bool SqliteDatabase::inTransaction() const
{
    return m_db && !sqlite3_get_autocommit(m_db);
}

SqliteTransaction::SqliteTransaction(SqliteDatabase &db) : m_db(db)
{
    // IMMEDIATE takes the write lock now, so a busy store fails here and not halfway through the
    // changes.
    m_db.exec("BEGIN IMMEDIATE");
}

SqliteTransaction::~SqliteTransaction()
{
    // After a commit, or an error on which SQLite rolled back by itself, a ROLLBACK would only
    // fail.
    if (!m_db.inTransaction())
        return;
    try {
        m_db.exec("ROLLBACK");
    } catch (...) {
        // Nothing more can be done; SQLite ends the transaction itself when the connection closes.
    }
}

// When this throws with the transaction still open, the destructor rolls it back.
void SqliteTransaction::commit()
{
    m_db.exec("COMMIT");
}
