#pragma once

#include "engine/model/PersistentModel.h"

#include <QDateTime>
#include <QString>

#include <memory>

class Meeting;

// One final line of a meeting's transcript.
class MeetingLine final : public PersistentModel, public std::enable_shared_from_this<MeetingLine> {
public:
    // The stored values, in the store's column order (the owning meeting is kept apart).
    struct Fields {
        qint64 index = 0; // place in the meeting's transcript; the transcript order is ascending index
        QString original;
        QString translation; // empty when there is none
        bool isMine = false; // spoken by the user on the reverse channel of a two-way meeting
        QDateTime timestamp;
    };

    MeetingLine(qint64 index, QString original, QString translation, bool isMine, QDateTime timestamp);
    ~MeetingLine();

    qint64 index() const { return m_fields.index; }
    const QString &original() const { return m_fields.original; }
    const QString &translation() const { return m_fields.translation; }
    bool isMine() const { return m_fields.isMine; }
    const QDateTime &timestamp() const { return m_fields.timestamp; }
    const Fields &fields() const { return m_fields; }

    void setOriginal(QString value) { change(m_fields.original, std::move(value)); }
    void setTranslation(QString value) { change(m_fields.translation, std::move(value)); }

    // The meeting the line belongs to, if any (read back from the store when nobody else holds it).
    std::shared_ptr<Meeting> meeting() const;
    // Moves the line to `meeting` (or out of any meeting with null): the line leaves its old meeting's lines and
    // joins the new one's. When one of the two is in a model context and the other in none, the other is
    // inserted into it, so a line set on a stored meeting is stored with it. The line must be owned by a
    // std::shared_ptr.
    void setMeeting(const std::shared_ptr<Meeting> &meeting);
    // The persistent identifier of the line's meeting; 0 when it has none (or the meeting has none yet).
    qint64 meetingID() const;

private:
    friend class ModelContext;

    MeetingLine(Fields fields, qint64 meetingID); // a stored line, read back by its context
    void didChange() override;

    Fields m_fields;
    mutable std::weak_ptr<Meeting> m_meeting; // kept weakly: a meeting holds its lines, not the other way
    qint64 m_meetingID = 0;
};
