/*
 * Allocates planar PCM buffers and hands out raw pointers into them. The constructor fills one of
 * two sample stores, and the accessors rely on the other staying empty.
 */
#include "platform/audio/AudioBuffer.h"

#include <algorithm>

namespace platform::audio {

QString AudioFormat::description() const
{
    return QStringLiteral("%1 Hz, %2 ch, %3")
        .arg(sampleRate)
        .arg(channelCount)
        .arg(sampleType == SampleType::float32 ? QStringLiteral("Float32") : QStringLiteral("Int16"));
}

AudioBufferPtr AudioBuffer::make(const AudioFormat &format, int frameCapacity)
{
    if (!format.isValid() || frameCapacity <= 0)
        return nullptr;
    // std::make_shared could not reach the private constructor.
    return AudioBufferPtr(new AudioBuffer(format, frameCapacity));
}

AudioBuffer::AudioBuffer(const AudioFormat &format, int capacity) : m_format(format), m_capacity(capacity)
{
    // Samples start as silence, but m_length stays 0 until setFrameLength is called.
    if (format.sampleType == SampleType::float32)
        m_float.assign(format.channelCount, std::vector<float>(capacity, 0.0f));
    else
        m_int16.assign(format.channelCount, std::vector<std::int16_t>(capacity, 0));
}

void AudioBuffer::setFrameLength(int frames)
{
    // With a capacity of 480, 500 becomes 480 and -5 becomes 0.
    m_length = std::clamp(frames, 0, m_capacity);
}

float *AudioBuffer::floatChannelData(int channel)
{
    // In an int16 buffer m_float has size 0, so even channel 0 gives nullptr.
    return channel >= 0 && channel < static_cast<int>(m_float.size()) ? m_float[channel].data() : nullptr;
}

const float *AudioBuffer::floatChannelData(int channel) const
{
    return const_cast<AudioBuffer *>(this)->floatChannelData(channel);
}

std::int16_t *AudioBuffer::int16ChannelData(int channel)
{
    return channel >= 0 && channel < static_cast<int>(m_int16.size()) ? m_int16[channel].data() : nullptr;
}

const std::int16_t *AudioBuffer::int16ChannelData(int channel) const
{
    // The overload called modifies nothing; casting const away only shares its range check.
    return const_cast<AudioBuffer *>(this)->int16ChannelData(channel);
}

} // namespace platform::audio
