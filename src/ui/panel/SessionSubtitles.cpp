#include "ui/panel/SessionSubtitles.h"

SessionSubtitles::SessionSubtitles(MeetingSession &session, QObject *parent) : QObject(parent), m_session(session)
{
    const auto follow = [this] { m_overlay.setLines(lastRows(m_session.lines())); };
    connect(&m_session, &MeetingSession::linesReset, this, follow);
    connect(&m_session, &MeetingSession::lineAppended, this, follow);
    // Only the last two lines are shown: a change to an older one (a late translation) is not looked at.
    connect(&m_session, &MeetingSession::lineChanged, this, [this, follow](int row) {
        if (row >= m_session.lines().size() - 2)
            follow();
    });
    follow();
}

QList<SubtitleRow> SessionSubtitles::lastRows(const QList<MeetingSession::Line> &lines)
{
    QList<SubtitleRow> rows;
    for (qsizetype i = std::max<qsizetype>(0, lines.size() - 2); i < lines.size(); ++i) {
        const auto &line = lines.at(i);
        rows.append(SubtitleRow{line.id, line.original, line.translation, line.isMine, line.isFinal});
    }
    return rows;
}
