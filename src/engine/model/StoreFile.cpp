#include "engine/model/StoreFile.h"

#include "core/AppError.h"
#include "engine/log/AppLog.h"
#include "engine/model/StoreSchema.h"
#include "engine/model/StoreTrouble.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include <sqlite3.h>

namespace StoreFile {

namespace {

const QStringList journalSuffixes{QString(), QStringLiteral("-wal"), QStringLiteral("-shm"), QStringLiteral("-journal")};

void checkWhole(const SqliteDatabase &db);

void configure(SqliteDatabase &db, bool inMemory)
{
    // Nothing is written before the file has proven readable and of a known version.
    StoreSchema::checkVersion(db);
    if (db.scalar("PRAGMA user_version") == StoreSchema::migrations().back().version)
        checkWhole(db);
    db.exec("PRAGMA foreign_keys = ON");
    if (db.scalar("PRAGMA foreign_keys") != 1)
        throw core::PlatformError(QStringLiteral("SQLite"), SQLITE_MISUSE, QStringLiteral("foreign keys unavailable"));
    if (!inMemory) {
        SqliteStatement journal = db.prepare("PRAGMA journal_mode = WAL");
        if (!journal.step() || journal.text(0) != QLatin1String("wal"))
            throw core::PlatformError(QStringLiteral("SQLite"), SQLITE_CANTOPEN, QStringLiteral("no WAL journal"));
    }
    db.exec("PRAGMA synchronous = FULL");
    StoreSchema::migrate(db);
    checkWhole(db);
}

// Every table and column the statements use, and a first read of both tables.
void checkWhole(const SqliteDatabase &db)
{
    StoreSchema::checkTables(db);
    db.scalar("SELECT max(id) FROM meeting");
    db.scalar("SELECT max(id) FROM meeting_line");
}

SqliteDatabase openConfigured(const QString &path)
{
    SqliteDatabase db(path);
    db.setLeavesFilesAsFoundOnClose(true);
    configure(db, false);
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

} // namespace

QString asidePath(const QString &path, const QDateTime &now)
{
    const QString stamp = QLocale::c().toString(now.toUTC(), QStringLiteral("yyyyMMdd-HHmmss'Z'"));
    const QString base = path + QStringLiteral(".unusable-") + stamp;
    QString candidate = base;
    for (int n = 2; QFileInfo::exists(candidate); ++n)
        candidate = base + QLatin1Char('-') + QString::number(n);
    return candidate;
}

SqliteDatabase open(const QString &path, const QDateTime &now)
{
    try {
        return openConfigured(path);
    } catch (...) {
        const auto error = std::current_exception();
        if (StoreTroubles::isEnvironmental(error) || !QFileInfo::exists(path))
            throw;
        const QString aside = asidePath(path, now);
        moveAside(path, aside);
        logError(QStringLiteral("store"), QStringLiteral("could not open %1 (%2); kept it as %3 and made a new store")
                                              .arg(QFileInfo(path).fileName(), core::describe(error),
                                                   QFileInfo(aside).fileName()));
    }
    return openConfigured(path);
}

SqliteDatabase openReadOnly(const QString &path)
{
    const auto openAs = [&](SqliteDatabase::Access access) {
        SqliteDatabase db(path, access);
        db.setLeavesFilesAsFoundOnClose(true);
        StoreSchema::checkVersion(db);
        // A file that would need a migration cannot get it here.
        const auto &steps = StoreSchema::migrations();
        if (db.scalar("PRAGMA user_version") != steps.back().version)
            throw StoreTablesError(QStringLiteral("user_version"));
        db.exec("PRAGMA foreign_keys = ON");
        checkWhole(db);
        return db;
    };
    try {
        return openAs(SqliteDatabase::Access::readOnly);
    } catch (...) {
        // A WAL store in a read-only folder cannot get its shared-memory file: read it as it stands.
        if (!StoreTroubles::isEnvironmental(std::current_exception()))
            throw;
    }
    return openAs(SqliteDatabase::Access::immutable);
}

SqliteDatabase openInMemory()
{
    SqliteDatabase db(QStringLiteral(":memory:"));
    configure(db, true);
    return db;
}

} // namespace StoreFile
