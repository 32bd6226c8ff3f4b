#pragma once

#include "platform/audio/AudioBuffer.h"
#include "support/speech/SpeechSynthesizer.h"

#include <QString>

#include <vector>

namespace testing_support {

// A sentence spoken by festival, resampled by sox: the speech the real-engine tests and benchmarks feed.
class SpokenAudio {
public:
    // Throws std::runtime_error when a tool is missing or fails.
    static SpokenAudio make(const QString &text, double sampleRate,
                            SpeechSynthesizer::Voice voice = SpeechSynthesizer::Voice::clear);

    // The parts' sounds (each from its soundStart to its soundEnd at `fraction`) one after the other with `gap`
    // seconds of silence between them: a speaker going from one sentence to the next. The parts share one rate.
    static SpokenAudio joined(const std::vector<SpokenAudio> &parts, double gap, float fraction = 0.01f);

    // The same speech with every quiet stretch (no sample louder than `fraction` of the loudest one) longer than
    // `longest` seconds shortened to `longest`: a speaker who never stops, not even between phrases.
    SpokenAudio withoutPauses(double longest, float fraction = 0.01f) const;

    double sampleRate() const { return m_rate; }
    double duration() const { return m_samples.size() / m_rate; }
    // Where the sound begins and ends, in seconds from the start: the first and the last sample louder than
    // `fraction` of the loudest one (the synthesizer leaves a little silence at either end).
    double soundStart(float fraction = 0.05f) const;
    double soundEnd(float fraction = 0.05f) const;
    // Where the first stretch of sound ends that is followed by at least `gap` seconds without a sample louder than
    // `fraction` of the loudest one (the pause after a first word, "Hello. …"); soundEnd() when there is none.
    double firstPause(double gap = 0.15, float fraction = 0.05f) const;
    // The loudest sample's magnitude, 0...1.
    float peak() const;

    // Writes the audio as a 16-bit mono WAV file (for paplay); throws std::runtime_error when it cannot.
    void writeWav(const QString &path) const;

    // The audio in `format`'s sample type and channel count (every channel the same) cut into buffers of
    // `frames` frames, followed by `trailingSilence` seconds of silence.
    std::vector<platform::audio::AudioBufferPtr> buffers(platform::audio::AudioFormat format, int frames,
                                                         double trailingSilence = 0) const;

private:
    double m_rate = 0;
    std::vector<float> m_samples;
};

} // namespace testing_support
