#include "engine/model/StoreFile.h"

#include "core/AppError.h"
#include "engine/log/AppLog.h"
#include "engine/model/StoreSchema.h"
#include "engine/model/StoreTrouble.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include <sqlite3.h>
#include <sys/stat.h>

namespace StoreFile {

namespace {

const QString category = QStringLiteral("store");
const QStringList journalSuffixes{QString(), QStringLiteral("-wal"), QStringLiteral("-shm"), QStringLiteral("-journal")};
const char *const meetingColumns = "id, started_at, duration, source_code, target_code, cloud_id, synced_at, is_finished";
constexpr int meetingColumnCount = 8;
const char *const lineColumns = "id, meeting_id, line_index, original, translation, is_mine, timestamp";
constexpr int lineColumnCount = 7;

// Every table and column the statements use, and a first read of both tables.
void checkWhole(const SqliteDatabase &db)
{
    StoreSchema::checkTables(db);
    db.scalar("SELECT max(id) FROM meeting");
    db.scalar("SELECT max(id) FROM meeting_line");
}

// Whether this build can use `db` as it stands, judged by reading only: a known version (a newer one throws
// NewerStoreError), and the tables every version since the first holds. A file at version 0 is new and empty.
void checkUsable(const SqliteDatabase &db)
{
    StoreSchema::checkVersion(db);
    if (db.scalar("PRAGMA user_version") == 0) {
        if (db.scalar("SELECT count(*) FROM sqlite_master") != 0)
            throw StoreTablesError(QStringLiteral("user_version"));
        return;
    }
    checkWhole(db);
}

// Reads the file at `path` through a connection of its own that leaves the file as it found it.
void inspect(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists() || info.size() == 0)
        return;
    SqliteDatabase db(path, SqliteDatabase::Access::readOnly);
    db.setLeavesFilesAsFoundOnClose(true);
    checkUsable(db);
}

// Whether this run can write `db` now: a commit that rewrites the schema version as it is. SQLite opens a file
// it may not write for reading only, silently, when the journal files it needs already exist; and a full disk
// shows only when the journal has to grow.
void checkWritable(SqliteDatabase &db)
{
    if (db.isReadOnly())
        throw core::PlatformError(QStringLiteral("SQLite"), SQLITE_READONLY,
                                  QStringLiteral("the store file or its folder can only be read"));
    const QByteArray version = QByteArray::number(db.scalar("PRAGMA user_version"));
    SqliteTransaction transaction(db);
    db.exec(QByteArray("PRAGMA user_version = " + version).constData());
    transaction.commit();
}

void configure(SqliteDatabase &db, bool inMemory, Durability durability)
{
    db.exec("PRAGMA foreign_keys = ON");
    if (db.scalar("PRAGMA foreign_keys") != 1)
        throw core::PlatformError(QStringLiteral("SQLite"), SQLITE_MISUSE, QStringLiteral("foreign keys unavailable"));
    if (!inMemory) {
        SqliteStatement journal = db.prepare("PRAGMA journal_mode = WAL");
        if (!journal.step() || journal.text(0) != QLatin1String("wal"))
            throw core::PlatformError(QStringLiteral("SQLite"), SQLITE_CANTOPEN, QStringLiteral("no WAL journal"));
    }
    if (durability == Durability::onCheckpoint) {
        db.exec("PRAGMA synchronous = OFF");
        db.exec("PRAGMA wal_autocheckpoint = 0");
    } else {
        db.exec("PRAGMA synchronous = FULL");
    }
    StoreSchema::migrate(db);
    checkWhole(db);
    if (!inMemory)
        checkWritable(db);
}

SqliteDatabase openConfigured(const QString &path, Durability durability)
{
    inspect(path);
    SqliteDatabase db(path);
    db.setLeavesFilesAsFoundOnClose(true);
    configure(db, false, durability);
    db.setLeavesFilesAsFoundOnClose(false);
    return db;
}

// Moves the file and its journals to `aside` together: a journal left behind would be replayed into the new
// file. Undoes the moves already made when one fails.
void moveAside(const QString &path, const QString &aside)
{
    QStringList moved;
    for (const QString &suffix : journalSuffixes) {
        if (!QFileInfo::exists(path + suffix))
            continue;
        QFile file(path + suffix);
        if (!file.rename(aside + suffix)) {
            for (const QString &done : moved)
                QFile::rename(aside + done, path + done);
            throw core::PlatformError(QStringLiteral("QFile"), file.error(), file.errorString());
        }
        moved.append(suffix);
    }
}

void removeWithJournals(const QString &path)
{
    for (const QString &suffix : journalSuffixes)
        QFile::remove(path + suffix);
}

SqliteStatement insertOrIgnore(SqliteDatabase &to, const char *table, const char *columns, int count)
{
    QByteArray placeholders;
    for (int i = 1; i <= count; ++i)
        placeholders += (i > 1 ? ",?" : "?") + QByteArray::number(i);
    return to.prepare(QByteArray("INSERT OR IGNORE INTO ") + table + " (" + columns + ") VALUES (" + placeholders +
                      ")");
}

// Writes each row `read` gives into `write`, counting them in `copied` (which holds the rows before a failure).
void copyEach(SqliteStatement &read, SqliteStatement &write, int count, qint64 &copied)
{
    while (read.step()) {
        for (int column = 0; column < count; ++column)
            write.bindValue(column + 1, read, column);
        write.run();
        ++copied;
    }
}

// Copies the rows of `table` that can be read from `from` into `to`, reading the table itself (never an index,
// which may be the damaged part); returns how many. A read that fails ends the copy with the rows read so far.
qint64 copyRows(const SqliteDatabase &from, SqliteDatabase &to, const char *table, const char *columns, int count)
{
    SqliteStatement read = from.prepare(QByteArray("SELECT ") + columns + " FROM " + table + " NOT INDEXED");
    SqliteStatement write = insertOrIgnore(to, table, columns, count);
    qint64 copied = 0;
    try {
        copyEach(read, write, count, copied);
    } catch (...) {
        if (StoreTroubles::isEnvironmental(std::current_exception()))
            throw;
    }
    read.reset();
    return copied;
}

} // namespace

std::optional<Identity> identity(const QString &path)
{
    struct stat status {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return std::nullopt;
    return Identity{quint64(status.st_dev), quint64(status.st_ino)};
}

std::optional<SqliteDatabase> openWhileStillThere(const QString &path, const Identity &identity,
                                                  SqliteDatabase::Access access)
{
    if (StoreFile::identity(path) != identity)
        return std::nullopt;
    SqliteDatabase db(path, access);
    if (StoreFile::identity(path) != identity) {
        db.setLeavesFilesAsFoundOnClose(true);
        return std::nullopt;
    }
    return db;
}

QString asidePath(const QString &path, const QDateTime &now, const QString &label)
{
    const QString stamp = QLocale::c().toString(now.toUTC(), QStringLiteral("yyyyMMdd-HHmmss'Z'"));
    const QString base = path + QLatin1Char('.') + label + QLatin1Char('-') + stamp;
    QString candidate = base;
    for (int n = 2; QFileInfo::exists(candidate); ++n)
        candidate = base + QLatin1Char('-') + QString::number(n);
    return candidate;
}

SqliteDatabase open(const QString &path, const QDateTime &now, Durability durability, QString *keptAside)
{
    try {
        return openConfigured(path, durability);
    } catch (...) {
        const auto error = std::current_exception();
        if (StoreTroubles::isEnvironmental(error) || StoreTroubles::isNewerVersion(error) || !QFileInfo::exists(path))
            throw;
        const QString aside = asidePath(path, now);
        moveAside(path, aside);
        logError(category, QStringLiteral("could not open %1 (%2); kept it as %3 and made a new store")
                               .arg(QFileInfo(path).fileName(), core::describe(error), QFileInfo(aside).fileName()));
        if (keptAside)
            *keptAside = aside;
    }
    return openConfigured(path, durability);
}

SqliteDatabase openReadOnly(const QString &path)
{
    const auto openAs = [&](SqliteDatabase::Access access) {
        SqliteDatabase db(path, access);
        db.setLeavesFilesAsFoundOnClose(true);
        // A file that would need a migration cannot get it here; a newer one is read when its tables hold every
        // column this build reads.
        if (db.scalar("PRAGMA user_version") < StoreSchema::migrations().back().version)
            throw StoreTablesError(QStringLiteral("user_version"));
        checkWhole(db);
        return db;
    };
    try {
        return openAs(SqliteDatabase::Access::readOnly);
    } catch (...) {
        // A WAL store in a read-only folder (or on a full disk) cannot get its shared-memory file: read it as it
        // stands. One that another process holds is not read behind its back.
        const auto error = std::current_exception();
        if (!StoreTroubles::isEnvironmental(error) || StoreTroubles::isBusy(error))
            throw;
    }
    return openAs(SqliteDatabase::Access::immutable);
}

SqliteDatabase replaceDamaged(SqliteDatabase &damaged, const QString &path, const QDateTime &now,
                              Durability durability, QString *keptAside)
{
    damaged.setLeavesFilesAsFoundOnClose(true);
    const QString copyPath = path + QStringLiteral(".copy");
    removeWithJournals(copyPath);
    qint64 meetings = 0;
    qint64 lines = 0;
    try {
        SqliteDatabase copy(copyPath);
        StoreSchema::migrate(copy);
        SqliteTransaction transaction(copy);
        meetings = copyRows(damaged, copy, "meeting", meetingColumns, meetingColumnCount);
        lines = copyRows(damaged, copy, "meeting_line", lineColumns, lineColumnCount);
        copy.exec("DELETE FROM meeting_line WHERE meeting_id NOT IN (SELECT id FROM meeting)");
        transaction.commit();
    } catch (...) {
        removeWithJournals(copyPath);
        throw;
    }
    damaged.close();
    const QString aside = asidePath(path, now);
    moveAside(path, aside);
    if (!QFile::rename(copyPath, path)) {
        moveAside(aside, path);
        throw core::PlatformError(QStringLiteral("QFile"), QFile::RenameError,
                                  QStringLiteral("could not move the copy of the damaged store into place"));
    }
    logError(category, QStringLiteral("%1 was found damaged while saving; kept it as %2 and made a new store with "
                                      "the %3 meetings and %4 lines that could be read")
                           .arg(QFileInfo(path).fileName(), QFileInfo(aside).fileName())
                           .arg(meetings)
                           .arg(lines));
    if (keptAside)
        *keptAside = aside;
    return open(path, now, durability, keptAside);
}

qint64 copyMeetings(const SqliteDatabase &from, SqliteDatabase &to, const std::set<qint64> &ids)
{
    SqliteStatement readMeeting = from.prepare(QByteArray("SELECT ") + meetingColumns + " FROM meeting WHERE id = ?1");
    SqliteStatement readLines =
        from.prepare(QByteArray("SELECT ") + lineColumns + " FROM meeting_line WHERE meeting_id = ?1");
    SqliteStatement writeMeeting = insertOrIgnore(to, "meeting", meetingColumns, meetingColumnCount);
    SqliteStatement writeLine = insertOrIgnore(to, "meeting_line", lineColumns, lineColumnCount);
    SqliteTransaction transaction(to);
    qint64 copied = 0;
    for (const qint64 id : ids) {
        qint64 meetings = 0;
        qint64 lines = 0;
        readMeeting.bind(1, id);
        copyEach(readMeeting, writeMeeting, meetingColumnCount, meetings);
        readMeeting.reset();
        if (meetings == 0)
            continue;
        readLines.bind(1, id);
        copyEach(readLines, writeLine, lineColumnCount, lines);
        readLines.reset();
        copied += meetings;
    }
    transaction.commit();
    return copied;
}

QString clearLostPlace(const QString &path, const QDateTime &now)
{
    // The journal files are the lost file's: a file moved in over it comes alone, and would read them as its own.
    for (const QString &suffix : journalSuffixes.mid(1))
        QFile::remove(path + suffix);
    if (!QFileInfo::exists(path))
        return {};
    const QString aside = asidePath(path, now, QStringLiteral("replaced"));
    moveAside(path, aside);
    return aside;
}

void prepareToClose(SqliteDatabase &db)
{
    try {
        db.exec("PRAGMA synchronous = NORMAL");
    } catch (...) {
        // A connection that cannot take a pragma cannot checkpoint either.
    }
}

SqliteDatabase openInMemory()
{
    SqliteDatabase db(QStringLiteral(":memory:"));
    configure(db, true, Durability::everyCommit);
    return db;
}

} // namespace StoreFile
