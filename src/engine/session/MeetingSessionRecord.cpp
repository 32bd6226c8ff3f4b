// The stored meeting: each final line is saved the moment it is stored, so a meeting cut short by a quit or a
// crash keeps its final lines; Stop closes the record, and the next launch closes one that was left open.
#include "engine/session/MeetingSession.h"

#include "engine/log/AppLog.h"
#include "engine/model/Meeting.h"
#include "engine/model/MeetingLine.h"
#include "engine/model/MeetingQuery.h"
#include "engine/model/ModelContext.h"

#include <algorithm>

namespace {

double secondsBetween(const QDateTime &from, const QDateTime &to)
{
    return from.msecsTo(to) / 1000.0;
}

// A failed save keeps the changes pending in the context; a later save writes them.
void saveIgnoringFailure(ModelContext &context)
{
    try {
        context.save();
    } catch (...) {
    }
}

} // namespace

void MeetingSession::saveContext()
{
    if (m_context)
        saveIgnoringFailure(*m_context);
}

void MeetingSession::persistLine(const QUuid &id)
{
    const auto at = m_indexByID.constFind(id);
    if (!m_context || !m_record || at == m_indexByID.constEnd())
        return;
    const Line &line = m_lines.at(*at);
    if (const auto stored = m_storedLines.value(id)) {
        stored->setOriginal(line.original);
        stored->setTranslation(line.translation);
    } else {
        // The index is the line's place in the whole meeting, across both channels of a two-way meeting.
        auto record = std::make_shared<MeetingLine>(*at, line.original, line.translation, line.isMine, line.timestamp);
        record->setMeeting(m_record);
        m_context->insert(record);
        m_storedLines.insert(id, std::move(record));
    }
    saveContext();
}

void MeetingSession::closeRecord()
{
    if (m_context && m_record) {
        // Lines that never became final, and final ones not stored yet, are stored with their text as it is.
        const QList<Line> lines = m_lines;
        for (const Line &line : lines) {
            if (!m_storedLines.contains(line.id) && !line.original.isEmpty())
                persistLine(line.id);
        }
        // A line the store refused has left the context; one that waits for room on the disk is still stored.
        const bool hasLines = std::any_of(m_storedLines.cbegin(), m_storedLines.cend(),
                                          [](const auto &line) { return !line->isDeleted(); });
        if (hasLines) {
            m_record->setDuration(secondsBetween(m_record->startedAt(), m_clock.now()));
            m_record->setFinished(true);
        } else {
            // A meeting without a stored line is not kept.
            m_context->remove(m_record);
        }
        saveContext();
        qsizetype saved = 0;
        qsizetype waiting = 0;
        for (const auto &line : std::as_const(m_storedLines)) {
            if (m_context->isSaved(*line))
                ++saved;
            else if (!line->isDeleted())
                ++waiting;
        }
        logInfo(QStringLiteral("history"), waiting == 0
                                               ? QStringLiteral("meeting closed: savedLines=%1").arg(saved)
                                               : QStringLiteral("meeting closed: savedLines=%1, waitingLines=%2")
                                                     .arg(saved)
                                                     .arg(waiting));
    }
    m_record.reset();
    m_storedLines.clear();
    m_context.clear();
}

void MeetingSession::closeUnfinishedMeetings(ModelContext &context)
{
    std::vector<std::shared_ptr<Meeting>> meetings;
    try {
        meetings = context.fetch(MeetingQuery::unfinished());
    } catch (...) {
        return;
    }
    for (const auto &meeting : meetings) {
        const auto lines = meeting->lines();
        if (!meeting->hasReadLines()) {
            // Lines that cannot be read are not "no lines": the meeting stays as it is for a later launch.
            logError(QStringLiteral("history"), QStringLiteral("an unfinished meeting was left open: its lines could not be read"));
            continue;
        }
        if (lines.empty()) {
            context.remove(meeting);
            continue;
        }
        // The meeting ended at its last line, as far as anyone can tell.
        QDateTime end;
        for (const auto &line : lines) {
            if (line->timestamp().isValid() && (!end.isValid() || line->timestamp() > end))
                end = line->timestamp();
        }
        if (!end.isValid())
            end = meeting->startedAt();
        meeting->setDuration(std::max(1.0, secondsBetween(meeting->startedAt(), end)));
        meeting->setFinished(true);
    }
    saveIgnoringFailure(context);
}
