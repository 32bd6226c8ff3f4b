#pragma once

#include <QString>

namespace platform::audio {

enum class SampleType { float32, int16 };

// The shape of PCM audio: rate, channel count and sample type. Buffers keep each channel in its own array
// (non-interleaved), like the platform's standard format.
struct AudioFormat {
    double sampleRate = 0;
    int channelCount = 0;
    SampleType sampleType = SampleType::float32;

    bool isValid() const { return sampleRate > 0 && channelCount > 0; }
    bool operator==(const AudioFormat &) const = default;

    // "16000 Hz, 1 ch, Float32": for log lines and test messages.
    QString description() const;

    static AudioFormat float32(double rate, int channels) { return {rate, channels, SampleType::float32}; }
    static AudioFormat int16(double rate, int channels) { return {rate, channels, SampleType::int16}; }
};

} // namespace platform::audio
