/*
 * Keeps the store's tables in step with the build through an ordered list of SQL steps, with the
 * version reached held in the database's own user_version. Migrating first refuses a database
 * newer than the last step, then runs the steps above the stored version in order. The version
 * check and the column check only read, so they can judge a file before anything is written to it.
 */
#include "engine/model/StoreSchema.h"

#include "engine/model/SqliteDatabase.h"

#include <QStringList>

#include <utility>

namespace StoreSchema {

// Versions must ascend, as the last one is taken as the newest supported. An edit to an existing
// step never reaches databases already at its version; a schema change needs a new step at the
// end.
const std::vector<StoreMigration> &migrations()
{
    // Dates are milliseconds since 1970 (UTC); booleans 0 or 1.
    static const std::vector<StoreMigration> steps{
        {1, R"sql(
            CREATE TABLE meeting (
                id INTEGER PRIMARY KEY,
                started_at INTEGER,
                duration REAL NOT NULL,
                source_code TEXT NOT NULL,
                target_code TEXT NOT NULL,
                cloud_id TEXT NOT NULL DEFAULT '',
                synced_at INTEGER,
                is_finished INTEGER NOT NULL DEFAULT 1
            );
            CREATE INDEX meeting_by_finished_and_start ON meeting (is_finished, started_at);
            CREATE TABLE meeting_line (
                id INTEGER PRIMARY KEY,
                meeting_id INTEGER REFERENCES meeting (id) ON DELETE CASCADE,
                line_index INTEGER NOT NULL,
                original TEXT NOT NULL,
                translation TEXT NOT NULL,
                is_mine INTEGER NOT NULL,
                timestamp INTEGER
            );
            CREATE INDEX meeting_line_by_meeting ON meeting_line (meeting_id);
        )sql"},
        // A meeting's lines in transcript order, so its first line is one step of the index (the history's
        // preview). It also serves everything the index on the meeting alone did.
        {2, R"sql(
            CREATE INDEX meeting_line_by_meeting_and_index ON meeting_line (meeting_id, line_index);
            DROP INDEX meeting_line_by_meeting;
        )sql"},
    };
    return steps;
}

void checkTables(const SqliteDatabase &db)
{
    // Every column that MeetingTables reads or writes.
    static const std::vector<std::pair<const char *, std::vector<QString>>> used{
        {"meeting",
         {"id", "started_at", "duration", "source_code", "target_code", "cloud_id", "synced_at", "is_finished"}},
        {"meeting_line", {"id", "meeting_id", "line_index", "original", "translation", "is_mine", "timestamp"}},
    };
    for (const auto &[table, columns] : used) {
        // A missing table gives no rows here rather than an error, so it is reported by its first
        // column, such as meeting.id.
        SqliteStatement info = db.prepare("SELECT name FROM pragma_table_info(?1)");
        info.bind(1, QString::fromLatin1(table));
        QStringList found;
        while (info.step())
            found << info.text(0);
        // Extra columns pass, which lets a file from a newer build be read.
        for (const QString &column : columns) {
            if (!found.contains(column))
                throw StoreTablesError(QString::fromLatin1(table) + QLatin1Char('.') + column);
        }
    }
}

void checkVersion(const SqliteDatabase &db, const std::vector<StoreMigration> &steps)
{
    // With no steps, only version 0 passes.
    const int supported = steps.empty() ? 0 : steps.back().version;
    const int found = static_cast<int>(db.scalar("PRAGMA user_version"));
    if (found > supported)
        throw NewerStoreError(found, supported);
}

void migrate(SqliteDatabase &db, const std::vector<StoreMigration> &steps)
{
    checkVersion(db, steps);
    const int found = static_cast<int>(db.scalar("PRAGMA user_version"));
    for (const StoreMigration &step : steps) {
        // A new database, at 0, runs both steps; one at 1 runs only the second.
        if (step.version <= found)
            continue;
        // The step and its version number commit together: if step 2 fails, the database stays at
        // version 1 with its old index, and the next call starts there again.
        SqliteTransaction transaction(db);
        db.exec(step.sql);
        // The version is a number of our own, never outside input.
        db.exec(QStringLiteral("PRAGMA user_version = %1").arg(step.version).toUtf8().constData());
        transaction.commit();
    }
}

} // namespace StoreSchema
