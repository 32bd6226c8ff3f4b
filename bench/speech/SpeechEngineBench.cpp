// The speech engine's speed on speech spoken by festival:
// - RealTimeFactor: decoding time of a spoken paragraph of about 24 s through the analyzer, divided by its length
//   (the model is loaded before the clock starts), and the processor time the process spent meanwhile per second
//   of speech (cpu_ms_per_speech_s: the decoder's cost, which a busy machine's waiting does not inflate);
// - FinalDelay: with audio handed to a classic recognizer at the pace of capture (0.1 s buffers), the time from
//   the end of an utterance's sound to its final result;
// - FinalDelayAfterLongSpeech: the same after the paragraph, from the end of its sound to its last final result
//   (the last line's: where the earlier lines ended does not matter to a listener waiting for it).
// Not measured: the capture's own delay, and the way to the transcript (the recognizer's results as it gives them).
#include "core/AllocatorSetting.h"
#include "platform/speech/PocketsphinxSpeech.h"
#include "platform/speech/RecognitionRequest.h"

#include "support/BenchmarkMain.h"
#include "support/EventLoop.h"
#include "support/speech/SpokenAudio.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <sys/resource.h>
#include <optional>
#include <thread>

using namespace platform::speech;
using platform::audio::AudioFormat;
using testing_support::SpokenAudio;

namespace {

using SteadyClock = std::chrono::steady_clock;

// The processor time the process has used so far, user and system, in seconds.
double processorSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval &t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

const SpokenAudio &paragraph()
{
    static const SpokenAudio audio = SpokenAudio::make(
        QStringLiteral("Every morning the team meets for a short call to plan the day. Each person says what they finished "
                       "yesterday, what they will work on today, and whether anything is blocking them. The meeting "
                       "rarely takes more than fifteen minutes, and afterwards everyone returns to their own tasks. When a "
                       "problem needs more discussion, two or three people stay on the call and solve it together, so "
                       "that nobody else has to wait for an answer longer than necessary."),
        16000);
    return audio;
}

const SpokenAudio &utterance()
{
    static const SpokenAudio audio = SpokenAudio::make(QStringLiteral("Let us move the review to Thursday afternoon."), 16000);
    return audio;
}

void RealTimeFactor(benchmark::State &state)
{
    PocketsphinxSpeech speech(core::Settings::standard());
    const auto buffers = paragraph().buffers(AudioFormat::int16(16000, 1), 1600);
    double decoded = 0, processor = 0;
    for (auto _ : state) {
        auto module = std::make_shared<TranscriberModule>(QStringLiteral("en-US"), TranscriberModule::ReportingOptions{true, true});
        auto analyzer = speech.makeAnalyzer(module);
        core::AsyncStream<platform::audio::AudioBufferPtr> input;
        SteadyClock::time_point began;
        double processorBefore = 0;
        try {
            // The model loads in start: on a busy machine that alone can take many seconds.
            testing_support::await(analyzer->start(input), std::chrono::minutes(5));
            began = SteadyClock::now();
            processorBefore = processorSeconds();
            for (const auto &buffer : buffers)
                input.yield(buffer);
            input.finish();
            testing_support::await(analyzer->finalizeAndFinishThroughEndOfInput(), std::chrono::minutes(5));
        } catch (const std::exception &error) {
            state.SkipWithError(error.what());
            break;
        }
        const double seconds = std::chrono::duration<double>(SteadyClock::now() - began).count();
        state.SetIterationTime(seconds);
        decoded += seconds;
        processor += processorSeconds() - processorBefore;
    }
    state.counters["audio_s"] = paragraph().duration();
    state.counters["cpu_ms_per_speech_s"] = 1000 * processor / state.iterations() / paragraph().duration();
    state.counters["rtf"] = decoded / state.iterations() / paragraph().duration();
}

// Feeds `speech` and then silence at capture pace (each 0.1-s buffer handed over when its last sample would have
// been captured) into a new task of `recognizer`; the seconds from the end of the sound to the last final result,
// or none when no final result came after the sound ended.
std::optional<double> finalDelay(Recognizer &recognizer, const SpokenAudio &speech)
{
    const auto speechBuffers = speech.buffers(AudioFormat::int16(16000, 1), 1600);
    auto request = std::make_shared<RecognitionRequest>(RecognitionRequest::Options{});
    std::atomic<SteadyClock::rep> finalAt = 0;
    const auto task = recognizer.recognitionTask(request, [&](auto result, auto) {
        if (result && result->isFinal)
            finalAt = SteadyClock::now().time_since_epoch().count();
    });
    const auto began = SteadyClock::now();
    auto next = began;
    const auto feed = [&](const platform::audio::AudioBufferPtr &buffer) {
        next += std::chrono::milliseconds(100);
        std::this_thread::sleep_until(next);
        request->append(buffer);
    };
    for (const auto &buffer : speechBuffers)
        feed(buffer);
    const auto spoken = began + std::chrono::duration_cast<SteadyClock::duration>(
                                    std::chrono::duration<double>(speech.soundEnd(0.01f)));
    const auto finalAfterSpeech = [&] { return SteadyClock::time_point(SteadyClock::duration(finalAt.load())) > spoken; };
    auto silence = platform::audio::AudioBuffer::make(AudioFormat::int16(16000, 1), 1600);
    silence->setFrameLength(1600);
    for (int i = 0; i < 50 && !finalAfterSpeech(); ++i)
        feed(silence);
    task->cancel();
    request->endAudio();
    if (!finalAfterSpeech())
        return std::nullopt;
    return std::chrono::duration<double>(SteadyClock::time_point(SteadyClock::duration(finalAt.load())) - spoken).count();
}

// The delay of the last final result after `speech`, over the benchmark's iterations.
void finalDelays(benchmark::State &state, const SpokenAudio &speech)
{
    PocketsphinxSpeech engine(core::Settings::standard());
    const auto recognizer = engine.makeRecognizer(QStringLiteral("en-US"));
    finalDelay(*recognizer, utterance()); // loads the model
    double total = 0;
    int missed = 0;
    for (auto _ : state) {
        const auto delay = finalDelay(*recognizer, speech);
        state.SetIterationTime(delay.value_or(0));
        total += delay.value_or(0);
        missed += delay ? 0 : 1;
    }
    state.counters["speech_s"] = speech.soundEnd(0.01f);
    state.counters["delay_s"] = total / std::max<int>(1, state.iterations() - missed);
    state.counters["missed"] = missed;
}

// After one sentence.
void FinalDelay(benchmark::State &state)
{
    finalDelays(state, utterance());
}

// After a paragraph spoken without a long pause: its last line ends with the speech, however long the lines
// before it were.
void FinalDelayAfterLongSpeech(benchmark::State &state)
{
    finalDelays(state, paragraph());
}

} // namespace

BENCHMARK(RealTimeFactor)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(FinalDelay)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(FinalDelayAfterLongSpeech)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

int main(int argc, char **argv)
{
    // The program's allocator setting, before any thread exists.
    benchmark::AddCustomContext("allocator", core::applyAllocatorSetting().toStdString());
    return testing_support::runBenchmarks(argc, argv);
}
