#pragma once

#include <cstdint>

namespace platform::speech {

// Where the decoder ends an utterance (one line of the transcript), decided from the voice detector's verdict on
// each stretch of audio. The detector reports silence after a short pause (its hangover, `shortPause`); an
// utterance ends at a pause that is long enough for its length:
// - any utterance at a `sentencePause` (where a listener hears one thought end);
// - from `boundedLength` on, at a `phrasePause` (the shorter pause between sentences of a speaker who goes on);
// - from `longLength` on, at any pause the detector hears;
// - at `longestUtterance`, even in the middle of speech (the decoder then ends the line after its last whole
//   word and begins the next one with the rest: see WordCut).
// So a speaker who never pauses long still gets lines of bounded length, each stored soon after it was said and
// each quick to finish, while lines of ordinary length end only where they did. Time here is audio time (frames
// fed), so the decision does not depend on how fast the decoder runs.
class UtteranceEnding {
public:
    // In seconds. A pause is measured as the detector reports it: from the start of its hangover until it reports
    // speech again, which it does only after a little speech (its start delay, 0.1 s by default); so a pause
    // measured as 0.35 s is about 0.25 s of quiet.
    struct Limits {
        double shortPause;       // the detector's hangover: silence it needs before it reports silence
        double sentencePause;    // a pause this long ends any utterance
        double boundedLength;    // from this length on, a phrase pause ends the utterance
        double phrasePause;
        double longLength;       // from this length on, any pause ends it
        double longestUtterance; // no utterance runs longer
    };

    // The limits the decoder uses, chosen with the word-error-rate and continuous-speech benchmarks: a sentence
    // pause of 0.6 s (about 0.5 s of quiet, where the detector alone ended lines before, so sentences of ordinary
    // length are heard as before: shorter ones split the diphone voice's sentences and cost words); from 8 s a
    // phrase pause of 0.35 s (about 0.25 s of quiet: festival's pauses between sentences, not those between its
    // phrases); from 12 s any pause; at most 15 s.
    static Limits standard();

    UtteranceEnding(Limits limits, double sampleRate);

    // `frames` more audio has been fed; `inSpeech` is the detector's state after it. Returns whether the current
    // utterance ends here; the next one then begins with the next speech.
    bool feed(std::int64_t frames, bool inSpeech);
    // Whether the utterance that ended last was cut where the speaker may not have paused: at the longest length,
    // or at a pause shorter than a phrase pause (which the detector may also hear in a quiet sound within a word).
    bool endedWithinSpeech() const { return m_endedWithinSpeech; }

private:
    // The pause that ends an utterance of the current length.
    std::int64_t pauseNeeded() const;

    std::int64_t m_shortPause, m_sentencePause, m_boundedLength, m_phrasePause, m_longLength,
        m_longestUtterance; // in frames
    bool m_inUtterance = false;
    bool m_endedWithinSpeech = false;
    std::int64_t m_length = 0;  // audio since the utterance began, pauses included
    std::int64_t m_silence = 0; // pause since the detector last reported speech
};

} // namespace platform::speech
