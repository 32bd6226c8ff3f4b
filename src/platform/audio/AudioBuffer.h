#pragma once

#include "platform/audio/AudioFormat.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace platform::audio {

class AudioBuffer;
// Buffers are passed around by shared pointer, so "the same buffer" can be handed on without a copy.
using AudioBufferPtr = std::shared_ptr<AudioBuffer>;

// A block of PCM audio in one format: `frameCapacity` frames of room, of which the first `frameLength` hold
// audio. Channel data is planar; only the accessor of the format's sample type gives data (the other nullptr).
class AudioBuffer {
public:
    // nullptr when the format is invalid or the capacity is zero.
    static AudioBufferPtr make(const AudioFormat &format, int frameCapacity);

    const AudioFormat &format() const { return m_format; }
    int frameCapacity() const { return m_capacity; }
    int frameLength() const { return m_length; }
    // Clamped to 0...capacity.
    void setFrameLength(int frames);

    float *floatChannelData(int channel);
    const float *floatChannelData(int channel) const;
    std::int16_t *int16ChannelData(int channel);
    const std::int16_t *int16ChannelData(int channel) const;

    // Duration of the held frames in seconds.
    double duration() const { return m_format.sampleRate > 0 ? m_length / m_format.sampleRate : 0; }

private:
    AudioBuffer(const AudioFormat &format, int capacity);

    AudioFormat m_format;
    int m_capacity = 0;
    int m_length = 0;
    std::vector<std::vector<float>> m_float;
    std::vector<std::vector<std::int16_t>> m_int16;
};

} // namespace platform::audio
