// The cost of a running meeting, with the session's own code between the parts: a two-way meeting (Japanese to
// English on the computer's sound, English to Japanese on the microphone) on scripted recognizers that make a
// partial result every 0.5 s of audio and finish a line every 2 s, a scripted translation engine, and a real
// store file (synchronous=FULL) in a temporary folder under the working directory: run the program from a folder
// on the disk you want to measure.
//   hourOfTwoWayMeeting: one hour of audio on each channel pushed through the capture callbacks as fast as two
//     capture threads can go (computer sound: 16 kHz mono buffers of 0.1 s; microphone: 48 kHz stereo buffers of
//     2048 frames), while the main thread takes the results, stores, translates and updates the level. Counters:
//     CPU seconds per hour of audio on each capture thread and on the main thread.
//   oneFinalLine: the main thread's work for one final line: the update taken from the stream, the line made,
//     stored and saved, translated, and its stored record updated and saved again, with an observer of the lines.
#include "core/MemorySettings.h"
#include "engine/session/MeetingSession.h"
#include "support/BenchmarkMain.h"
#include "support/EventLoop.h"
#include "support/session/FakeTranscriber.h"
#include "support/translation/FakeTranslationService.h"

#include <QDir>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <atomic>
#include <cmath>
#include <ctime>
#include <numbers>
#include <thread>

using platform::audio::AudioBuffer;
using platform::audio::AudioBufferPtr;
using platform::audio::AudioFormat;
using testing_support::FakeTranscriber;

namespace {

constexpr double hour = 3600;
constexpr double lineSeconds = 2;
constexpr double partialSeconds = 0.5;

double threadCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// The system's clock, except that its uptime is the audio time the capture threads have reached, so the level
// limiter sees the spacing the buffers would have in a real meeting.
class AudioTimeClock final : public core::Clock {
public:
    QDateTime now() const override { return system().now(); }
    core::Duration monotonic() const override { return system().monotonic(); }
    std::uint64_t uptimeNanoseconds() const override { return m_audioNanoseconds.load(std::memory_order_relaxed); }
    TimerId schedule(core::Duration deadline, std::function<void()> fire) override
    {
        return system().schedule(deadline, std::move(fire));
    }
    void cancel(TimerId id) override { system().cancel(id); }

    void reach(std::uint64_t nanoseconds)
    {
        std::uint64_t seen = m_audioNanoseconds.load(std::memory_order_relaxed);
        while (seen < nanoseconds && !m_audioNanoseconds.compare_exchange_weak(seen, nanoseconds)) {
        }
    }

private:
    std::atomic<std::uint64_t> m_audioNanoseconds{1'000'000'000};
};

// A capture whose buffers a benchmark pushes from a thread of its own.
class PushedCapture final : public AudioCapture {
public:
    QCoro::Task<void> start(BufferCallback onBuffer) override
    {
        m_onBuffer = std::move(onBuffer);
        co_return;
    }
    QCoro::Task<void> stop() override
    {
        m_onBuffer = nullptr;
        co_return;
    }
    const BufferCallback &callback() const { return m_onBuffer; }

private:
    BufferCallback m_onBuffer;
};

struct ChannelAudio {
    AudioFormat format;
    int frames;

    double bufferSeconds() const { return frames / format.sampleRate; }
    long framesOf(double seconds) const { return std::lround(seconds * format.sampleRate); }
};

const ChannelAudio computerSound{AudioFormat::float32(16000, 1), 1600};
const ChannelAudio microphone{AudioFormat::float32(48000, 2), 2048};

// A few buffers of a speech-band tone mix, reused round after round.
std::vector<AudioBufferPtr> toneBuffers(const ChannelAudio &audio)
{
    std::vector<AudioBufferPtr> buffers;
    for (int b = 0; b < 8; ++b) {
        auto buffer = AudioBuffer::make(audio.format, audio.frames);
        for (int c = 0; c < audio.format.channelCount; ++c)
            for (int f = 0; f < audio.frames; ++f) {
                const double t = (b * audio.frames + f) / audio.format.sampleRate;
                buffer->floatChannelData(c)[f] = static_cast<float>(
                    0.3 * std::sin(2 * std::numbers::pi * 220 * t) * (1 + std::sin(2 * std::numbers::pi * 0.7 * t)) / 2);
            }
        buffer->setFrameLength(audio.frames);
        buffers.push_back(std::move(buffer));
    }
    return buffers;
}

// A two-way meeting on pushed captures, scripted recognizers and a store file.
struct BenchMeeting {
    BenchMeeting()
    {
        MeetingEnvironment environment;
        environment.makeCapture = [this](AudioSource source) {
            auto capture = std::make_shared<PushedCapture>();
            (source == AudioSource::microphone ? microphoneCapture : computerCapture) = capture;
            return capture;
        };
        environment.makeTranscriber = [this](AppLanguage language) {
            auto transcriber = std::make_shared<FakeTranscriber>(language);
            // The computer's sound is Japanese, the microphone English.
            const ChannelAudio &audio = language == AppLanguage::japanese ? computerSound : microphone;
            transcriber->speakEvery(audio.framesOf(partialSeconds), audio.framesOf(lineSeconds));
            transcribers.push_back(transcriber);
            return transcriber;
        };
        environment.translation = translation;
        environment.clock = &clock;
        environment.settings = &settings;
        session = std::make_unique<MeetingSession>(environment);
        testing_support::await(
            session->start(AppLanguage::japanese, AppLanguage::english, AudioSource::both, context.get()));
        if (session->phase() != MeetingSession::Phase::running)
            throw std::runtime_error("the meeting did not start");
    }

    ~BenchMeeting() { testing_support::await(session->stop()); }

    AudioTimeClock clock;
    core::MemorySettings settings;
    std::shared_ptr<testing_support::FakeTranslationService> translation =
        std::make_shared<testing_support::FakeTranslationService>();
    QTemporaryDir dir{QDir::currentPath() + QStringLiteral("/bench-session-XXXXXX")};
    std::unique_ptr<ModelContext> context =
        ModelContext::open(dir.filePath(QStringLiteral("meetings.sqlite")), {&clock, true, std::chrono::seconds(1)});
    std::shared_ptr<PushedCapture> computerCapture;
    std::shared_ptr<PushedCapture> microphoneCapture;
    std::vector<std::shared_ptr<FakeTranscriber>> transcribers;
    std::unique_ptr<MeetingSession> session;
};

// Pushes `seconds` of audio through a channel's capture callback; returns the thread's CPU seconds.
double pushAudio(const PushedCapture &capture, const ChannelAudio &audio, double seconds, AudioTimeClock &clock)
{
    const auto buffers = toneBuffers(audio);
    const long count = std::lround(seconds / audio.bufferSeconds());
    const double start = threadCpuSeconds();
    for (long i = 0; i < count; ++i) {
        clock.reach(1'000'000'000 + static_cast<std::uint64_t>((i + 1) * audio.bufferSeconds() * 1e9));
        capture.callback()(buffers[static_cast<std::size_t>(i) % buffers.size()]);
    }
    return threadCpuSeconds() - start;
}

void hourOfTwoWayMeeting(benchmark::State &state)
{
    for (auto _ : state) {
        BenchMeeting meeting;
        const int expectedLines = 2 * static_cast<int>(hour / lineSeconds);
        double computerCpu = 0;
        double microphoneCpu = 0;
        std::atomic<int> pushing{2};
        const double mainStart = threadCpuSeconds();
        std::thread computer([&] {
            computerCpu = pushAudio(*meeting.computerCapture, computerSound, hour, meeting.clock);
            --pushing;
        });
        std::thread mic([&] {
            microphoneCpu = pushAudio(*meeting.microphoneCapture, microphone, hour, meeting.clock);
            --pushing;
        });
        // Done when both channels' last lines are final and translated: each pump works through its lines in order.
        const auto lastLinesDone = [&] {
            const auto &lines = meeting.session->lines();
            if (pushing.load() > 0 || lines.size() != expectedLines)
                return false;
            return std::all_of(lines.end() - 2, lines.end(), [](const MeetingSession::Line &line) {
                return line.isFinal && !line.translation.isEmpty();
            });
        };
        const bool done = testing_support::runUntil(lastLinesDone, std::chrono::minutes(30));
        const double mainCpu = threadCpuSeconds() - mainStart;
        computer.join();
        mic.join();
        if (!done) {
            state.SkipWithError("the meeting did not take every line");
            break;
        }
        state.counters["capture_cpu_s_per_h_computer"] = computerCpu;
        state.counters["capture_cpu_s_per_h_microphone"] = microphoneCpu;
        state.counters["main_cpu_s_per_h"] = mainCpu;
        state.counters["lines"] = expectedLines;
    }
}
BENCHMARK(hourOfTwoWayMeeting)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

void oneFinalLine(benchmark::State &state)
{
    BenchMeeting meeting;
    FakeTranscriber &recognizer = *meeting.transcribers.front();
    // A view that reads the lines on every change.
    qsizetype seen = 0;
    QObject::connect(meeting.session.get(), &MeetingSession::linesChanged,
                     [&] { seen += meeting.session->lines().size(); });
    const QString text = QStringLiteral("今日の会議では四半期の数字から始めましょう。");
    for (auto _ : state) {
        recognizer.sendFinal(text);
        testing_support::drainEvents();
    }
    const auto &last = meeting.session->lines().back();
    if (!last.isFinal || last.translation.isEmpty())
        state.SkipWithError("the last line was not translated");
    benchmark::DoNotOptimize(seen);
}
BENCHMARK(oneFinalLine)->Unit(benchmark::kMicrosecond)->Iterations(2000);

} // namespace

int main(int argc, char **argv)
{
    return testing_support::runBenchmarks(argc, argv);
}
