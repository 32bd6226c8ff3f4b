#pragma once

#include "platform/audio/AudioBuffer.h"

#include <cmath>
#include <vector>

// The buffers one channel's capture delivers: their format and size.
struct ChannelAudio {
    platform::audio::AudioFormat format;
    int frames;

    double bufferSeconds() const { return frames / format.sampleRate; }
    long framesOf(double seconds) const { return std::lround(seconds * format.sampleRate); }

    // A few buffers of a speech-band tone mix, to be reused round after round.
    std::vector<platform::audio::AudioBufferPtr> toneBuffers() const;

    // The computer's sound: 16 kHz mono buffers of 0.1 s.
    static const ChannelAudio computerSound;
    // The microphone: 48 kHz stereo buffers of 2048 frames.
    static const ChannelAudio microphone;
};
