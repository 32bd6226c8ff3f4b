#pragma once

#include "platform/audio/AudioBuffer.h"
#include "platform/audio/AudioFormat.h"

#include <memory>
#include <vector>

struct SRC_STATE_tag;

namespace platform::audio {

// Converts PCM audio from one format into another: sample type, channel count and sample rate (libsamplerate).
// It streams: the rate converter's history carries from one call to the next and never sees an end of stream, so
// consecutive buffers of one source convert as one continuous signal. One caller at a time.
//
// Channels: a mono target takes the mean of all source channels, a mono source feeds every target channel, and
// otherwise target channel i takes source channel i (wrapping round when the target has more).
class Resampler {
public:
    // nullptr when either format is invalid or the rate converter cannot be made.
    static std::unique_ptr<Resampler> make(const AudioFormat &source, const AudioFormat &target);
    ~Resampler();
    Resampler(const Resampler &) = delete;
    Resampler &operator=(const Resampler &) = delete;

    const AudioFormat &sourceFormat() const { return m_source; }
    const AudioFormat &targetFormat() const { return m_target; }

    // Converts the frames of `input` into `output` from its frame 0 on and sets output's frame length, which can
    // be 0 while the rate converter fills its history. False when the buffers are not in this converter's
    // formats or the rate converter fails.
    bool convert(const AudioBuffer &input, AudioBuffer &output);

private:
    Resampler(const AudioFormat &source, const AudioFormat &target, SRC_STATE_tag *state);

    // Reads `frames` frames of `input` as interleaved float in the target's channel layout into m_mixed.
    void mixToTargetChannels(const AudioBuffer &input, int frames);
    // Writes `frames` interleaved frames of `samples` into `output` in the target's sample type.
    void writePlanar(const float *samples, int frames, AudioBuffer &output) const;

    AudioFormat m_source;
    AudioFormat m_target;
    SRC_STATE_tag *m_state = nullptr; // none when the rates are equal
    std::vector<float> m_mixed;
    std::vector<float> m_resampled;
};

} // namespace platform::audio
