/*
 * Ties a played sentence to the lines it adds to the meeting by comparing line counts before and
 * after the playback. It reads the session's lines afresh at each check while runUntil waits.
 */
#include "support/session/MeetingSpeaker.h"

#include "support/EventLoop.h"

#include <algorithm>

namespace testing_support {

qsizetype MeetingSpeaker::finalLines() const
{
    const auto &lines = m_session.lines();
    return std::count_if(lines.begin(), lines.end(), [](const MeetingSession::Line &line) { return line.isFinal; });
}

QStringList MeetingSpeaker::lineTexts() const
{
    QStringList texts;
    for (const auto &line : m_session.lines())
        texts.append(line.original);
    return texts;
}

std::optional<HeardSentence> MeetingSpeaker::say(const QString &sink, const QString &wav, const QString &spoken,
                                                 std::chrono::milliseconds patience)
{
    const qsizetype before = m_session.lines().size();
    // Both counts are taken before playing, so earlier lines are not credited to this sentence.
    // With 3 lines before and 5 after, the result carries 3 and 5: the sentence became the lines
    // at 3 and 4.
    const qsizetype finalBefore = finalLines();
    m_pulse.play(sink, wav);
    const bool heard = runUntil(
        [&] {
            return m_pulse.playbacksFinished() && finalLines() > finalBefore && finalLines() == m_session.lines().size();
        },
        patience);
    if (!heard)
        return std::nullopt;
    return HeardSentence{spoken, before, m_session.lines().size()};
}

} // namespace testing_support
