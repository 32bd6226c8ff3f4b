/*
 * Moves meetings and their lines between Fields structures and the rows of two SQL tables. Writes
 * go through a bind() overload that fills a prepared statement, which is then run; reads step a
 * statement and hand each row to a callback, which can decode it with meetingFields() or
 * lineFields(). The prepared statements are shared by successive calls, so each read resets its
 * statement when it ends.
 */
#include "engine/model/MeetingTables.h"

namespace {

// The order here is shared by the inserts, bind() and the row readers. Parameters count from 1 and
// result columns from 0, with the id first in both: duration is bound as ?3 and read as column 2.
#define MEETING_COLUMNS "started_at, duration, source_code, target_code, cloud_id, synced_at, is_finished"
#define LINE_COLUMNS "meeting_id, line_index, original, translation, is_mine, timestamp"

std::optional<qint64> toStored(const QDateTime &date)
{
    // An invalid date is stored as NULL, which fromStored() turns back into an invalid QDateTime.
    return date.isValid() ? std::optional(date.toMSecsSinceEpoch()) : std::nullopt;
}

QDateTime fromStored(std::optional<qint64> milliseconds)
{
    return milliseconds ? QDateTime::fromMSecsSinceEpoch(*milliseconds, Qt::UTC) : QDateTime();
}

// Resets a statement when a read ends, also by an error, so that no read transaction stays open.
struct ResetAtEnd {
    SqliteStatement &statement;
    ~ResetAtEnd() { statement.reset(); }
};

} // namespace

// Inserts and updates both use ?1 for the id and the same numbers for the other columns, so one
// bind() per table serves them all.
MeetingTables::MeetingTables(const SqliteDatabase &db)
    : m_db(db),
      m_insertMeeting(db.prepare("INSERT INTO meeting (id, " MEETING_COLUMNS ") VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)")),
      m_insertMissingMeeting(db.prepare("INSERT INTO meeting (id, " MEETING_COLUMNS ") VALUES (?1, ?2, ?3, ?4, ?5, ?6, "
                                        "?7, ?8) ON CONFLICT (id) DO NOTHING")),
      m_updateMeeting(db.prepare("UPDATE meeting SET started_at = ?2, duration = ?3, source_code = ?4, "
                                 "target_code = ?5, cloud_id = ?6, synced_at = ?7, is_finished = ?8 WHERE id = ?1")),
      m_deleteMeeting(db.prepare("DELETE FROM meeting WHERE id = ?1")),
      m_selectMeeting(db.prepare("SELECT id, " MEETING_COLUMNS " FROM meeting WHERE id = ?1")),
      m_insertLine(db.prepare("INSERT INTO meeting_line (id, " LINE_COLUMNS ") VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)")),
      m_updateLine(db.prepare("UPDATE meeting_line SET meeting_id = ?2, line_index = ?3, original = ?4, "
                              "translation = ?5, is_mine = ?6, timestamp = ?7 WHERE id = ?1")),
      m_deleteLine(db.prepare("DELETE FROM meeting_line WHERE id = ?1")),
      m_selectLines(db.prepare("SELECT id, " LINE_COLUMNS " FROM meeting_line WHERE meeting_id = ?1")),
      m_selectLinesInOrder(db.prepare("SELECT id, " LINE_COLUMNS " FROM meeting_line WHERE meeting_id = ?1 "
                                      "ORDER BY line_index, id"))
{
}

qint64 MeetingTables::lastMeetingID() const
{
    // An empty table gives 0 instead of NULL; with ids 3 and 8 the result is 8.
    return m_db.scalar("SELECT coalesce(max(id), 0) FROM meeting");
}

qint64 MeetingTables::lastLineID() const
{
    return m_db.scalar("SELECT coalesce(max(id), 0) FROM meeting_line");
}

void MeetingTables::bind(SqliteStatement &statement, qint64 id, const Meeting::Fields &fields)
{
    statement.bind(1, id)
        .bind(2, toStored(fields.startedAt))
        .bind(3, fields.duration)
        .bind(4, fields.sourceCode)
        .bind(5, fields.targetCode)
        .bind(6, fields.cloudID)
        .bind(7, fields.syncedAt ? toStored(*fields.syncedAt) : std::nullopt)
        .bind(8, qint64(fields.isFinished));
}

void MeetingTables::bind(SqliteStatement &statement, qint64 id, qint64 meetingID, const MeetingLine::Fields &fields)
{
    // A meeting identifier of 0 means that the line has no meeting and is stored as NULL.
    statement.bind(1, id)
        .bind(2, meetingID != 0 ? std::optional(meetingID) : std::nullopt)
        .bind(3, fields.index)
        .bind(4, fields.original)
        .bind(5, fields.translation)
        .bind(6, qint64(fields.isMine))
        .bind(7, toStored(fields.timestamp));
}

Meeting::Fields MeetingTables::meetingFields(const SqliteStatement &row)
{
    // NULL has to become an empty optional here: a present but invalid date would make a meeting
    // that was never backed up look as if it had been.
    const auto synced = row.optionalInt64(6);
    return {fromStored(row.optionalInt64(1)),
            row.real(2),
            row.text(3),
            row.text(4),
            row.text(5),
            synced ? std::optional(fromStored(synced)) : std::nullopt,
            row.int64(7) != 0};
}

MeetingLine::Fields MeetingTables::lineFields(const SqliteStatement &row)
{
    // Column 1, the meeting's identifier, is not part of Fields and is skipped.
    return {row.int64(2), row.text(3), row.text(4), row.int64(5) != 0, fromStored(row.optionalInt64(6))};
}

void MeetingTables::insert(qint64 id, const Meeting::Fields &fields)
{
    bind(m_insertMeeting, id, fields);
    m_insertMeeting.run();
}

void MeetingTables::insertIfMissing(qint64 id, const Meeting::Fields &fields)
{
    // When the id already exists, the stored row stays as it is and its values are not updated.
    bind(m_insertMissingMeeting, id, fields);
    m_insertMissingMeeting.run();
}

void MeetingTables::update(qint64 id, const Meeting::Fields &fields)
{
    bind(m_updateMeeting, id, fields);
    m_updateMeeting.run();
}

void MeetingTables::deleteMeeting(qint64 id)
{
    m_deleteMeeting.bind(1, id).run();
}

void MeetingTables::insert(qint64 id, qint64 meetingID, const MeetingLine::Fields &fields)
{
    bind(m_insertLine, id, meetingID, fields);
    m_insertLine.run();
}

void MeetingTables::update(qint64 id, qint64 meetingID, const MeetingLine::Fields &fields)
{
    bind(m_updateLine, id, meetingID, fields);
    m_updateLine.run();
}

void MeetingTables::deleteLine(qint64 id)
{
    m_deleteLine.bind(1, id).run();
}

void MeetingTables::each(SqliteStatement &statement, const RowVisitor &visit)
{
    // Resets the statement even if `visit` throws. The visitor gets the live statement, so it must
    // read its columns during the call and must not start another read on the same statement,
    // which would move this loop's position.
    ResetAtEnd reset{statement};
    while (statement.step())
        visit(statement.int64(0), statement);
}

void MeetingTables::selectMeetingIDs(const MeetingQuery &query, const RowVisitor &visit)
{
    // The key separates the three states of the condition: all() gives (-1, 0), unfinished() gives
    // (0, 0) and finishedNewestFirst() gives (1, 1). Each combination is prepared once and then
    // reused.
    const int condition = query.isFinished ? int(*query.isFinished) : -1;
    const auto key = std::pair(condition, int(query.order));
    auto found = m_meetingQueries.find(key);
    if (found == m_meetingQueries.end()) {
        // Built only from fixed fragments; the condition's value is bound. Identifiers only: the index answers
        // without reading the rows, which are read only for meetings that are not in memory yet.
        QByteArray sql = "SELECT id FROM meeting";
        if (query.isFinished)
            sql += " WHERE is_finished = ?1";
        // The same order as MeetingQuery::precedes, including the higher id first on equal times;
        // the two must change together so that stored and unsaved meetings sort alike.
        if (query.order == MeetingQuery::Order::newestFirst)
            sql += " ORDER BY started_at DESC, id DESC";
        found = m_meetingQueries.emplace(key, m_db.prepare(sql.constData())).first;
    }
    SqliteStatement &statement = found->second;
    // The value is bound on each call, and only when the text contains ?1.
    if (query.isFinished)
        statement.bind(1, qint64(*query.isFinished));
    each(statement, visit);
}

void MeetingTables::selectMeeting(qint64 id, const RowVisitor &visit)
{
    m_selectMeeting.bind(1, id);
    each(m_selectMeeting, visit);
}

void MeetingTables::selectLines(qint64 meetingID, const RowVisitor &visit)
{
    m_selectLines.bind(1, meetingID);
    each(m_selectLines, visit);
}

void MeetingTables::scanLinesInOrder(qint64 meetingID, const RowScanner &scan)
{
    m_selectLinesInOrder.bind(1, meetingID);
    // Covers the early return below as well as the normal end and an exception. Rows come by
    // line_index and then id, the tie rule of Meeting::firstLine(), so a scan that stops after one
    // row has seen the first line.
    ResetAtEnd reset{m_selectLinesInOrder};
    while (m_selectLinesInOrder.step()) {
        if (!scan(m_selectLinesInOrder.int64(0), m_selectLinesInOrder))
            return;
    }
}

bool MeetingTables::hasMeeting(qint64 id) const
{
    // A local statement, so this const method leaves the shared ones alone; step() tells whether a
    // row was found.
    SqliteStatement statement = m_db.prepare("SELECT 1 FROM meeting WHERE id = ?1");
    return statement.bind(1, id).step();
}

bool MeetingTables::hasLine(qint64 id) const
{
    SqliteStatement statement = m_db.prepare("SELECT 1 FROM meeting_line WHERE id = ?1");
    return statement.bind(1, id).step();
}
