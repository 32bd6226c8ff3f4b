/*
 * Filters and orders meetings in memory; an unset isFinished accepts every meeting, and equal
 * start milliseconds put the higher identifier first.
 */
#include "engine/model/MeetingQuery.h"

#include "engine/model/Meeting.h"

bool MeetingQuery::matches(const Meeting &meeting) const
{
    return !isFinished || meeting.isFinished() == *isFinished;
}

bool MeetingQuery::precedes(const Meeting &a, const Meeting &b) const
{
    if (order == Order::unspecified)
        return false;
    const qint64 at = a.startedAt().toMSecsSinceEpoch();
    const qint64 bt = b.startedAt().toMSecsSinceEpoch();
    if (at != bt)
        return at > bt;
    return a.persistentID() > b.persistentID();
}
