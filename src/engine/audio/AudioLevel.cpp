/*
 * Turns one buffer of samples into a number for a level display.
 */
#include "engine/audio/AudioLevel.h"

#include <algorithm>
#include <cmath>

float audioLevel(const platform::audio::AudioBuffer &buffer)
{
    const float *samples = buffer.floatChannelData(0);
    const int frames = buffer.frameLength();
    if (!samples || frames == 0)
        return 0.0f;
    float sum = 0.0f;
    for (int i = 0; i < frames; ++i)
        sum += samples[i] * samples[i];
    const float rms = std::sqrt(sum / static_cast<float>(frames));
    // The floor keeps log10 away from zero: pure silence becomes -100 dB, which clamps to 0.
    const float decibels = 20.0f * std::log10(std::max(rms, 0.00001f));
    // For example, -27.5 dB gives 22.5 / 45 = 0.5.
    return std::clamp((decibels + 50.0f) / 45.0f, 0.0f, 1.0f);
}
