// What happens while a meeting runs: recognition results become lines, lines are translated, and the capture
// callbacks feed the recognizers and the level.
#include "engine/session/MeetingSession.h"

#include "core/AppError.h"
#include "core/MainThread.h"
#include "engine/audio/AudioLevel.h"
#include "engine/log/AppLog.h"

#include <algorithm>

QCoro::Task<void> MeetingSession::consume(LiveTranscriber::Stream stream, QPointer<MeetingSession> session,
                                          ChannelPtr channel, core::CancelToken token)
{
    std::exception_ptr failure;
    try {
        while (const auto update = co_await stream.next(token)) {
            if (session)
                session->handleUpdate(update->text, update->isFinal, channel);
        }
    } catch (...) {
        // Cancelled by the drain watchdog: the results not taken yet are dropped.
        if (!token.isCancelled())
            failure = std::current_exception();
    }
    if (failure && session) {
        channel->consumerRunsStop = true;
        co_await session->recognitionFailed(failure);
    }
}

void MeetingSession::handleUpdate(const QString &text, bool isFinal, const ChannelPtr &channel)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return;
    // Only text that comes once the meeting runs counts as its first.
    if (!m_loggedFirstText && m_startedAt) {
        m_loggedFirstText = true;
        logInfo(QStringLiteral("speech"),
                QStringLiteral("first text %1 ms after start").arg(m_startedAt->msecsTo(m_clock.now())));
    }

    QUuid id;
    if (channel->currentLine && m_indexByID.contains(*channel->currentLine)) {
        id = *channel->currentLine;
        const int at = m_indexByID.value(id);
        m_lines[at].original = trimmed;
        m_lines[at].isFinal = isFinal;
        emit lineChanged(at, LineField::original | LineField::isFinal);
    } else {
        id = QUuid::createUuid();
        m_indexByID.insert(id, static_cast<int>(m_lines.size()));
        m_lines.append(Line{id, trimmed, QString(), channel->isMine, isFinal, m_clock.now()});
        emit lineAppended(static_cast<int>(m_lines.size()) - 1);
        channel->currentLine = id;
    }
    if (isFinal) {
        channel->currentLine.reset();
        persistLine(id);
    }
    enqueueTranslation(id, channel);
}

void MeetingSession::enqueueTranslation(const QUuid &id, const ChannelPtr &channel)
{
    if (std::find(channel->pending.begin(), channel->pending.end(), id) == channel->pending.end())
        channel->pending.push_back(id);
    if (channel->isTranslating)
        return;
    channel->isTranslating = true;
    // The pump runs from the event loop, so a burst of results that arrives before it costs one translation.
    core::postToMain([session = QPointer<MeetingSession>(this), channel] {
        [[maybe_unused]] auto pump = runTranslations(session, channel);
    });
}

QCoro::Task<void> MeetingSession::runTranslations(QPointer<MeetingSession> session, ChannelPtr channel)
{
    while (session && !channel->pending.empty()) {
        const QUuid id = channel->pending.front();
        channel->pending.pop_front();
        const auto at = session->m_indexByID.constFind(id);
        if (at == session->m_indexByID.constEnd())
            continue;
        // The line's newest text, read only now that its turn has come.
        const QString original = session->m_lines.at(*at).original;
        try {
            const QString translation = co_await session->m_translator.translate(original, channel->source, channel->target);
            if (session)
                session->applyTranslation(id, translation);
        } catch (...) {
            if (session)
                session->countTranslationFailure(id, std::current_exception());
        }
    }
    channel->isTranslating = false;
}

void MeetingSession::applyTranslation(const QUuid &id, const QString &translation)
{
    // A line of an earlier meeting is no longer indexed once the next one has started.
    const auto at = m_indexByID.constFind(id);
    if (at == m_indexByID.constEnd())
        return;
    m_lines[*at].translation = translation;
    emit lineChanged(*at, LineField::translation);
    if (m_lines.at(*at).isFinal)
        persistLine(id);
}

void MeetingSession::countTranslationFailure(const QUuid &id, const std::exception_ptr &error)
{
    // A line of an earlier meeting failed after the next one started: it is not this meeting's failure.
    if (!m_indexByID.contains(id))
        return;
    ++m_translationFailures;
    if (m_translationFailures == 1)
        logError(QStringLiteral("translation"), QStringLiteral("translate failed: ") + core::describe(error));
}

AudioCapture::BufferCallback MeetingSession::bufferCallback(std::shared_ptr<LiveTranscriber> transcriber) const
{
    return [transcriber = std::move(transcriber), side = std::weak_ptr<CaptureSide>(m_captureSide)](
               const platform::audio::AudioBufferPtr &buffer) { handleBuffer(buffer, *transcriber, side); };
}

void MeetingSession::handleBuffer(const platform::audio::AudioBufferPtr &buffer, LiveTranscriber &transcriber,
                                  const std::weak_ptr<CaptureSide> &weakSide)
{
    transcriber.append(buffer);
    const auto side = weakSide.lock();
    if (!side || !side->limiter.admit(side->clock.uptimeNanoseconds()))
        return;
    const float value = audioLevel(*buffer);
    core::postToMain([session = side->session, value] {
        if (session)
            session->updateLevel(value);
    });
}

void MeetingSession::updateLevel(float value)
{
    // Rises at once, falls by 40 % per update.
    const float decayed = 0.6f * m_level;
    assign(m_level, value > decayed ? value : decayed, &MeetingSession::levelChanged);
}
