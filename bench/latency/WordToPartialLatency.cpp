// The delay from the end of a spoken word to that word on screen, in the real application (its test build) on
// the X server and sound server of scripts/services: an English meeting on the computer's sound, into whose sink
// ("virt") a sentence spoken by festival is played, trial after trial, after one untimed warm-up. The sentence
// opens with a word and a pause ("Hello. Good morning everyone."); the word is that first word.
//
// Measured: word end to the moment the transcript's new row shows the word itself (its text holds the word as a
// whole word). The recognizer often shows a first guess before the word has ended ("the", "how"), so the new row's
// first appearance is printed too (first_row), but it is not when the word was shown. Each trial reads
// CLOCK_MONOTONIC just before paplay starts; the word ends at that time plus the offset of the WAV's last loud
// sample before the first pause. The row is polled through the control channel, so a figure is late by up to one
// poll (the poll's round trip is measured and printed). Not measured: when the pixels reach the screen after the
// row's text changed (a frame of the software renderer, a few ms), nor the panel.
//
// The baseline is the floor of the same path in the same trial: a probe records the monitor the application
// records, through the application's own capture code, and stamps the arrival of the buffer that holds the word's
// last loud sample: nothing that listens can know the word has ended before then. Also printed: word end to the
// line's final form (the recognizer ends a line on a pause, so this includes the pause it waits for).
//
//   bench_word_latency [--trials N (10)] [--text TEXT ("Hello. Good morning everyone.")] [--app PATH]
#include "app/BenchFailure.h"
#include "app/LoudnessProbe.h"
#include "app/MeetingInApp.h"
#include "measure/MonotonicClock.h"
#include "measure/SampleSummary.h"
#include "support/EventLoop.h"
#include "support/audio/PulseAudioControl.h"
#include "support/speech/SpokenAudio.h"
#include "support/testcontrol/AppUnderTest.h"

#include "engine/audio/SystemAudioCapture.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <utility>
#include <vector>

using bench::fail;
using testing_support::AppUnderTest;

namespace {

constexpr std::chrono::seconds patience{60};

using MeetingInApp::lastRowIsFinal;
using MeetingInApp::rows;

struct Trial {
    double wordShown = 0;    // word end to the new row seen holding the word
    double firstRow = 0;     // word end to the new row seen, whatever it held
    double finalLine = 0;    // word end to the last row seen final
    double wordArrival = 0;  // word end to the arrival of its last loud buffer at the probe
    double onsetArrival = 0; // sound start to the arrival of the first loud buffer
    double pollTrip = 0;     // one poll's round trip through the control channel
    double bufferMilliseconds = 0;
    int polls = 0;
    bool firstSeenFinal = false;
    bool missed = false; // the row never showed the word
    QString text;
};

struct Word {
    QRegularExpression shown; // the word, whole, in any case
    QString wav;
    double soundStart; // ms from the file's start
    double wordEnd;
    float threshold; // a loud sample's magnitude
};

std::optional<Trial> runTrial(AppUnderTest &app, testing_support::PulseAudioControl &pulse, LoudnessProbe &probe,
                              const Word &word)
{
    // A trial starts with every line final, so the word makes a new row.
    if (!AppUnderTest::waitUntil([&] { return lastRowIsFinal(app); }, patience))
        return std::nullopt;
    const int before = rows(app);
    probe.take();
    const double played = monotonicMilliseconds();
    pulse.play(QStringLiteral("virt"), word.wav);
    const double wordEnd = played + word.wordEnd;

    Trial trial;
    double firstRow = 0;
    double seen = 0;
    const QString row = QStringLiteral("transcriptRow.%1").arg(before);
    const double pollingFrom = monotonicMilliseconds();
    if (!AppUnderTest::waitUntil(
            [&] {
                ++trial.polls;
                if (rows(app) <= before)
                    return false;
                const double now = monotonicMilliseconds();
                if (firstRow == 0)
                    firstRow = now;
                if (!word.shown.match(app.read(row, QStringLiteral("original")).toString()).hasMatch()) {
                    // A row that became final without the word never shows it: the trial missed the word.
                    trial.missed = app.read(row, QStringLiteral("isFinal")).toBool();
                    return trial.missed;
                }
                seen = now;
                return true;
            },
            patience))
        return std::nullopt;
    trial.pollTrip = (monotonicMilliseconds() - pollingFrom) / trial.polls;
    trial.wordShown = trial.missed ? 0 : seen - wordEnd;
    trial.firstRow = firstRow - wordEnd;
    trial.firstSeenFinal = app.read(row, QStringLiteral("isFinal")).toBool();

    // The trial ends when the sentence has been played and its lines are final.
    double finalSeen = 0;
    if (!AppUnderTest::waitUntil(
            [&] {
                if (!lastRowIsFinal(app))
                    return false;
                finalSeen = monotonicMilliseconds();
                return true;
            },
            patience)
        || !AppUnderTest::waitUntil([&] { return pulse.playbacksFinished(); }, patience))
        return std::nullopt;
    trial.finalLine = finalSeen - wordEnd;
    const auto heard = HeardSound::of(probe.take(), word.threshold, 0.15);
    if (!heard)
        return std::nullopt;
    trial.wordArrival = heard->firstStretchEnd - wordEnd;
    trial.onsetArrival = heard->onset - (played + word.soundStart);
    trial.bufferMilliseconds = heard->bufferMilliseconds;
    trial.text = app.read(row, QStringLiteral("original")).toString();
    return trial;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption({QStringLiteral("trials"), QStringLiteral("Timed plays (default 10)."), QStringLiteral("N"),
                      QStringLiteral("10")});
    parser.addOption({QStringLiteral("text"), QStringLiteral("What festival says; its first word is timed."),
                      QStringLiteral("TEXT"), QStringLiteral("Hello. Good morning everyone.")});
    MeetingInApp::addAppOption(parser);
    parser.process(application);
    const int trials = parser.value(QStringLiteral("trials")).toInt();

    testing_support::PulseAudioControl pulse;
    if (trials < 1 || !pulse.isReachable() || qEnvironmentVariableIsEmpty("DISPLAY"))
        return fail("needs --trials of at least 1, and the sound server and X server of scripts/services");

    // The sentence, as a WAV whose first word's end is known to the sample.
    QTemporaryDir files;
    const auto speech = testing_support::SpokenAudio::make(parser.value(QStringLiteral("text")), 48000);
    const QString timedWord = parser.value(QStringLiteral("text")).section(QLatin1Char(' '), 0, 0).remove(
        QRegularExpression(QStringLiteral("[^\\w']")));
    const Word word{QRegularExpression(QStringLiteral("\\b%1\\b").arg(QRegularExpression::escape(timedWord)),
                                       QRegularExpression::CaseInsensitiveOption),
                    files.filePath(QStringLiteral("speech.wav")), speech.soundStart() * 1000,
                    speech.firstPause() * 1000, 0.05f * speech.peak()};
    speech.writeWav(word.wav);
    std::printf("timed word \"%s\"; text \"%s\": sound from %.1f ms, first word ends at %.1f ms, sound ends at %.1f ms of %.1f ms\n",
                qPrintable(timedWord), qPrintable(parser.value(QStringLiteral("text"))), word.soundStart, word.wordEnd,
                speech.soundEnd() * 1000, speech.duration() * 1000);

    // The probe records what the application records: the default output's monitor, 16 kHz mono.
    LoudnessProbe probe;
    SystemAudioCapture probeCapture;
    testing_support::await(probeCapture.start(probe.callback()));

    // An English meeting on the computer's sound.
    QTemporaryDir home;
    AppUnderTest app(MeetingInApp::appPath(parser), AppUnderTest::environmentIn(home.path()));
    if (!MeetingInApp::launchForComputerSound(app))
        return fail("the application did not start, or the meeting could not be set up", &app);
    if (!MeetingInApp::start(app))
        return fail("the meeting did not start", &app);

    // The first play wakes the idle sink and the recognizer: not timed.
    if (!runTrial(app, pulse, probe, word))
        return fail("no final line for the warm-up play", &app);
    std::vector<double> wordsShown, firstRows, finalLines, wordArrivals, onsetArrivals, pollTrips;
    for (int number = 1; number <= trials; ++number) {
        const auto trial = runTrial(app, pulse, probe, word);
        if (!trial)
            return fail("no final line for the sentence, or the probe heard nothing (is the default sink virt?)",
                        &app);
        if (!trial->missed)
            wordsShown.push_back(trial->wordShown);
        firstRows.push_back(trial->firstRow);
        finalLines.push_back(trial->finalLine);
        wordArrivals.push_back(trial->wordArrival);
        onsetArrivals.push_back(trial->onsetArrival);
        pollTrips.push_back(trial->pollTrip);
        std::printf("trial %d word_shown_ms=%s first_row_ms=%.1f final_line_ms=%.1f word_end_arrival_ms=%.1f onset_arrival_ms=%.1f "
                    "probe_buffer_ms=%.1f poll_ms=%.2f polls=%d first_seen_final=%s text=\"%s\"\n",
                    number, trial->missed ? "missed" : qPrintable(QString::number(trial->wordShown, 'f', 1)),
                    trial->firstRow, trial->finalLine, trial->wordArrival, trial->onsetArrival,
                    trial->bufferMilliseconds, trial->pollTrip, trial->polls, trial->firstSeenFinal ? "yes" : "no",
                    qPrintable(trial->text));
        std::fflush(stdout);
    }

    MeetingInApp::stop(app);
    app.quit();
    testing_support::await(probeCapture.stop());

    std::printf("result word_end_to_word_shown %s missed=%d\n", SampleSummary::of(wordsShown).describe("ms").c_str(),
                trials - static_cast<int>(wordsShown.size()));
    std::printf("result word_end_to_first_row %s\n", SampleSummary::of(firstRows).describe("ms").c_str());
    std::printf("result word_end_to_final_line %s\n", SampleSummary::of(finalLines).describe("ms").c_str());
    std::printf("result baseline_word_end_to_capture %s\n", SampleSummary::of(wordArrivals).describe("ms").c_str());
    std::printf("result baseline_onset_to_capture %s\n", SampleSummary::of(onsetArrivals).describe("ms").c_str());
    std::printf("result poll_round_trip %s\n", SampleSummary::of(pollTrips).describe("ms").c_str());
    return 0;
}
