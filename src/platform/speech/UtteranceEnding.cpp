/*
 * Turns a stream of silence verdicts into utterance boundaries, counting in audio frames. Each
 * `feed` lengthens the open utterance and either resets or grows its current pause, then compares
 * that pause with what `pauseNeeded` asks for at that length. Calls must follow the order of the
 * audio, since length and pause carry over between them.
 */
#include "platform/speech/UtteranceEnding.h"

#include <cmath>

namespace platform::speech {

namespace {

std::int64_t framesIn(double seconds, double sampleRate)
{
    return std::llround(seconds * sampleRate);
}

} // namespace

UtteranceEnding::Limits UtteranceEnding::standard()
{
    return {0.1, 0.6, 8.0, 0.35, 12.0, 15.0};
}

UtteranceEnding::UtteranceEnding(Limits limits, double sampleRate)
    : m_shortPause(framesIn(limits.shortPause, sampleRate)),
      m_sentencePause(framesIn(limits.sentencePause, sampleRate)),
      m_boundedLength(framesIn(limits.boundedLength, sampleRate)),
      m_phrasePause(framesIn(limits.phrasePause, sampleRate)),
      m_longLength(framesIn(limits.longLength, sampleRate)),
      m_longestUtterance(framesIn(limits.longestUtterance, sampleRate))
{
}

std::int64_t UtteranceEnding::pauseNeeded() const
{
    // The length includes the running pause, so the requirement can drop while the speaker is
    // silent. At 16 kHz it falls from 9600 frames to 5600 at 128000 and to 1600 at 192000.
    if (m_length >= m_longLength)
        return m_shortPause;
    return m_length >= m_boundedLength ? m_phrasePause : m_sentencePause;
}

bool UtteranceEnding::feed(std::int64_t frames, bool inSpeech)
{
    if (!m_inUtterance) {
        if (!inSpeech)
            return false;
        m_inUtterance = true;
        m_length = 0;
    }
    m_length += frames;
    if (inSpeech) {
        m_silence = 0;
        if (m_length < m_longestUtterance)
            return false;
    } else {
        // The detector reports silence once its hangover has passed: the pause is that long when it first does.
        m_silence = m_silence == 0 ? m_shortPause : m_silence + frames;
        if (m_silence < pauseNeeded())
            return false;
    }
    m_inUtterance = false;
    m_endedWithinSpeech = inSpeech || m_silence < m_phrasePause;
    m_silence = 0;
    return true;
}

} // namespace platform::speech
