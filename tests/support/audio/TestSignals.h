#pragma once

#include "platform/audio/AudioBuffer.h"

#include <functional>

namespace testing_support {

// Buffers filled from a function of (channel, frame) -> sample in -1...1, in any format (int16 samples are
// scaled to full range).
platform::audio::AudioBufferPtr makeBuffer(const platform::audio::AudioFormat &format, int frames,
                                           const std::function<float(int channel, int frame)> &sample);

// A sine of `hertz` and `amplitude` on every channel, starting at `firstFrame` so consecutive buffers continue
// one signal.
platform::audio::AudioBufferPtr sineBuffer(const platform::audio::AudioFormat &format, int frames, double hertz,
                                           float amplitude, long firstFrame = 0);

// The samples of one channel as floats (int16 scaled back to -1...1); empty for a missing channel.
std::vector<float> channelSamples(const platform::audio::AudioBuffer &buffer, int channel);

// The root mean square of one channel.
double rootMeanSquare(const platform::audio::AudioBuffer &buffer, int channel = 0);

} // namespace testing_support
