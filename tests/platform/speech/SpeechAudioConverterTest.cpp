/*
 * Runs sine buffers through SpeechAudioConverter directly, then once through a RecognitionRequest
 * that queues converted audio. The checks cover length, level, clipping, and the inputs that are
 * returned unchanged or refused. A converter is kept for a whole run of chunks, as the resampler's
 * start-up delay should be paid once per signal and not once per chunk.
 */
#include "platform/speech/RecognitionRequest.h"
#include "platform/speech/SpeechAudioConverter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using platform::audio::AudioBuffer;
using platform::audio::AudioFormat;
using platform::speech::SpeechAudioConverter;

namespace {

// A sine of `hz` in every channel, `frames` long, starting at frame `offset`.
platform::audio::AudioBufferPtr sine(AudioFormat format, int frames, double hz, int offset = 0, float amplitude = 0.5f)
{
    auto buffer = AudioBuffer::make(format, frames);
    for (int c = 0; c < format.channelCount; ++c) {
        for (int i = 0; i < frames; ++i) {
            const float v = amplitude * static_cast<float>(std::sin(2 * std::numbers::pi * hz * (offset + i) / format.sampleRate));
            if (format.sampleType == platform::audio::SampleType::float32)
                buffer->floatChannelData(c)[i] = v;
            else
                buffer->int16ChannelData(c)[i] = static_cast<std::int16_t>(v * 32767);
        }
    }
    // Set after filling, because make is given only a size; a buffer without this call counts as
    // empty, as a later test shows.
    buffer->setFrameLength(frames);
    return buffer;
}

} // namespace

TEST(SpeechAudioConverter, ConvertsAnyFormatToSixteenKilohertzMonoInt16KeepingTheLength)
{
    for (const AudioFormat format : {AudioFormat::float32(48000, 2), AudioFormat::float32(44100, 1),
                                     AudioFormat::int16(22050, 1), AudioFormat::float32(16000, 1)}) {
        SCOPED_TRACE(format.description().toStdString());
        // One converter takes all twenty chunks of a format. Losing more than 10 frames in each
        // would add up to over 200 and break the length check below.
        SpeechAudioConverter converter;
        const int chunk = static_cast<int>(format.sampleRate / 10);
        long produced = 0;
        double energy = 0;
        for (int i = 0; i < 20; ++i) {
            const auto out = converter.convert(sine(format, chunk, 440, i * chunk));
            ASSERT_TRUE(out);
            EXPECT_EQ(out->format(), SpeechAudioConverter::targetFormat());
            // Dividing by 32768 brings the samples back to the -1 to 1 scale of the sine.
            for (int f = 0; f < out->frameLength(); ++f)
                energy += std::pow(out->int16ChannelData(0)[f] / 32768.0, 2);
            produced += out->frameLength();
        }
        // Two seconds in: two seconds out, less the resampler's short start-up delay.
        EXPECT_NEAR(produced, 32000, 200);
        // A 0.5 sine keeps its level (mean square 0.125).
        EXPECT_NEAR(energy / produced, 0.125, 0.01);
    }
}

TEST(SpeechAudioConverter, PassesTargetBuffersThroughAndRefusesEmptyOnes)
{
    SpeechAudioConverter converter;
    const auto target = sine(SpeechAudioConverter::targetFormat(), 160, 440);
    EXPECT_EQ(converter.convert(target), target);
    EXPECT_EQ(converter.convert(nullptr), nullptr);
    // Ten frames are asked for but no frame length is set, so there is nothing to convert and the
    // result is null.
    auto empty = AudioBuffer::make(AudioFormat::float32(48000, 1), 10);
    EXPECT_EQ(converter.convert(empty), nullptr);
}

TEST(SpeechAudioConverter, ClipsOutOfRangeFloatSamples)
{
    SpeechAudioConverter converter;
    // At 100 Hz and 16000 Hz a period is 160 frames, so the buffer holds ten full periods that
    // swing to 3 and -3, far beyond the float range of -1 to 1.
    const auto loud = sine(AudioFormat::float32(16000, 1), 1600, 100, 0, 3.0f);
    const auto out = converter.convert(loud);
    ASSERT_TRUE(out);
    const auto *data = out->int16ChannelData(0);
    // Both ends of the int16 range must be reached exactly; it has one more value below zero than
    // above.
    EXPECT_EQ(*std::max_element(data, data + out->frameLength()), 32767);
    EXPECT_EQ(*std::min_element(data, data + out->frameLength()), -32768);
}

TEST(RecognitionRequest, QueuesConvertedAudioUntilTheAudioEnds)
{
    platform::speech::RecognitionRequest request({});
    // Stereo forces a conversion, but the rate already matches, so the length can be checked
    // exactly: 1600 frames in, 1600 out.
    request.append(sine(AudioFormat::float32(16000, 2), 1600, 440));
    request.endAudio();
    request.append(sine(AudioFormat::float32(16000, 2), 1600, 440));
    const auto first = request.audio().tryNext();
    ASSERT_TRUE(first);
    EXPECT_EQ((*first)->format(), SpeechAudioConverter::targetFormat());
    EXPECT_EQ((*first)->frameLength(), 1600);
    EXPECT_FALSE(request.audio().tryNext());
    EXPECT_TRUE(request.isAudioEnded());
}
