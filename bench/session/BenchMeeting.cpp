/*
 * Wires a meeting session to pushed captures, scripted transcribers and a store file, then feeds
 * it synthetic audio and measures the feeding thread's CPU time. The environment's factories keep
 * each capture and transcriber they make within reach of the caller. start() must come before
 * push(), as a capture has no callback until it is started.
 */
#include "BenchMeeting.h"

#include "support/EventLoop.h"

#include <QDir>

#include <chrono>
#include <cmath>
#include <ctime>
#include <stdexcept>
#include <thread>

using testing_support::FakeTranscriber;

double threadCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

BenchMeeting::BenchMeeting()
    : dir(QDir::currentPath() + QStringLiteral("/bench-session-XXXXXX"))
{
    context = ModelContext::open(dir.filePath(QStringLiteral("meetings.sqlite")), {&clock, true, std::chrono::seconds(1)});
    MeetingEnvironment environment;
    environment.makeCapture = [this](AudioSource source) {
        auto capture = std::make_shared<PushedCapture>();
        (source == AudioSource::microphone ? microphoneCapture : computerCapture) = capture;
        return capture;
    };
    environment.makeTranscriber = [this](AppLanguage language) {
        auto transcriber = std::make_shared<FakeTranscriber>(language);
        // The computer's sound is Japanese, the microphone English.
        const ChannelAudio &audio =
            language == AppLanguage::japanese ? ChannelAudio::computerSound : ChannelAudio::microphone;
        // Counted in the channel's own frames: 0.5 s and 2 s are 8000 and 32000 at 16 kHz, 24000
        // and 96000 at 48 kHz.
        transcriber->speakEvery(audio.framesOf(partialSeconds), audio.framesOf(lineSeconds));
        transcribers.push_back(transcriber);
        return transcriber;
    };
    environment.translation = translation;
    environment.clock = &clock;
    environment.settings = &settings;
    session = std::make_unique<MeetingSession>(environment);
}

BenchMeeting::~BenchMeeting()
{
    // Stops the session while the clock, settings and store it was given still exist: members are
    // destroyed after this body.
    if (session->phase() != MeetingSession::Phase::idle)
        testing_support::await(session->stop());
}

void BenchMeeting::start()
{
    testing_support::await(session->start(AppLanguage::japanese, AppLanguage::english, AudioSource::both, context.get()));
    if (session->phase() != MeetingSession::Phase::running)
        throw std::runtime_error("the meeting did not start");
}

// For 2 s of microphone audio, 46.875 buffers become 47; subtracting 1e-9 keeps rounding error in
// a whole quotient from adding a buffer.
double BenchMeeting::push(const PushedCapture &capture, const ChannelAudio &audio, double seconds, Pace pace)
{
    const auto buffers = audio.toneBuffers();
    // Whole buffers up to at least `seconds`, so the last line of each channel is finished.
    const auto count = static_cast<long>(std::ceil(seconds / audio.bufferSeconds() - 1e-9));
    // Read after the tone is made, so its synthesis is not counted.
    const double start = threadCpuSeconds();
    const auto firstBuffer = std::chrono::steady_clock::now();
    for (long i = 0; i < count; ++i) {
        // This thread stands in for a capture device: at real time it idles until the buffer's audio would exist.
        if (pace == Pace::realTime)
            std::this_thread::sleep_until(firstBuffer + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                                            std::chrono::duration<double>(i * audio.bufferSeconds())));
        // Set before the callback, to the buffer's end: the first 0.1 s buffer moves the clock
        // from 1 s to 1.1 s.
        clock.reach(1'000'000'000 + static_cast<std::uint64_t>((i + 1) * audio.bufferSeconds() * 1e9));
        capture.callback()(buffers[static_cast<std::size_t>(i) % buffers.size()]);
    }
    return threadCpuSeconds() - start;
}
