#pragma once

#include "engine/session/MeetingSession.h"
#include "support/audio/PulseAudioControl.h"
#include "support/speech/HeardSentence.h"

#include <chrono>
#include <optional>

namespace testing_support {

// Speaks into a running meeting on the sound server of scripts/services: plays a sentence into a sink and waits
// until it has become lines, so that each sentence's lines are known.
class MeetingSpeaker {
public:
    MeetingSpeaker(MeetingSession &session, PulseAudioControl &pulse) : m_session(session), m_pulse(pulse) {}

    // Plays `wav` (the speech of `spoken`) into `sink` and waits, up to `patience`, until the playback has ended,
    // at least one more line is final and no line is still partial. Returns the lines the sentence became;
    // nullopt when that did not happen in time.
    std::optional<HeardSentence> say(const QString &sink, const QString &wav, const QString &spoken,
                                     std::chrono::milliseconds patience);

    // The lines' texts in the meeting's order.
    QStringList lineTexts() const;

private:
    qsizetype finalLines() const;

    MeetingSession &m_session;
    PulseAudioControl &m_pulse;
};

} // namespace testing_support
