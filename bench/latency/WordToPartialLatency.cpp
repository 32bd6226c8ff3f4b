// The delay from the end of a spoken word to its partial line on screen, in the real application (its test
// build) on the X server and sound server of scripts/services: an English meeting on the computer's sound, into
// whose sink ("virt") a word spoken by espeak-ng is played, trial after trial.
//
// Each trial reads CLOCK_MONOTONIC just before paplay starts; the word ends at that time plus the offset of the
// WAV's last loud sample. The transcript's row count is polled through the control channel until a row is added:
// that poll's end is the time the partial line was seen, so the figure is late by up to one poll (the poll's round
// trip is measured and printed). The baseline is the floor of the same path in the same trial: a probe records the
// same monitor the application records, through the application's own capture code, and stamps the arrival of the
// buffer that holds the word's last loud sample. The difference is what recognition and the screen add.
//
//   bench_word_latency [--trials N (10)] [--word TEXT ("Hello")]
#include "measure/MonotonicClock.h"
#include "measure/SampleSummary.h"
#include "support/EventLoop.h"
#include "support/audio/PulseAudioControl.h"
#include "support/speech/SpokenAudio.h"
#include "support/testcontrol/AppUnderTest.h"

#include "engine/audio/SystemAudioCapture.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTemporaryDir>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <optional>

using testing_support::AppUnderTest;

namespace {

constexpr std::chrono::seconds patience{60};

// Stamps, on the capture's thread, the arrival of the first and the last buffer louder than a threshold.
class LoudnessProbe {
public:
    explicit LoudnessProbe(float threshold)
        : m_threshold(threshold)
    {
    }

    AudioCapture::BufferCallback callback()
    {
        return [this](const platform::audio::AudioBufferPtr &buffer) {
            if (!buffer)
                return;
            const float *samples = buffer->floatChannelData(0);
            float loudest = 0;
            for (int i = 0; i < buffer->frameLength(); ++i)
                loudest = std::max(loudest, std::abs(samples[i]));
            if (loudest <= m_threshold)
                return;
            const double now = monotonicMilliseconds();
            double unset = 0;
            m_first.compare_exchange_strong(unset, now);
            m_last.store(now);
        };
    }

    void reset()
    {
        m_first.store(0);
        m_last.store(0);
    }
    double first() const { return m_first.load(); }
    double last() const { return m_last.load(); }

private:
    float m_threshold;
    std::atomic<double> m_first{0};
    std::atomic<double> m_last{0};
};

int rows(AppUnderTest &app)
{
    return app.read(QStringLiteral("transcriptView"), QStringLiteral("count")).toInt();
}

bool isFinal(AppUnderTest &app, int row)
{
    return app.read(QStringLiteral("transcriptRow.%1").arg(row), QStringLiteral("isFinal")).toBool();
}

int fail(const char *what, AppUnderTest *app = nullptr)
{
    std::fprintf(stderr, "%s\n%s\n", what, app ? qPrintable(app->errorOutput()) : "");
    return 1;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption({QStringLiteral("trials"), QStringLiteral("Words played (default 10)."), QStringLiteral("N"),
                      QStringLiteral("10")});
    parser.addOption({QStringLiteral("word"), QStringLiteral("What espeak-ng says (default Hello)."),
                      QStringLiteral("TEXT"), QStringLiteral("Hello")});
    parser.process(application);
    const int trials = parser.value(QStringLiteral("trials")).toInt();

    testing_support::PulseAudioControl pulse;
    if (trials < 1 || !pulse.isReachable() || qEnvironmentVariableIsEmpty("DISPLAY"))
        return fail("needs --trials of at least 1, and the sound server and X server of scripts/services");

    // The word, as a WAV whose sound's end is known to the sample.
    QTemporaryDir files;
    const auto word = testing_support::SpokenAudio::make(parser.value(QStringLiteral("word")), 48000);
    const QString wav = files.filePath(QStringLiteral("word.wav"));
    word.writeWav(wav);
    const double soundStart = word.soundStart() * 1000;
    const double soundEnd = word.soundEnd() * 1000;
    std::printf("word \"%s\": sound from %.1f ms to %.1f ms of %.1f ms\n",
                qPrintable(parser.value(QStringLiteral("word"))), soundStart, soundEnd, word.duration() * 1000);

    // The probe records what the application records: the default output's monitor, 16 kHz mono.
    LoudnessProbe probe(0.05f * word.peak());
    SystemAudioCapture probeCapture;
    testing_support::await(probeCapture.start(probe.callback()));

    // An English meeting on the computer's sound.
    QTemporaryDir home;
    AppUnderTest app(QStringLiteral(ORVINTA_TEST_APP), AppUnderTest::environmentIn(home.path()));
    if (!app.start() || !AppUnderTest::waitUntil([&] { return app.isShown(QStringLiteral("primaryButton")); }))
        return fail("the application did not start", &app);
    if (!app.choose(QStringLiteral("spokenLanguageMenu"), QStringLiteral("spokenLanguage.en"))
        || !app.choose(QStringLiteral("subtitleLanguageMenu"), QStringLiteral("subtitleLanguage.en"))
        || !app.choose(QStringLiteral("audioSourceMenu"), QStringLiteral("audioSource.system")))
        return fail("the meeting could not be set up", &app);
    const auto primaryReads = [&](const QString &title) {
        return app.read(QStringLiteral("primaryButton"), QStringLiteral("text")).toString() == title
            && app.find(QStringLiteral("primaryButton")).value(QStringLiteral("enabled")).toBool();
    };
    if (!AppUnderTest::waitUntil([&] { return primaryReads(QStringLiteral("Start")); }, patience)
        || !app.click(QStringLiteral("primaryButton"))
        || !AppUnderTest::waitUntil([&] { return app.isShown(QStringLiteral("listeningText")); }, patience))
        return fail("the meeting did not start", &app);

    std::vector<double> lineDelays, finalDelays, arrivalFloors, onsetFloors, pollTrips;
    for (int trial = 1; trial <= trials; ++trial) {
        const int before = rows(app);
        probe.reset();
        const double played = monotonicMilliseconds();
        pulse.play(QStringLiteral("virt"), wav);
        const double wordEnd = played + soundEnd;

        int polls = 0;
        double seen = 0;
        const double pollingFrom = monotonicMilliseconds();
        if (!AppUnderTest::waitUntil(
                [&] {
                    ++polls;
                    if (rows(app) <= before)
                        return false;
                    seen = monotonicMilliseconds();
                    return true;
                },
                patience))
            return fail("no line for the word", &app);
        const double pollTrip = (seen - pollingFrom) / polls;
        const bool firstSeenFinal = isFinal(app, before);

        // The trial ends when the word has been played and its line is final.
        double finalSeen = 0;
        if (!AppUnderTest::waitUntil(
                [&] {
                    if (!isFinal(app, rows(app) - 1))
                        return false;
                    finalSeen = monotonicMilliseconds();
                    return true;
                },
                patience)
            || !AppUnderTest::waitUntil([&] { return pulse.playbacksFinished(); }, patience))
            return fail("the word's line did not become final", &app);
        if (probe.last() == 0)
            return fail("the probe heard nothing: is the default sink virt?");

        lineDelays.push_back(seen - wordEnd);
        finalDelays.push_back(finalSeen - wordEnd);
        arrivalFloors.push_back(probe.last() - wordEnd);
        onsetFloors.push_back(probe.first() - (played + soundStart));
        pollTrips.push_back(pollTrip);
        std::printf("trial %d partial_line_ms=%.1f final_line_ms=%.1f audio_arrival_ms=%.1f onset_arrival_ms=%.1f "
                    "poll_ms=%.2f polls=%d first_seen_final=%s text=\"%s\"\n",
                    trial, lineDelays.back(), finalDelays.back(), arrivalFloors.back(), onsetFloors.back(), pollTrip,
                    polls, firstSeenFinal ? "yes" : "no",
                    qPrintable(app.read(QStringLiteral("transcriptRow.%1").arg(rows(app) - 1), QStringLiteral("original")).toString()));
        std::fflush(stdout);
    }

    app.click(QStringLiteral("primaryButton"));
    AppUnderTest::waitUntil([&] { return primaryReads(QStringLiteral("Start")); }, patience);
    app.quit();
    testing_support::await(probeCapture.stop());

    std::printf("result word_end_to_partial_line %s\n", SampleSummary::of(lineDelays).describe("ms").c_str());
    std::printf("result word_end_to_final_line %s\n", SampleSummary::of(finalDelays).describe("ms").c_str());
    std::printf("result baseline_word_end_to_capture %s\n", SampleSummary::of(arrivalFloors).describe("ms").c_str());
    std::printf("result baseline_onset_to_capture %s\n", SampleSummary::of(onsetFloors).describe("ms").c_str());
    std::printf("result poll_round_trip %s\n", SampleSummary::of(pollTrips).describe("ms").c_str());
    return 0;
}
