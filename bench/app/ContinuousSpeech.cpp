// What a meeting costs when the speaker goes on and on, in the real application (its test build) on the X server
// and sound server of scripts/services: an English meeting on the computer's sound, into whose sink ("virt") a
// long stretch of festival speech is played in one go, in two phases of one run, each with a freshly started
// application: "continuous", sentences one after the other with short pauses (--gap, 0.4 s, as festival leaves
// between the sentences of a paragraph), and "paused", the same sentences with 1.5-s pauses; each phase --minutes
// long (10).
//
// While the speech plays, every --sample seconds (30): the resident memory (VmRSS), the main thread's share of one
// core over the last interval (where the transcript and panel are laid out and drawn), the recognizer thread's
// share (near 100 % it cannot keep up with the speech: lines then come later and later), and the lines the store file
// holds (read from meetings.sqlite with a read-only connection, polled every 250 ms: a line counts as stored when
// it is first seen there). Per phase: lines stored per minute, the memory and main-thread share in the first and
// the last two minutes and their trend per minute (least squares), and
// - the storage delay of each line: from the end of its speech to the moment it was first seen stored. A line's
//   speech is taken to end when the next line's first text arrived (the line's "timestamp" in the store), the
//   last line's at the end of the sound; so the figure leaves out the next line's recognition delay (tens of ms);
// - end of speech to last line final: from the end of the sound until the transcript's last row is final (polled
//   through the control channel once the player has ended, every 10 ms or so);
// - end of speech to last line stored: from the end of the sound until the store holds every transcript row,
//   all final (late by up to one 250-ms look);
// - when the player ended after the end of the sound: a check from outside of the time the sound is taken to end
//   (the reading of the clock before the player starts, plus the sound's end in the file); the player ends once
//   the sound server has played all of it, the file's trailing silence included;
// - heard end to last line final: from the arrival of the last loud buffer at a recorder beside the application
//   (it records the same monitor through the application's capture code: see LoudnessProbe) until the last row is
//   final: the recognizer's part, without the sound server's delay;
// - heard start after sound start: the same recorder's first loud buffer against the sound's start in the file,
//   counted from the reading of the clock before the player starts: how late the sound server began to play it
//   (beside "heard end after sound end", it tells a late start from a delay that grew while it played);
// - played end to last line final: from the end of the sound as the sound server played it (the recorder's first
//   loud buffer plus the sound's length in the file) until the last row is final: end of speech to last line
//   final without the player's own start-up, which the clock reading before it starts leaves in.
// Not measured: the drawing threads (the software renderer draws on the main thread), translation (English to
// English: none).
//
//   bench_continuous_speech [--minutes N (10)] [--gap S (0.4)] [--sample S (30)] [--phases continuous,paused]
//                           [--app PATH]
#include "app/BenchFailure.h"
#include "app/LoudnessProbe.h"
#include "app/MeetingInApp.h"
#include "app/ProcessFigures.h"
#include "measure/LinearTrend.h"
#include "measure/MonotonicClock.h"
#include "measure/SampleSummary.h"
#include "support/EventLoop.h"
#include "support/audio/PulseAudioControl.h"
#include "support/speech/SpokenAudio.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "engine/audio/SystemAudioCapture.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <vector>

using bench::fail;
using testing_support::AppUnderTest;
using testing_support::SpokenAudio;

namespace {

const QStringList sentences{
    QStringLiteral("Good morning everyone and thank you for joining the call today."),
    QStringLiteral("Let us start with the numbers from the last quarter."),
    QStringLiteral("Sales went up in every region and the new product did better than we hoped."),
    QStringLiteral("The team in the north finished the project two weeks early."),
    QStringLiteral("We still have some work to do on the support side."),
    QStringLiteral("Customers told us that the waiting time on the phone is too long."),
    QStringLiteral("So we plan to hire more people in the spring."),
    QStringLiteral("Next we look at the plans for the coming months."),
    QStringLiteral("The office will move to the new building in June."),
    QStringLiteral("Please make sure that your desk is packed by the end of May."),
    QStringLiteral("The budget for next year is not final yet."),
    QStringLiteral("I will send the draft to all of you by Friday."),
    QStringLiteral("If you have questions about it please write to me."),
    QStringLiteral("Now I would like to hand over to our guest from the design team."),
    QStringLiteral("She will show us what the new website is going to look like."),
    QStringLiteral("After that we will have a short break of ten minutes."),
};

// The store's lines as first seen: the line's first-text time (ms since 1970) and when it was seen stored.
struct StoredLine {
    qint64 id = 0;
    qint64 timestamp = 0;
    qint64 seen = 0;
};

// Reads new lines of the application's store file, read-only, each time it is asked.
class StoreWatch {
public:
    explicit StoreWatch(QString path) : m_path(std::move(path)) {}
    ~StoreWatch()
    {
        if (m_db)
            sqlite3_close(m_db);
    }

    // Adds the lines stored since the last look, at most every 250 ms; false when the file cannot be read yet.
    bool look()
    {
        const double now = monotonicMilliseconds();
        if (now < m_lastLook + 250)
            return m_db != nullptr;
        m_lastLook = now;
        if (!m_db && (!QFile::exists(m_path)
                      || sqlite3_open_v2(m_path.toUtf8().constData(), &m_db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)) {
            if (m_db)
                sqlite3_close(m_db);
            m_db = nullptr;
            return false;
        }
        sqlite3_busy_timeout(m_db, 50);
        sqlite3_stmt *query = nullptr;
        if (sqlite3_prepare_v2(m_db, "SELECT id, timestamp FROM meeting_line WHERE id > ? ORDER BY id", -1, &query,
                               nullptr)
            != SQLITE_OK)
            return false;
        sqlite3_bind_int64(query, 1, m_lines.empty() ? 0 : m_lines.back().id);
        const qint64 seen = QDateTime::currentMSecsSinceEpoch();
        while (sqlite3_step(query) == SQLITE_ROW)
            m_lines.push_back({sqlite3_column_int64(query, 0), sqlite3_column_int64(query, 1), seen});
        sqlite3_finalize(query);
        return true;
    }
    const std::vector<StoredLine> &lines() const { return m_lines; }

private:
    QString m_path;
    sqlite3 *m_db = nullptr;
    double m_lastLook = 0;
    std::vector<StoredLine> m_lines;
};

struct Sample {
    double minute = 0;
    long residentKiB = 0;
    double mainPercent = 0; // over the interval before the sample
    double recognizerPercent = 0;
    size_t storedLines = 0;
};

// The processor time used so far by the main thread and by the recognizer's thread.
struct ThreadSeconds {
    double main = 0;
    double recognizer = 0;

    static ThreadSeconds of(long long pid)
    {
        ThreadSeconds seconds;
        for (const auto &thread : ProcessFigures::threadTimes(pid)) {
            if (thread.tid == pid)
                seconds.main = thread.cpuSeconds;
            else if (thread.name == QLatin1String("speech-engine"))
                seconds.recognizer += thread.cpuSeconds;
        }
        return seconds;
    }
};

struct Window {
    double memoryMiB = 0;
    double mainPercent = 0;
};

// The mean of the samples in minutes [from, to).
Window meanOver(const std::vector<Sample> &samples, double from, double to)
{
    Window mean;
    int count = 0;
    for (const auto &sample : samples) {
        if (sample.minute > from && sample.minute <= to) {
            mean.memoryMiB += sample.residentKiB / 1024.0;
            mean.mainPercent += sample.mainPercent;
            ++count;
        }
    }
    if (count > 0) {
        mean.memoryMiB /= count;
        mean.mainPercent /= count;
    }
    return mean;
}

bool runPhase(const char *phase, const QString &program, testing_support::PulseAudioControl &pulse,
              LoudnessProbe &probe, const QString &wav, double soundStart, double soundEnd, float loud,
              double minutes, double sampleSeconds)
{
    QTemporaryDir home;
    AppUnderTest app(program, AppUnderTest::environmentIn(home.path()));
    if (!MeetingInApp::launchForComputerSound(app) || !MeetingInApp::start(app)) {
        fail("the application did not start, or the meeting could not be set up", &app);
        return false;
    }
    const long long pid = app.process().processId();
    StoreWatch store(QDir(home.path()).filePath(QStringLiteral("data/Orvinta/meetings.sqlite")));

    std::vector<Sample> samples;
    ThreadSeconds previous = ThreadSeconds::of(pid);
    probe.take();
    std::vector<LoudnessProbe::Arrival> arrivals;
    const double played = monotonicMilliseconds();
    const qint64 playedWall = QDateTime::currentMSecsSinceEpoch();
    pulse.play(QStringLiteral("virt"), wav);
    double nextSample = played + sampleSeconds * 1000;
    AppUnderTest::waitUntil(
        [&] {
            store.look();
            const double now = monotonicMilliseconds();
            if (now >= nextSample) {
                const auto taken = probe.take();
                arrivals.insert(arrivals.end(), taken.begin(), taken.end());
                const ThreadSeconds used = ThreadSeconds::of(pid);
                const double interval = (now - nextSample) / 1000 + sampleSeconds;
                samples.push_back({(now - played) / 60000, ProcessFigures::residentKiB(pid),
                                   100 * (used.main - previous.main) / interval,
                                   100 * (used.recognizer - previous.recognizer) / interval, store.lines().size()});
                previous = used;
                nextSample += sampleSeconds * 1000;
                const auto &s = samples.back();
                std::printf("sample %s minute=%.2f rss_kib=%ld main_pct=%.2f recognizer_pct=%.2f lines_stored=%zu "
                            "rows=%d\n",
                            phase, s.minute, s.residentKiB, s.mainPercent, s.recognizerPercent, s.storedLines,
                            MeetingInApp::rows(app));
                std::fflush(stdout);
            }
            return pulse.playbacksFinished();
        },
        std::chrono::milliseconds(static_cast<long long>(minutes * 60000 + 120000)));
    const qint64 playerEndedWall = QDateTime::currentMSecsSinceEpoch();
    const double playerEnded = monotonicMilliseconds();
    const qint64 speechEndWall = playedWall + static_cast<qint64>(soundEnd * 1000);

    // Until every row is final and stored.
    qint64 finalWall = 0;
    double finalSeen = 0;
    const bool settled = AppUnderTest::waitUntil(
        [&] {
            store.look();
            if (!MeetingInApp::lastRowIsFinal(app))
                return false;
            if (finalWall == 0) {
                finalWall = QDateTime::currentMSecsSinceEpoch();
                finalSeen = monotonicMilliseconds();
            }
            return static_cast<int>(store.lines().size()) >= MeetingInApp::rows(app);
        },
        std::chrono::minutes(3));
    const int rows = MeetingInApp::rows(app);
    const auto taken = probe.take();
    arrivals.insert(arrivals.end(), taken.begin(), taken.end());
    const auto heard = HeardSound::of(arrivals, loud, 0.15);
    // The end of the sound as the probe heard it; as the file says when the probe heard nothing.
    const double heardEnd = heard ? heard->end : playerEnded;
    MeetingInApp::stop(app);
    app.quit();
    const auto &lines = store.lines();

    std::vector<double> delays;
    for (size_t i = 0; i < lines.size(); ++i) {
        const qint64 spokenEnd = i + 1 < lines.size() ? lines[i + 1].timestamp : speechEndWall;
        delays.push_back(static_cast<double>(lines[i].seen - spokenEnd) / 1000);
    }
    const double lastStored = lines.empty() ? 0 : static_cast<double>(lines.back().seen - speechEndWall) / 1000;
    std::vector<double> at, memory, main;
    for (const auto &sample : samples) {
        at.push_back(sample.minute);
        memory.push_back(sample.residentKiB / 1024.0);
        main.push_back(sample.mainPercent);
    }
    const double span = samples.empty() ? 0 : samples.back().minute;
    const Window first = meanOver(samples, 0, 2);
    const Window last = meanOver(samples, span - 2, span);
    const auto delay = SampleSummary::of(delays);
    std::printf("result %s settled=%s rows=%d lines_stored=%zu lines_per_minute=%.1f speech_minutes=%.2f "
                "end_of_speech_to_last_line_final_s=%.2f end_of_speech_to_last_line_stored_s=%.2f "
                "player_ended_after_sound_end_s=%.2f heard=%s heard_end_after_sound_end_s=%.2f "
                "heard_end_to_last_line_final_s=%.2f heard_start_after_sound_start_s=%.2f "
                "played_end_to_last_line_final_s=%.2f\n",
                phase, settled ? "yes" : "no", rows, lines.size(), lines.size() / (soundEnd / 60), soundEnd / 60,
                static_cast<double>(finalWall - speechEndWall) / 1000, lastStored,
                static_cast<double>(playerEndedWall - speechEndWall) / 1000, heard ? "yes" : "no",
                (heardEnd - played) / 1000 - soundEnd, (finalSeen - heardEnd) / 1000,
                heard ? (heard->onset - played) / 1000 - soundStart : 0.0,
                heard ? (finalSeen - heard->onset) / 1000 - (soundEnd - soundStart) : 0.0);
    std::printf("result %s storage_delay_s max=%.2f median=%.2f p90=%.2f over_5s=%lld\n", phase, delay.maximum,
                delay.median, delay.p90,
                static_cast<long long>(std::count_if(delays.begin(), delays.end(), [](double d) { return d > 5; })));
    std::printf("result %s memory_mib first_2min=%.1f last_2min=%.1f trend_per_min=%.2f main_pct first_2min=%.2f "
                "last_2min=%.2f trend_per_min=%.3f\n",
                phase, first.memoryMiB, last.memoryMiB, LinearTrend::of(at, memory).slope, first.mainPercent,
                last.mainPercent, LinearTrend::of(at, main).slope);
    std::fflush(stdout);
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption({QStringLiteral("minutes"), QStringLiteral("Speech per phase (default 10)."), QStringLiteral("N"),
                      QStringLiteral("10")});
    parser.addOption({QStringLiteral("gap"), QStringLiteral("Pause between sentences when continuous (default 0.4)."),
                      QStringLiteral("S"), QStringLiteral("0.4")});
    parser.addOption({QStringLiteral("sample"), QStringLiteral("Seconds between samples (default 30)."),
                      QStringLiteral("S"), QStringLiteral("30")});
    parser.addOption({QStringLiteral("phases"), QStringLiteral("continuous, paused or both (default)."),
                      QStringLiteral("LIST"), QStringLiteral("continuous,paused")});
    MeetingInApp::addAppOption(parser);
    parser.process(application);
    const double minutes = parser.value(QStringLiteral("minutes")).toDouble();
    const double sampleSeconds = parser.value(QStringLiteral("sample")).toDouble();
    testing_support::PulseAudioControl pulse;
    if (minutes <= 0 || sampleSeconds <= 0 || !pulse.isReachable() || qEnvironmentVariableIsEmpty("DISPLAY"))
        return fail("needs --minutes and --sample above 0, and the sound server and X server of scripts/services");

    std::vector<SpokenAudio> spoken;
    for (const QString &sentence : sentences)
        spoken.push_back(SpokenAudio::make(sentence, 16000));
    // A recorder beside the application hears when the sound really ends.
    LoudnessProbe probe;
    SystemAudioCapture probeCapture;
    testing_support::await(probeCapture.start(probe.callback()));
    QTemporaryDir files;
    const QStringList phases = parser.value(QStringLiteral("phases")).split(QLatin1Char(','));
    for (const QString &phase : phases) {
        const double gap = phase == QLatin1String("paused") ? 1.5 : parser.value(QStringLiteral("gap")).toDouble();
        // The sentences again and again until the phase's minutes are full.
        std::vector<SpokenAudio> parts;
        double length = 0;
        for (size_t i = 0; length < minutes * 60; ++i) {
            const SpokenAudio &part = spoken[i % spoken.size()];
            parts.push_back(part);
            length += part.soundEnd(0.01f) - part.soundStart(0.01f) + gap;
        }
        const auto speech = SpokenAudio::joined(parts, gap);
        const QString wav = files.filePath(phase + QStringLiteral(".wav"));
        speech.writeWav(wav);
        std::printf("phase %s sentences=%zu gap_s=%.2f speech_s=%.1f\n", qPrintable(phase), parts.size(), gap,
                    speech.soundEnd(0.01f));
        std::fflush(stdout);
        if (!runPhase(qPrintable(phase), MeetingInApp::appPath(parser), pulse, probe, wav, speech.soundStart(0.01f),
                      speech.soundEnd(0.01f),
                      0.05f * speech.peak(), minutes, sampleSeconds))
            return 1;
    }
    testing_support::await(probeCapture.stop());
    testing_support::await(probeCapture.stop());
    return 0;
}
