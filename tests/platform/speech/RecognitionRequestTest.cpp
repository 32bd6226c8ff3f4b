/*
 * Feeds synthetic sine buffers to a RecognitionRequest and reads back what it queued. Buffers go
 * in through append, endAudio closes the input, and tryNext then drains the queue until it is
 * empty. Length and mean square of the output show whether separately appended chunks came out as
 * one continuous signal.
 */
#include "platform/speech/EngineAudioFormat.h"
#include "platform/speech/RecognitionRequest.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using platform::audio::AudioBuffer;
using platform::audio::AudioFormat;
using platform::speech::engineAudioFormat;
using platform::speech::RecognitionRequest;

namespace {

// A 0.5 sine of 440 Hz in every channel, `frames` long, starting at frame `offset`.
platform::audio::AudioBufferPtr sine(AudioFormat format, int frames, int offset = 0)
{
    auto buffer = AudioBuffer::make(format, frames);
    for (int c = 0; c < format.channelCount; ++c) {
        for (int i = 0; i < frames; ++i) {
            // The phase counts from offset + i, so consecutive chunks join without a jump.
            const float v = 0.5f * static_cast<float>(std::sin(2 * std::numbers::pi * 440 * (offset + i) / format.sampleRate));
            if (format.sampleType == platform::audio::SampleType::float32)
                buffer->floatChannelData(c)[i] = v;
            else
                buffer->int16ChannelData(c)[i] = static_cast<std::int16_t>(v * 32767);
        }
    }
    buffer->setFrameLength(frames);
    return buffer;
}

} // namespace

TEST(RecognitionRequest, ConvertsBuffersOfAnyFormatToTheEngineFormatAsOneSignal)
{
    for (const AudioFormat format : {AudioFormat::float32(48000, 2), AudioFormat::float32(44100, 1),
                                     AudioFormat::int16(22050, 1), AudioFormat::float32(16000, 1)}) {
        SCOPED_TRACE(format.description().toStdString());
        RecognitionRequest request({});
        // A tenth of a second, for example 4800 frames at 48000 Hz or 2205 at 22050 Hz; twenty
        // chunks make the two seconds.
        const int chunk = static_cast<int>(format.sampleRate / 10);
        for (int i = 0; i < 20; ++i)
            request.append(sine(format, chunk, i * chunk));
        request.endAudio();
        long produced = 0;
        double energy = 0;
        while (const auto out = request.audio().tryNext()) {
            EXPECT_EQ((*out)->format(), engineAudioFormat());
            for (int f = 0; f < (*out)->frameLength(); ++f)
                energy += std::pow((*out)->int16ChannelData(0)[f] / 32768.0, 2);
            produced += (*out)->frameLength();
        }
        // Two seconds in, two seconds out (less the converter's short start-up delay), at the same level.
        EXPECT_NEAR(produced, 32000, 200);
        // The mean square of a sine is half its squared amplitude: 0.5 * 0.5 / 2 = 0.125.
        EXPECT_NEAR(energy / produced, 0.125, 0.01);
    }
}

TEST(RecognitionRequest, PassesEngineBuffersThroughAndDropsWhatComesAfterTheEnd)
{
    RecognitionRequest request({});
    const auto native = sine(engineAudioFormat(), 1600);
    request.append(native);
    // A null buffer is ignored and does not end the audio.
    request.append(nullptr);
    request.endAudio();
    request.append(sine(AudioFormat::float32(16000, 2), 1600));
    const auto first = request.audio().tryNext();
    ASSERT_TRUE(first);
    // Compares the pointers: a buffer already in the engine format is queued itself, not a
    // converted copy.
    EXPECT_EQ(*first, native);
    // Neither the null nor the stereo buffer appended after endAudio reached the queue.
    EXPECT_FALSE(request.audio().tryNext());
    EXPECT_TRUE(request.isAudioEnded());
}
