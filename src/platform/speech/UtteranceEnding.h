#pragma once

#include <cstdint>

namespace platform::speech {

// Where the decoder ends an utterance (one line of the transcript), decided from the voice detector's verdict on
// each stretch of audio. The detector reports silence after a short pause (its hangover, `shortPause`); an
// utterance ends
// - at a pause of `sentencePause` or more (where a listener hears a sentence end), or
// - once it has run `boundedLength`, at the next short pause, so that a speaker who never pauses long still gets
//   lines of bounded length, each stored soon after it was said and each quick to finish, or
// - at `longestUtterance`, even in the middle of speech.
// Time here is audio time (frames fed), so the decision does not depend on how fast the decoder runs.
class UtteranceEnding {
public:
    // In seconds. A pause is measured as the detector reports it: from the start of its hangover until it reports
    // speech again, which it does only after a little speech (its start delay, 0.1 s by default); so a pause
    // measured as 0.35 s is about 0.25 s of quiet.
    struct Limits {
        double shortPause;       // the detector's hangover: silence it needs before it reports silence
        double sentencePause;    // a pause this long ends any utterance
        double boundedLength;    // from this length on, a short pause ends the utterance
        double longestUtterance; // no utterance runs longer
    };

    // The limits the decoder uses (0.1, 0.35, 8, 15), chosen with the word-error-rate and continuous-speech
    // benchmarks: sentence pauses of festival's voices (about 0.25 s of quiet and more) end lines, the pauses
    // between its phrases (up to about 0.2 s) do not.
    static Limits standard();

    UtteranceEnding(Limits limits, double sampleRate);

    // `frames` more audio has been fed; `inSpeech` is the detector's state after it. Returns whether the current
    // utterance ends here; the next one then begins with the next speech.
    bool feed(std::int64_t frames, bool inSpeech);

private:
    std::int64_t m_shortPause, m_sentencePause, m_boundedLength, m_longestUtterance; // in frames
    bool m_inUtterance = false;
    std::int64_t m_length = 0;  // audio since the utterance began, pauses included
    std::int64_t m_silence = 0; // pause since the detector last reported speech
};

} // namespace platform::speech
