/*
 * Plays a recognizer by yielding updates into a stream that start() creates and hands out as a
 * copy. Updates come from send() or, once speakEvery() has set the lengths, from append(). Both
 * remember the last partial text under the mutex, and stop() can turn it into a final result.
 */
#include "support/session/FakeTranscriber.h"

namespace testing_support {

FakeTranscriber::FakeTranscriber(AppLanguage language) : LiveTranscriber(language, SpeechEnvironment{}) {}

QCoro::Task<LiveTranscriber::Stream> FakeTranscriber::start()
{
    ++m_starts;
    // A copy, because releaseStart() empties the member while this coroutine may still be waiting
    // on it.
    if (const auto gate = m_startGate)
        co_await *gate;
    if (m_startError)
        std::rethrow_exception(m_startError);
    m_stream.emplace();
    // A copy: the returned value is moved from.
    Stream stream = *m_stream;
    co_return stream;
}

void FakeTranscriber::releaseStart()
{
    if (m_startGate)
        m_startGate->send();
    m_startGate.reset();
}

void FakeTranscriber::send(const QString &text, bool isFinal)
{
    if (!m_stream)
        return;
    {
        std::lock_guard lock(m_mutex);
        // A final result leaves nothing pending, so stop() does not deliver the line again.
        m_pendingText = isFinal ? QString() : text;
    }
    m_stream->yield(Update{text, isFinal});
}

void FakeTranscriber::fail(std::exception_ptr error)
{
    if (m_stream)
        m_stream->finish(std::move(error));
}

void FakeTranscriber::speakEvery(long partialFrames, long lineFrames)
{
    std::lock_guard lock(m_mutex);
    m_partialFrames = partialFrames;
    m_lineFrames = lineFrames;
    m_framesInLine = 0;
}

void FakeTranscriber::append(const platform::audio::AudioBufferPtr &buffer)
{
    ++m_appendedBuffers;
    if (!m_stream || !buffer)
        return;
    std::optional<Update> update;
    {
        std::lock_guard lock(m_mutex);
        if (m_lineFrames <= 0)
            return;
        // With partials every 100 frames, lines of 300 and buffers of 80, the count goes from 80
        // to 160 and crosses 100, which gives a partial of 160/300 of the text. At 320 the line is
        // final and 20 frames carry over to the next.
        const long before = m_framesInLine;
        m_framesInLine += buffer->frameLength();
        const QString line = QStringLiteral("line %1 of the meeting, spoken in a few plain words").arg(m_lineNumber);
        if (m_framesInLine >= m_lineFrames) {
            update = Update{line, true};
            m_framesInLine -= m_lineFrames;
            ++m_lineNumber;
            m_pendingText.clear();
        } else if (before / m_partialFrames != m_framesInLine / m_partialFrames) {
            // The words heard so far: a growing part of the line.
            const auto heard = line.left(line.size() * m_framesInLine / m_lineFrames);
            update = Update{heard, false};
            m_pendingText = heard;
        }
    }
    if (update)
        m_stream->yield(std::move(*update));
}

QCoro::Task<void> FakeTranscriber::stop()
{
    ++m_stops;
    if (!m_stream || m_onStop == OnStop::leaveStreamOpen)
        co_return;
    QString pending;
    {
        std::lock_guard lock(m_mutex);
        // Taken and emptied in one step, so a second stop() finds nothing to finish.
        pending.swap(m_pendingText);
    }
    if (!pending.isEmpty() && m_onStop == OnStop::finishLastLine)
        m_stream->yield(Update{pending, true});
    m_stream->finish();
}

} // namespace testing_support
