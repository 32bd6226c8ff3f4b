/*
 * Checks how a BufferConverter brings audio into one target format. Synthetic sine buffers go
 * through real resamplers, and the results are judged by pointer, capacity, format or counted zero
 * crossings. Some cases count the converters made, since one is kept from call to call and
 * replaced when the source format changes.
 */
#include "engine/audio/BufferConverter.h"

#include "support/audio/TestSignals.h"

#include <gtest/gtest.h>

using platform::audio::AudioBuffer;
using platform::audio::AudioFormat;
using platform::audio::Resampler;
using testing_support::channelSamples;
using testing_support::sineBuffer;

namespace {

const AudioFormat analyzerFormat = AudioFormat::float32(16000, 1);

// A converter whose converters are real but counted.
struct CountingConverter {
    int made = 0;
    // The factory captures `this`, so a copy of the struct would go on counting in the object it
    // was copied from.
    BufferConverter converter{analyzerFormat, [this](const AudioFormat &source, const AudioFormat &target) {
                                  ++made;
                                  return Resampler::make(source, target);
                              }};
};

} // namespace

TEST(BufferConverterTest, ABufferInTheTargetFormatIsPassedThroughWithoutAConverter)
{
    CountingConverter counting;
    auto buffer = sineBuffer(analyzerFormat, 1600, 440, 0.5f);
    // Both sides are pointers, so this asks for the very same buffer, not for an equal copy.
    EXPECT_EQ(counting.converter.convert(buffer), buffer);
    EXPECT_EQ(counting.made, 0);
    EXPECT_EQ(counting.converter.convert(nullptr), nullptr);
}

TEST(BufferConverterTest, OutputRoomIsTheRateRatioRoundedUpPlusSixteen)
{
    struct Case {
        AudioFormat source;
        AudioFormat target;
        int frames;
        int capacity;
    };
    // Capacity is ceil(frames * target rate / source rate) + 16: 2048 frames from 48000 to 16000
    // Hz give 682.67, so 683 + 16 = 699. The 44100 Hz case divides evenly, 1600 + 16 = 1616, and
    // shows that its two channels do not count.
    const Case cases[] = {
        {AudioFormat::float32(48000, 1), AudioFormat::float32(16000, 1), 2048, 699},
        {AudioFormat::float32(16000, 1), AudioFormat::float32(48000, 1), 1600, 4816},
        {AudioFormat::float32(44100, 2), AudioFormat::float32(16000, 1), 4410, 1616},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(BufferConverter::outputCapacity(c.target.sampleRate, c.source.sampleRate, c.frames), c.capacity);
        BufferConverter converter(c.target);
        auto out = converter.convert(sineBuffer(c.source, c.frames, 300, 0.5f));
        ASSERT_NE(out, nullptr) << c.source.description().toStdString();
        EXPECT_EQ(out->frameCapacity(), c.capacity);
        EXPECT_EQ(out->format(), c.target);
    }
}

TEST(BufferConverterTest, KeepsItsConverterForOneSourceFormatAndRebuildsItAtEveryChange)
{
    CountingConverter counting;
    const auto mic = AudioFormat::float32(48000, 2);
    const auto other = AudioFormat::int16(44100, 1);
    for (int i = 0; i < 3; ++i)
        ASSERT_NE(counting.converter.convert(sineBuffer(mic, 2048, 440, 0.5f, long(i) * 2048)), nullptr);
    EXPECT_EQ(counting.made, 1);

    // The converter for `mic` is still held, so each of these four formats is a change: 1 + 4 = 5.
    // Going back to `mic` builds a new one, as only the latest is kept.
    for (const auto &format : {other, mic, other, mic})
        counting.converter.convert(sineBuffer(format, 2048, 440, 0.5f));
    EXPECT_EQ(counting.made, 5);
}

TEST(BufferConverterTest, GivesNothingWhenItCannotConvertOrNoFrameComesOut)
{
    // No converter can be made for this format.
    BufferConverter unconvertible(analyzerFormat, [](auto &, auto &) { return nullptr; });
    EXPECT_EQ(unconvertible.convert(sineBuffer(AudioFormat::float32(48000, 2), 2048, 440, 0.5f)), nullptr);

    // Empty buffers and a first buffer too short to pass the resampler's start-up give no frames.
    BufferConverter converter(analyzerFormat);
    auto empty = AudioBuffer::make(AudioFormat::float32(48000, 2), 2048);
    EXPECT_EQ(converter.convert(empty), nullptr);
    EXPECT_EQ(converter.convert(sineBuffer(AudioFormat::float32(48000, 2), 2, 440, 0.5f)), nullptr);
}

TEST(BufferConverterTest, TurnsStereoMicrophoneAudioIntoSixteenKilohertzMonoOfTheSameTone)
{
    BufferConverter converter(analyzerFormat);
    const auto mic = AudioFormat::float32(48000, 2);
    std::vector<float> out;
    for (int i = 0; i < 24; ++i) { // about one second
        auto converted = converter.convert(sineBuffer(mic, 2048, 500, 0.5f, long(i) * 2048));
        ASSERT_NE(converted, nullptr);
        ASSERT_EQ(converted->format(), analyzerFormat);
        const auto samples = channelSamples(*converted, 0);
        out.insert(out.end(), samples.begin(), samples.end());
    }
    // 500 Hz crosses zero 1000 times a second.
    int crossings = 0;
    // Skipping the first 1000 samples keeps the resampler's start-up out of the count. The 24
    // buffers hold 49152 frames, about 16384 after conversion, which leaves some 0.96 seconds to
    // measure.
    for (std::size_t i = 1001; i < out.size(); ++i)
        crossings += (out[i - 1] < 0) != (out[i] < 0);
    const double seconds = (out.size() - 1001) / 16000.0;
    EXPECT_NEAR(crossings / seconds, 1000, 10);
}
