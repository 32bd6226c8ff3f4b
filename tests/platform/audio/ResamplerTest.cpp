/*
 * Checks the resampler on generated signals: which formats it refuses, how it maps channels and
 * sample types, and whether a stream cut into buffers converts like one long buffer. A resampler
 * is made for one source and one target format and keeps state between convert calls. The
 * streaming test therefore feeds one instance in order and gives the reference conversion an
 * instance of its own.
 */
#include "platform/audio/Resampler.h"

#include "support/audio/TestSignals.h"

#include <gtest/gtest.h>

using platform::audio::AudioBuffer;
using platform::audio::AudioFormat;
using platform::audio::Resampler;
using testing_support::channelSamples;
using testing_support::makeBuffer;
using testing_support::sineBuffer;

namespace {

// Converts `input` through `resampler` into a fresh buffer with room for everything.
std::vector<float> convertChannel0(Resampler &resampler, const AudioBuffer &input)
{
    const auto &target = resampler.targetFormat();
    // The length is scaled by the ratio of the rates and rounded down, and the 64 extra frames
    // cover rounding and frames held back from earlier calls. For 2048 frames from 48000 to 16000
    // Hz that is 682 + 64 = 746.
    const int room = static_cast<int>(input.frameLength() * target.sampleRate / input.format().sampleRate) + 64;
    auto output = AudioBuffer::make(target, room);
    EXPECT_TRUE(resampler.convert(input, *output));
    return channelSamples(*output, 0);
}

} // namespace

TEST(ResamplerTest, RefusesInvalidFormatsAndBuffersOfOtherFormats)
{
    // A rate of zero or a channel count of zero, on either side, gives a null pointer and no
    // resampler.
    EXPECT_EQ(Resampler::make(AudioFormat::float32(0, 1), AudioFormat::float32(16000, 1)), nullptr);
    EXPECT_EQ(Resampler::make(AudioFormat::float32(48000, 2), AudioFormat::float32(16000, 0)), nullptr);

    auto resampler = Resampler::make(AudioFormat::float32(48000, 2), AudioFormat::float32(16000, 1));
    ASSERT_NE(resampler, nullptr);
    auto wrongInput = sineBuffer(AudioFormat::float32(44100, 2), 512, 440, 0.5f);
    auto output = AudioBuffer::make(AudioFormat::float32(16000, 1), 512);
    // Each refused call has just one buffer of the wrong format: first the input's rate, then the
    // output's sample type.
    EXPECT_FALSE(resampler->convert(*wrongInput, *output));
    auto rightInput = sineBuffer(AudioFormat::float32(48000, 2), 512, 440, 0.5f);
    auto wrongOutput = AudioBuffer::make(AudioFormat::int16(16000, 1), 512);
    EXPECT_FALSE(resampler->convert(*rightInput, *wrongOutput));
}

TEST(ResamplerTest, MapsChannelsAndSampleTypesAtTheSameRate)
{
    struct Case {
        const char *name;
        AudioFormat source;
        AudioFormat target;
        std::function<float(int, int)> sample;
        std::vector<float> expected; // the first frame of every target channel
    };
    const auto leftRight = [](int channel, int) { return channel == 0 ? 0.5f : -0.1f; };
    // The mean of 0.5 and -0.1 is 0.2. The value 1.7 is beyond full scale and must stop at the
    // largest int16, 32767, not wrap round to a negative sample.
    const Case cases[] = {
        {"stereo to mono takes the mean", AudioFormat::float32(16000, 2), AudioFormat::float32(16000, 1), leftRight, {0.2f}},
        {"mono feeds both channels", AudioFormat::float32(16000, 1), AudioFormat::float32(16000, 2),
         [](int, int) { return 0.25f; }, {0.25f, 0.25f}},
        {"int16 becomes float", AudioFormat::int16(16000, 2), AudioFormat::float32(16000, 2), leftRight, {0.5f, -0.1f}},
        {"float becomes int16, clipped", AudioFormat::float32(16000, 1), AudioFormat::int16(16000, 1),
         [](int, int) { return 1.7f; }, {32767 / 32768.0f}},
        {"four to two keeps the first two", AudioFormat::float32(16000, 4), AudioFormat::float32(16000, 2),
         [](int channel, int) { return channel * 0.1f; }, {0.0f, 0.1f}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto resampler = Resampler::make(c.source, c.target);
        ASSERT_NE(resampler, nullptr);
        auto input = makeBuffer(c.source, 100, c.sample);
        auto output = AudioBuffer::make(c.target, 100);
        ASSERT_TRUE(resampler->convert(*input, *output));
        // At equal rates no frame may be held back: 100 go in and 100 come out.
        ASSERT_EQ(output->frameLength(), 100);
        // The signals are constant within a channel, so the last frame, 99, must hold the expected
        // value too. The tolerance of 2e-4 leaves room for an int16 step, about 3e-5.
        for (int ch = 0; ch < c.target.channelCount; ++ch)
            EXPECT_NEAR(channelSamples(*output, ch)[99], c.expected[ch], 2e-4) << "channel " << ch;
    }
}

TEST(ResamplerTest, ConsecutiveBuffersConvertAsOneContinuousSignal)
{
    const auto source = AudioFormat::float32(48000, 2);
    const auto target = AudioFormat::float32(16000, 1);
    // 2048 is not a multiple of 3, so a chunk ends between two output frames (682.67 of them). The
    // converter has to carry that fraction over to the next call.
    const int chunk = 2048;
    const int chunks = 12;

    auto whole = Resampler::make(source, target);
    const auto reference = convertChannel0(*whole, *sineBuffer(source, chunk * chunks, 440, 0.5f));

    auto streaming = Resampler::make(source, target);
    std::vector<float> pieces;
    for (int i = 0; i < chunks; ++i) {
        // The last argument starts each chunk where the one before ended, so the sine has no jump
        // at the seams.
        const auto part = convertChannel0(*streaming, *sineBuffer(source, chunk, 440, 0.5f, long(i) * chunk));
        pieces.insert(pieces.end(), part.begin(), part.end());
    }

    // A third of the input's frames, less what the converter still holds back at the end.
    ASSERT_GT(pieces.size(), std::size_t(chunk * chunks / 3 - 64));
    // The two outputs may differ in length, so only the frames both have are compared.
    const std::size_t common = std::min(pieces.size(), reference.size());
    for (std::size_t i = 0; i < common; ++i)
        ASSERT_NEAR(pieces[i], reference[i], 1e-4) << "at output frame " << i;

    // The signal itself survives: after the converter's start-up, the level of a 0.5 sine.
    double sum = 0;
    // The level is the root mean square, which for a sine of amplitude 0.5 is 0.5 / √2, about
    // 0.354. The size check above guarantees more than 8128 frames, so subtracting 1000 can't wrap
    // below zero.
    for (std::size_t i = 1000; i < pieces.size(); ++i)
        sum += double(pieces[i]) * pieces[i];
    EXPECT_NEAR(std::sqrt(sum / (pieces.size() - 1000)), 0.5 / std::sqrt(2.0), 0.01);
}
