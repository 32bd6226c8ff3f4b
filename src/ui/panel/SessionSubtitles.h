#pragma once

#include "engine/session/MeetingSession.h"
#include "ui/panel/SubtitleOverlayModel.h"

#include <QList>
#include <QObject>

// The floating panel's content for the meeting session: an overlay that follows the session's last two lines,
// row by row as the session announces them.
class SessionSubtitles : public QObject {
    Q_OBJECT
public:
    explicit SessionSubtitles(MeetingSession &session, QObject *parent = nullptr);

    SubtitleOverlayModel &overlay() { return m_overlay; }

    // The rows the overlay needs of the session's lines: the last two, in order.
    static QList<SubtitleRow> lastRows(const QList<MeetingSession::Line> &lines);

private:
    MeetingSession &m_session;
    SubtitleOverlayModel m_overlay;
};
