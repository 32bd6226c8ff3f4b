/*
 * Defines the two channels' formats and synthesizes the tone they push, the same samples in each
 * of a buffer's channels.
 */
#include "ChannelAudio.h"

#include <numbers>

using platform::audio::AudioBuffer;
using platform::audio::AudioBufferPtr;
using platform::audio::AudioFormat;

const ChannelAudio ChannelAudio::computerSound{AudioFormat::float32(16000, 1), 1600};
const ChannelAudio ChannelAudio::microphone{AudioFormat::float32(48000, 2), 2048};

std::vector<AudioBufferPtr> ChannelAudio::toneBuffers() const
{
    std::vector<AudioBufferPtr> buffers;
    for (int b = 0; b < 8; ++b) {
        auto buffer = AudioBuffer::make(format, frames);
        for (int c = 0; c < format.channelCount; ++c)
            for (int f = 0; f < frames; ++f) {
                // Time runs on across the eight buffers, so they join without a jump; reuse
                // restarts it at zero, after 0.8 s for the computer's sound.
                const double t = (b * frames + f) / format.sampleRate;
                buffer->floatChannelData(c)[f] = static_cast<float>(
                    0.3 * std::sin(2 * std::numbers::pi * 220 * t) * (1 + std::sin(2 * std::numbers::pi * 0.7 * t)) / 2);
            }
        buffer->setFrameLength(frames);
        buffers.push_back(std::move(buffer));
    }
    return buffers;
}
