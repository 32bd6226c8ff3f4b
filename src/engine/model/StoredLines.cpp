#include "engine/model/StoredLines.h"

#include "core/AppError.h"
#include "engine/model/MeetingTables.h"
#include "engine/model/SqliteDatabase.h"

#include <sqlite3.h>

StoredLines::StoredLines(QString path, StoreFile::Identity identity, qint64 meetingID)
    : m_path(std::move(path)), m_identity(identity), m_meetingID(meetingID)
{
}

std::vector<MeetingLine::Fields> StoredLines::read() const
{
    auto db = StoreFile::openWhileStillThere(m_path, m_identity, SqliteDatabase::Access::readOnly);
    if (!db)
        throwNotTheStore();
    // Should the context close its connection meanwhile, this one closes without touching the journal files.
    db->setLeavesFilesAsFoundOnClose(true);
    std::vector<MeetingLine::Fields> lines;
    {
        MeetingTables tables(*db);
        tables.scanLinesInOrder(m_meetingID, [&](qint64, const SqliteStatement &row) {
            lines.push_back(MeetingTables::lineFields(row));
            return true;
        });
    }
    // A file put at the path while it was read is not the store either.
    if (StoreFile::identity(m_path) != m_identity)
        throwNotTheStore();
    return lines;
}

void StoredLines::throwNotTheStore()
{
    throw core::PlatformError(QStringLiteral("SQLite"), SQLITE_CANTOPEN,
                              QStringLiteral("the store file is no longer at its path"));
}
