/*
 * Keeps a line and its meeting linked from both sides. The line holds a weak pointer plus the
 * meeting's identifier, so it can find a stored meeting again after the object is gone, and
 * setMeeting() updates both along with the meeting's own list.
 */
#include "engine/model/MeetingLine.h"

#include "engine/model/Meeting.h"
#include "engine/model/ModelContext.h"

#include <stdexcept>

MeetingLine::MeetingLine(qint64 index, QString original, QString translation, bool isMine, QDateTime timestamp)
    : m_fields{index, std::move(original), std::move(translation), isMine, std::move(timestamp)}
{
}

MeetingLine::MeetingLine(Fields fields, qint64 meetingID) : m_fields(std::move(fields)), m_meetingID(meetingID) {}

MeetingLine::~MeetingLine() = default;

void MeetingLine::didChange()
{
    context()->noteUpdated(*this);
}

qint64 MeetingLine::meetingID() const
{
    // A live meeting is asked first, since it may have received its identifier after m_meetingID
    // was copied.
    if (auto meeting = m_meeting.lock())
        return meeting->persistentID();
    return m_meetingID;
}

std::shared_ptr<Meeting> MeetingLine::meeting() const
{
    if (auto meeting = m_meeting.lock())
        return meeting;
    if (m_meetingID == 0 || !context())
        return nullptr;
    return context()->meetingOfLine(*this);
}

void MeetingLine::setMeeting(const std::shared_ptr<Meeting> &meeting)
{
    auto old = m_meeting.lock();
    // The test for 0 keeps a meeting without an identifier from matching a line that has no
    // meeting.
    if (meeting && meeting->context() == context() && meeting->persistentID() != 0 &&
        meeting->persistentID() == m_meetingID) {
        // The same stored meeting (perhaps read back again after every holder let it go).
        m_meeting = meeting;
        return;
    }
    if (!meeting && !old && m_meetingID == 0)
        return;
    if (meeting && meeting == old)
        return;
    ModelContext *mine = context();
    ModelContext *theirs = meeting ? meeting->context() : nullptr;
    // Checked before anything is changed, so the throw leaves both sides linked as they were.
    if (mine && theirs && mine != theirs)
        throw std::logic_error("a line and its meeting must belong to the same model context");

    // Also keeps the line alive if the old meeting held the last reference to it.
    auto self = shared_from_this();
    if (old)
        old->detachLine(this);
    if (meeting)
        meeting->attachLine(self);
    m_meeting = meeting;
    m_meetingID = meeting ? meeting->persistentID() : 0;
    if (!mine && theirs)
        theirs->insert(self);
    else if (mine && meeting && !theirs)
        mine->insert(meeting);
    // Asks for the context again, because the insertion above may have given the line one.
    if (context())
        didChange();
}
