// CPU cost of the capture side of one meeting channel for one second of audio, as a fraction of real time
// (the "rt_fraction" counter: CPU seconds spent per second of audio).
//   microphone:      48 kHz stereo float buffers of 2048 frames, each converted to 16 kHz mono for the
//                    recognizer and measured for the level meter
//   computer sound:  16 kHz mono blocks turned into buffers, passed through the converter, and measured
#include "engine/audio/AudioLevel.h"
#include "engine/audio/BufferConverter.h"
#include "engine/audio/SystemAudioCapture.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

using platform::audio::AudioBuffer;
using platform::audio::AudioBufferPtr;
using platform::audio::AudioFormat;

namespace {

const AudioFormat recognizerFormat = AudioFormat::float32(16000, 1);

// One second of a speech-band tone mix in `format`, cut into buffers of `frames` frames.
std::vector<AudioBufferPtr> oneSecond(const AudioFormat &format, int frames)
{
    std::vector<AudioBufferPtr> buffers;
    const long total = static_cast<long>(format.sampleRate);
    for (long first = 0; first < total; first += frames) {
        const int count = static_cast<int>(std::min<long>(frames, total - first));
        auto buffer = AudioBuffer::make(format, count);
        for (int c = 0; c < format.channelCount; ++c)
            for (int f = 0; f < count; ++f) {
                const double t = (first + f) / format.sampleRate;
                buffer->floatChannelData(c)[f] = static_cast<float>(
                    0.3 * std::sin(2 * std::numbers::pi * 220 * t) + 0.1 * std::sin(2 * std::numbers::pi * 1870 * t));
            }
        buffer->setFrameLength(count);
        buffers.push_back(std::move(buffer));
    }
    return buffers;
}

void reportRealTimeFraction(benchmark::State &state)
{
    // Seconds of audio per iteration: 1. Inverted rate = CPU time / audio time.
    state.counters["rt_fraction"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void microphoneChannel(benchmark::State &state)
{
    const auto buffers = oneSecond(AudioFormat::float32(48000, 2), 2048);
    BufferConverter converter(recognizerFormat);
    for (auto _ : state) {
        for (const auto &buffer : buffers) {
            benchmark::DoNotOptimize(converter.convert(buffer));
            benchmark::DoNotOptimize(audioLevel(*buffer));
        }
    }
    reportRealTimeFraction(state);
}

void computerSoundChannel(benchmark::State &state)
{
    // The blocks as the sound server hands them over: interleaved bytes, a tenth of a second each.
    std::vector<platform::audio::SystemAudioSource::SampleBlock> blocks;
    for (const auto &buffer : oneSecond(recognizerFormat, 1600))
        blocks.push_back({recognizerFormat,
                          QByteArray(reinterpret_cast<const char *>(buffer->floatChannelData(0)),
                                     qsizetype(buffer->frameLength()) * sizeof(float)),
                          false});
    BufferConverter converter(recognizerFormat);
    for (auto _ : state) {
        for (const auto &block : blocks) {
            const auto buffer = SystemAudioCapture::makePCMBuffer(block);
            benchmark::DoNotOptimize(converter.convert(buffer));
            benchmark::DoNotOptimize(audioLevel(*buffer));
        }
    }
    reportRealTimeFraction(state);
}

} // namespace

BENCHMARK(microphoneChannel)->Unit(benchmark::kMicrosecond);
BENCHMARK(computerSoundChannel)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
