/*
 * Passes buffers already in the target format straight through and resamples the rest with a
 * converter that is kept while the source format stays the same.
 */
#include "engine/audio/BufferConverter.h"

#include <cmath>

using platform::audio::AudioBuffer;
using platform::audio::AudioBufferPtr;
using platform::audio::AudioFormat;
using platform::audio::Resampler;

BufferConverter::BufferConverter(AudioFormat target) : BufferConverter(target, &Resampler::make) {}

BufferConverter::BufferConverter(AudioFormat target, ConverterFactory makeConverter)
    : m_target(target), m_makeConverter(std::move(makeConverter))
{
}

int BufferConverter::outputCapacity(double targetRate, double sourceRate, int frames)
{
    // From 48000 to 16000 Hz, 2048 frames give 682.67, rounded up to 683, plus 16 = 699.
    return static_cast<int>(std::ceil(targetRate / sourceRate * frames)) + 16;
}

AudioBufferPtr BufferConverter::convert(const AudioBufferPtr &buffer)
{
    if (!buffer)
        return nullptr;
    const AudioFormat &source = buffer->format();
    if (source == m_target)
        return buffer;
    // A factory that returned null leaves m_converter empty, so the next buffer tries again even
    // though its format is unchanged.
    if (!m_converter || m_sourceFormat != source) {
        m_converter = m_makeConverter(source, m_target);
        m_sourceFormat = source;
    }
    if (!m_converter)
        return nullptr;
    auto output = AudioBuffer::make(m_target, outputCapacity(m_target.sampleRate, source.sampleRate,
                                                             buffer->frameLength()));
    if (!output)
        return nullptr;
    if (!m_converter->convert(*buffer, *output) || output->frameLength() == 0)
        return nullptr;
    return output;
}
