/*
 * Fills audio buffers with computed signals and reads them back as floats to measure them.
 * sineBuffer() builds on makeBuffer() and rootMeanSquare() on channelSamples(), so the difference
 * between float and int16 storage is dealt with once for writing and once for reading.
 */
#include "support/audio/TestSignals.h"

#include <cmath>
#include <numbers>

using platform::audio::AudioBuffer;
using platform::audio::AudioBufferPtr;
using platform::audio::AudioFormat;

namespace testing_support {

AudioBufferPtr makeBuffer(const AudioFormat &format, int frames, const std::function<float(int, int)> &sample)
{
    // Room for at least one frame, even when `frames` is 0; setFrameLength below then sets the
    // true length.
    auto buffer = AudioBuffer::make(format, std::max(frames, 1));
    for (int c = 0; c < format.channelCount; ++c) {
        float *floats = buffer->floatChannelData(c);
        std::int16_t *ints = buffer->int16ChannelData(c);
        for (int f = 0; f < frames; ++f) {
            const float s = sample(c, f);
            // Float samples are stored as they come; int16 ones are clamped first, so 1.5 becomes
            // 32767 instead of overflowing.
            if (floats)
                floats[f] = s;
            else
                ints[f] = static_cast<std::int16_t>(std::lrint(std::clamp(s, -1.0f, 1.0f) * 32767.0));
        }
    }
    buffer->setFrameLength(frames);
    return buffer;
}

AudioBufferPtr sineBuffer(const AudioFormat &format, int frames, double hertz, float amplitude, long firstFrame)
{
    return makeBuffer(format, frames, [&](int, int frame) {
        // Time counts from the signal's start: at 48000 Hz, frame 0 of a buffer with firstFrame
        // 480 lies at 0.01 s.
        const double t = static_cast<double>(firstFrame + frame) / format.sampleRate;
        return static_cast<float>(amplitude * std::sin(2 * std::numbers::pi * hertz * t));
    });
}

// Dividing by 32768 maps -32768 to exactly -1, while a 1.0 written by makeBuffer() as 32767
// returns as about 0.99997.
std::vector<float> channelSamples(const AudioBuffer &buffer, int channel)
{
    std::vector<float> out;
    if (const float *floats = buffer.floatChannelData(channel))
        out.assign(floats, floats + buffer.frameLength());
    else if (const std::int16_t *ints = buffer.int16ChannelData(channel))
        for (int f = 0; f < buffer.frameLength(); ++f)
            out.push_back(ints[f] / 32768.0f);
    return out;
}

double rootMeanSquare(const AudioBuffer &buffer, int channel)
{
    const auto samples = channelSamples(buffer, channel);
    // A missing channel or an empty buffer counts as silence, which also avoids dividing by zero.
    if (samples.empty())
        return 0;
    double sum = 0;
    for (float s : samples)
        sum += static_cast<double>(s) * s;
    return std::sqrt(sum / samples.size());
}

} // namespace testing_support
