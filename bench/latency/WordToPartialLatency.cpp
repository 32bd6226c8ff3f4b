// The delay from the end of a spoken word to that word on screen, in the real application (its test build) on
// the X server and sound server of scripts/services: an English meeting on the computer's sound, into whose sink
// ("virt") a sentence spoken by festival is played, trial after trial, after one untimed warm-up. The sentence
// opens with a word and a pause ("Hello. Good morning everyone."); the word is that first word.
//
// Measured, twice in each trial, from the word's end (CLOCK_MONOTONIC read just before paplay starts, plus the
// offset of the WAV's last loud sample before the first pause):
// - word_shown: to the moment the application drew the first frame with the word in the transcript's new row:
//   the row's text is read through the control channel every --poll-ms (1 ms; the period, with the round trip, is
//   printed) until it has the word as a whole word, with the window's frame count after each read that did not;
//   the first frame drawn after the last such read is the word's, and the channel tells when it was drawn. A frame
//   drawn between that read and the one that found the word (a window of one period) may have come just before
//   the word: that trial is then early by one frame (about one trial in ten). The moment the text itself was seen
//   is printed too (word_in_row): the frame comes up to one frame's wait after it.
//   The recognizer often shows a first guess before the word has ended ("the", "how"), so the new row's first
//   appearance is printed too (first_row), but it is not the word.
// - word_drawn, the outside timing: to the moment the row's pixels changed to what they show just after the
//   channel saw the word (40 ms later: its frame has been drawn), as the X server stamped that drawing in its
//   DAMAGE report (ScreenAreaChanges, on the transcript's area). Printed side by side with word_shown, and their
//   difference in %: the X server has the pixels once the frame the application drew has reached it.
// Not measured: a monitor's own delay after the X server (there is none under Xvfb), nor the panel. The 1-ms
// reads cost the application's main thread a little while it waits for the word; both timings pay it alike.
// --pictures DIR keeps each trial's row, before and with the word, as row-N.png, to see what was matched.
//
// The baseline is the floor of the same path in the same trial: a probe records the monitor the application
// records, through the application's own capture code, and stamps the arrival of the buffer that holds the word's
// last loud sample: nothing that listens can know the word has ended before then. Also printed: word end to the
// line's final form (the recognizer ends a line on a pause, so this includes the pause it waits for).
//
//   bench_word_latency [--trials N (10)] [--text TEXT ("Hello. Good morning everyone.")] [--poll-ms MS (1)]
//                      [--pictures DIR] [--app PATH]
#include "app/BenchFailure.h"
#include "app/LoudnessProbe.h"
#include "app/MeetingInApp.h"
#include "latency/ScreenAreaChanges.h"
#include "measure/MonotonicClock.h"
#include "measure/SampleSummary.h"
#include "support/EventLoop.h"
#include "support/audio/PulseAudioControl.h"
#include "support/speech/SpokenAudio.h"
#include "support/testcontrol/AppUnderTest.h"

#include "engine/audio/SystemAudioCapture.h"

#include <QCommandLineParser>
#include <QJsonArray>
#include <QCoreApplication>
#include <QEventLoop>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

using bench::fail;
using testing_support::AppUnderTest;

namespace {

constexpr std::chrono::seconds patience{60};
// How long after the channel saw the word its row's pixels are taken as the word's: a frame or two later.
constexpr double settle = 40;

using MeetingInApp::lastRowIsFinal;
using MeetingInApp::rows;

struct Trial {
    double wordShown = NAN;  // word end to the application's first frame with the word in the new row
    double wordInRow = 0;    // word end to the new row seen holding the word
    double wordDrawn = NAN;  // word end to the row's pixels showing it, by the X server's clock
    int rowChanges = 0;      // drawings that changed the row's pixels until then
    QImage pictures;         // the row before and when it showed the word
    double firstRow = 0;     // word end to the new row seen, whatever it held
    double finalLine = 0;    // word end to the last row seen final
    double wordArrival = 0;  // word end to the arrival of its last loud buffer at the probe
    double onsetArrival = 0; // sound start to the arrival of the first loud buffer
    double pollTrip = 0;     // from one read of the row to the next (the wait and the round trip)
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

// An item's place on the screen (empty when it is not shown).
QRect placeOf(AppUnderTest &app, const QString &object)
{
    const QJsonObject found = app.find(object);
    if (!found.value(QStringLiteral("visible")).toBool())
        return {};
    return QRectF(found.value(QStringLiteral("x")).toDouble(), found.value(QStringLiteral("y")).toDouble(),
                  found.value(QStringLiteral("width")).toDouble(), found.value(QStringLiteral("height")).toDouble())
        .toAlignedRect();
}

// Looks at `condition` every `interval` (the event loop runs in between) until it holds; false after `patience`.
bool pollEvery(std::chrono::milliseconds interval, const std::function<bool()> &condition)
{
    const double until = monotonicMilliseconds() + std::chrono::milliseconds(patience).count();
    while (!condition()) {
        if (monotonicMilliseconds() > until)
            return false;
        QEventLoop pause;
        QTimer::singleShot(interval, Qt::PreciseTimer, &pause, &QEventLoop::quit);
        pause.exec();
    }
    return true;
}

std::optional<Trial> runTrial(AppUnderTest &app, testing_support::PulseAudioControl &pulse, LoudnessProbe &probe,
                              ScreenAreaChanges &screen, const Word &word, std::chrono::milliseconds pollInterval)
{
    // A trial starts with every line final, so the word makes a new row.
    if (!AppUnderTest::waitUntil([&] { return lastRowIsFinal(app); }, patience))
        return std::nullopt;
    const int before = rows(app);
    const QRect view = placeOf(app, QStringLiteral("transcriptView"));
    screen.start(view);
    probe.take();
    const double played = monotonicMilliseconds();
    pulse.play(QStringLiteral("virt"), word.wav);
    const double wordEnd = played + word.wordEnd;

    Trial trial;
    double firstRow = 0;
    double seen = 0;
    qint64 framesBefore = -1; // the window's frames after the last read that found no word
    QRect rowPlace;
    const auto countFrames = [&] {
        framesBefore = app.find(QStringLiteral("transcriptView")).value(QStringLiteral("frames")).toInteger(-1);
    };
    const QString row = QStringLiteral("transcriptRow.%1").arg(before);
    const double pollingFrom = monotonicMilliseconds();
    if (!pollEvery(
            pollInterval,
            [&] {
                ++trial.polls;
                if (rows(app) <= before) {
                    countFrames();
                    return false;
                }
                const double now = monotonicMilliseconds();
                if (firstRow == 0)
                    firstRow = now;
                if (!word.shown.match(app.read(row, QStringLiteral("original")).toString()).hasMatch()) {
                    // A row that became final without the word never shows it: the trial missed the word.
                    trial.missed = app.read(row, QStringLiteral("isFinal")).toBool();
                    countFrames();
                    return trial.missed;
                }
                seen = now;
                rowPlace = placeOf(app, row);
                return true;
            }))
        return std::nullopt;
    trial.pollTrip = (monotonicMilliseconds() - pollingFrom) / trial.polls;
    trial.wordInRow = trial.missed ? 0 : seen - wordEnd;
    // The first frame drawn after the last read without the word: the one that shows it.
    if (!trial.missed && framesBefore >= 0) {
        QJsonArray frameTimes;
        AppUnderTest::waitUntil(
            [&] {
                frameTimes = app.request({{QStringLiteral("command"), QStringLiteral("frameTimes")},
                                          {QStringLiteral("object"), QStringLiteral("transcriptView")},
                                          {QStringLiteral("after"), framesBefore}})
                                 .value(QStringLiteral("times"))
                                 .toArray();
                return !frameTimes.isEmpty();
            },
            patience);
        if (!frameTimes.isEmpty())
            trial.wordShown = frameTimes.first().toDouble() - wordEnd;
    }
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
    const auto drawn = screen.stop().showingSince(rowPlace & view, seen + settle, &trial.rowChanges, &trial.pictures);
    if (drawn && !trial.missed)
        trial.wordDrawn = *drawn - wordEnd;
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
    parser.addOption({QStringLiteral("pictures"), QStringLiteral("A folder for each trial's row, before and with the word."),
                      QStringLiteral("DIR")});
    parser.addOption({QStringLiteral("poll-ms"), QStringLiteral("Milliseconds between reads of the row (default 1)."),
                      QStringLiteral("MS"), QStringLiteral("1")});
    MeetingInApp::addAppOption(parser);
    parser.process(application);
    const int trials = parser.value(QStringLiteral("trials")).toInt();
    const std::chrono::milliseconds pollInterval{parser.value(QStringLiteral("poll-ms")).toInt()};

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

    ScreenAreaChanges screen;
    if (!screen.valid())
        return fail("the X server has no DAMAGE extension, or cannot be reached");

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
    if (!runTrial(app, pulse, probe, screen, word, pollInterval))
        return fail("no final line for the warm-up play", &app);
    std::vector<double> wordsDrawn, differences;
    std::vector<double> wordsShown, wordsInRow, firstRows, finalLines, wordArrivals, onsetArrivals, pollTrips;
    for (int number = 1; number <= trials; ++number) {
        const auto trial = runTrial(app, pulse, probe, screen, word, pollInterval);
        if (!trial)
            return fail("no final line for the sentence, or the probe heard nothing (is the default sink virt?)",
                        &app);
        if (!trial->missed && !std::isnan(trial->wordShown)) {
            wordsShown.push_back(trial->wordShown);
            wordsInRow.push_back(trial->wordInRow);
        }
        if (parser.isSet(QStringLiteral("pictures")))
            trial->pictures.save(QStringLiteral("%1/row-%2.png").arg(parser.value(QStringLiteral("pictures"))).arg(number));
        const bool drawn = !std::isnan(trial->wordDrawn) && !std::isnan(trial->wordShown);
        if (drawn) {
            wordsDrawn.push_back(trial->wordDrawn);
            differences.push_back(100 * (trial->wordShown - trial->wordDrawn) / trial->wordDrawn);
        }
        firstRows.push_back(trial->firstRow);
        finalLines.push_back(trial->finalLine);
        wordArrivals.push_back(trial->wordArrival);
        onsetArrivals.push_back(trial->onsetArrival);
        pollTrips.push_back(trial->pollTrip);
        std::printf("trial %d word_shown_ms=%s word_in_row_ms=%.1f word_drawn_ms=%s shown_vs_drawn=%s row_changes=%d first_row_ms=%.1f final_line_ms=%.1f word_end_arrival_ms=%.1f onset_arrival_ms=%.1f "
                    "probe_buffer_ms=%.1f poll_ms=%.2f polls=%d first_seen_final=%s text=\"%s\"\n",
                    number, trial->missed ? "missed" : qPrintable(QString::number(trial->wordShown, 'f', 1)), trial->wordInRow,
                    drawn ? qPrintable(QString::number(trial->wordDrawn, 'f', 1)) : "none",
                    drawn ? qPrintable(QString::asprintf("%+.1f%%", differences.back())) : "-", trial->rowChanges,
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
    std::printf("result word_end_to_word_in_row %s (the row's text, before its frame)\n",
                SampleSummary::of(wordsInRow).describe("ms").c_str());
    std::printf("result word_end_to_word_drawn %s (the X server's DAMAGE stamps) none=%d\n",
                SampleSummary::of(wordsDrawn).describe("ms").c_str(), trials - static_cast<int>(wordsDrawn.size()));
    if (!wordsShown.empty() && !wordsDrawn.empty()) {
        const double shown = SampleSummary::of(wordsShown).median;
        const double drawnMedian = SampleSummary::of(wordsDrawn).median;
        std::printf("result shown_vs_drawn medians %.1f / %.1f ms: %+.1f%%; per trial %s\n", shown, drawnMedian,
                    100 * (shown - drawnMedian) / drawnMedian, SampleSummary::of(differences).describe("%").c_str());
    }
    std::printf("result word_end_to_first_row %s\n", SampleSummary::of(firstRows).describe("ms").c_str());
    std::printf("result word_end_to_final_line %s\n", SampleSummary::of(finalLines).describe("ms").c_str());
    std::printf("result baseline_word_end_to_capture %s\n", SampleSummary::of(wordArrivals).describe("ms").c_str());
    std::printf("result baseline_onset_to_capture %s\n", SampleSummary::of(onsetArrivals).describe("ms").c_str());
    std::printf("result poll_period %s\n", SampleSummary::of(pollTrips).describe("ms").c_str());
    return 0;
}
