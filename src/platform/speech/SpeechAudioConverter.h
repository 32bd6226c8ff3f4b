#pragma once

#include "platform/audio/AudioBuffer.h"

#include <memory>
#include <vector>

typedef struct SRC_STATE_tag SRC_STATE;

namespace platform::speech {

// Turns buffers of any format into the speech engine's input, 16 kHz mono 16-bit: channels are averaged,
// the rate is changed with a streaming resampler that keeps its state from one buffer to the next (a change
// of input format starts it afresh), and samples are clipped to the 16-bit range. Not thread-safe.
class SpeechAudioConverter {
public:
    static constexpr double targetRate = 16000;
    static audio::AudioFormat targetFormat() { return audio::AudioFormat::int16(targetRate, 1); }

    SpeechAudioConverter();
    ~SpeechAudioConverter();
    SpeechAudioConverter(const SpeechAudioConverter &) = delete;
    SpeechAudioConverter &operator=(const SpeechAudioConverter &) = delete;

    // The same buffer when it is already in the target format; nullptr for an invalid or empty buffer. A
    // converted buffer may hold no frames while the resampler fills up.
    audio::AudioBufferPtr convert(const audio::AudioBufferPtr &buffer);

private:
    struct SrcDeleter {
        void operator()(SRC_STATE *state) const;
    };

    bool resample(const audio::AudioFormat &format, std::vector<float> &samples);

    std::unique_ptr<SRC_STATE, SrcDeleter> m_resampler;
    audio::AudioFormat m_inputFormat;
    std::vector<float> m_mono;
    std::vector<float> m_resampled;
};

} // namespace platform::speech
