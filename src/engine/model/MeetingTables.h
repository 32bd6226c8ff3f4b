#pragma once

#include "engine/model/Meeting.h"
#include "engine/model/MeetingLine.h"
#include "engine/model/MeetingQuery.h"
#include "engine/model/SqliteDatabase.h"

#include <functional>
#include <map>
#include <optional>

// The rows of the two record types: the prepared statements that write them and read them back. Every value
// goes through a bound parameter.
class MeetingTables {
public:
    // Called for each row read: its identifier, and the statement positioned on it (read the values with
    // meetingFields / lineFields only when needed).
    using RowVisitor = std::function<void(qint64 id, const SqliteStatement &row)>;
    // Like RowVisitor; returns whether to go on to the next row.
    using RowScanner = std::function<bool(qint64 id, const SqliteStatement &row)>;

    explicit MeetingTables(const SqliteDatabase &db);

    qint64 lastMeetingID() const;
    qint64 lastLineID() const;

    void insert(qint64 id, const Meeting::Fields &fields);
    // Writes the row when no row `id` exists (else leaves the stored one as it is).
    void insertIfMissing(qint64 id, const Meeting::Fields &fields);
    void update(qint64 id, const Meeting::Fields &fields);
    void deleteMeeting(qint64 id); // its lines go with it (foreign-key cascade)

    void insert(qint64 id, qint64 meetingID, const MeetingLine::Fields &fields);
    void update(qint64 id, qint64 meetingID, const MeetingLine::Fields &fields);
    void deleteLine(qint64 id);

    // The identifiers of the stored meetings that match `query`, in its order (the row holds no values).
    void selectMeetingIDs(const MeetingQuery &query, const RowVisitor &visit);
    void selectMeeting(qint64 id, const RowVisitor &visit);
    bool hasMeeting(qint64 id) const;
    bool hasLine(qint64 id) const;
    void selectLines(qint64 meetingID, const RowVisitor &visit);
    // A meeting's stored lines in transcript order (ascending index, then identifier), read through the index one
    // row at a time until `scan` stops.
    void scanLinesInOrder(qint64 meetingID, const RowScanner &scan);

    static Meeting::Fields meetingFields(const SqliteStatement &row);
    static MeetingLine::Fields lineFields(const SqliteStatement &row);

private:
    static void bind(SqliteStatement &statement, qint64 id, const Meeting::Fields &fields);
    static void bind(SqliteStatement &statement, qint64 id, qint64 meetingID, const MeetingLine::Fields &fields);
    static void each(SqliteStatement &statement, const RowVisitor &visit);

    const SqliteDatabase &m_db;
    SqliteStatement m_insertMeeting;
    SqliteStatement m_insertMissingMeeting;
    SqliteStatement m_updateMeeting;
    SqliteStatement m_deleteMeeting;
    SqliteStatement m_selectMeeting;
    SqliteStatement m_insertLine;
    SqliteStatement m_updateLine;
    SqliteStatement m_deleteLine;
    SqliteStatement m_selectLines;
    SqliteStatement m_selectLinesInOrder;
    std::map<std::pair<int, int>, SqliteStatement> m_meetingQueries; // by (isFinished condition, order)
};
