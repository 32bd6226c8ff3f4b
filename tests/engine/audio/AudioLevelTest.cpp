/*
 * Runs audioLevel over a table of synthetic buffers and compares each result with a level worked
 * out by hand, covering the scale, its two ends and input that must read as zero.
 */
#include "engine/audio/AudioLevel.h"

#include "support/audio/TestSignals.h"

#include <gtest/gtest.h>

using platform::audio::AudioBuffer;
using platform::audio::AudioFormat;
using testing_support::makeBuffer;
using testing_support::sineBuffer;

// Between the ends the level is (dB + 50) / 45, with dB taken from the RMS: a 0.1 sine has RMS
// 0.0707, about -23 dB, so 27 / 45 = 0.6.
TEST(AudioLevelTest, MapsTheFirstChannelsLoudnessFromMinusFiftyToMinusFiveDecibels)
{
    const auto mono = AudioFormat::float32(16000, 1);
    struct Case {
        const char *name;
        platform::audio::AudioBufferPtr buffer;
        float level;
    };
    // Amplitude 0.003 is about -50.5 dB and 0.6 about -4.4 dB, just past each end, so these rows
    // check the clamping. The int16 row expects 0 although its samples are loud.
    const Case cases[] = {
        {"silence", makeBuffer(mono, 1024, [](int, int) { return 0.0f; }), 0.0f},
        {"full-scale square", makeBuffer(mono, 1024, [](int, int f) { return f % 2 ? 1.0f : -1.0f; }), 1.0f},
        {"sine of 0.1 (-23 dB)", sineBuffer(mono, 1600, 100, 0.1f), 0.5999f},
        {"-50 dB and below", makeBuffer(mono, 1024, [](int, int f) { return f % 2 ? 0.003f : -0.003f; }), 0.0f},
        {"-5 dB and above", makeBuffer(mono, 1024, [](int, int f) { return f % 2 ? 0.6f : -0.6f; }), 1.0f},
        {"-20 dB", makeBuffer(mono, 1024, [](int, int f) { return f % 2 ? 0.1f : -0.1f; }), 30.0f / 45.0f},
        {"no frames", AudioBuffer::make(mono, 1024), 0.0f},
        {"int16 samples", makeBuffer(AudioFormat::int16(16000, 1), 1024, [](int, int) { return 0.5f; }), 0.0f},
        {"only channel 0 counts", makeBuffer(AudioFormat::float32(16000, 2), 1024,
                                             [](int c, int) { return c == 0 ? 0.0f : 1.0f; }),
         0.0f},
    };
    // EXPECT lets the remaining rows run after a mismatch, and the name tells which row failed.
    for (const auto &c : cases)
        EXPECT_NEAR(audioLevel(*c.buffer), c.level, 1e-3) << c.name;
}
