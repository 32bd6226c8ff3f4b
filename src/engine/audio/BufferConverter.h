#pragma once

#include "platform/audio/AudioBuffer.h"
#include "platform/audio/AudioFormat.h"
#include "platform/audio/Resampler.h"

#include <functional>
#include <memory>
#include <optional>

// Turns captured buffers of any format into one fixed target format. It keeps one converter for the current source
// format (so the resampler's history carries from buffer to buffer) and makes a new one only when the source
// format changes. No lock: one caller at a time (the capture thread of one channel).
class BufferConverter {
public:
    using ConverterFactory = std::function<std::unique_ptr<platform::audio::Resampler>(
        const platform::audio::AudioFormat &source, const platform::audio::AudioFormat &target)>;

    explicit BufferConverter(platform::audio::AudioFormat target);
    // With another way of making converters (tests count them).
    BufferConverter(platform::audio::AudioFormat target, ConverterFactory makeConverter);

    // The buffer in the target format: the same buffer when it already is, otherwise a new one; nullptr when it
    // cannot be converted or the conversion gives no frames (the caller drops it). Never throws.
    platform::audio::AudioBufferPtr convert(const platform::audio::AudioBufferPtr &buffer);

    const platform::audio::AudioFormat &target() const { return m_target; }

    // Room for the output of `frames` frames at `sourceRate`: the rate ratio times the frames, rounded up, plus 16.
    static int outputCapacity(double targetRate, double sourceRate, int frames);

private:
    platform::audio::AudioFormat m_target;
    ConverterFactory m_makeConverter;
    std::unique_ptr<platform::audio::Resampler> m_converter;
    std::optional<platform::audio::AudioFormat> m_sourceFormat;
};
