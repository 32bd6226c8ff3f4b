// How long a final line waits on screen before it is on the disk (what a power cut or a dead battery loses), in
// the real application (its test build) on the X server and sound server of scripts/services: an English meeting
// on the computer's sound into whose sink ("virt") --sentences festival sentences are played with --gap-second
// pauses, then Stop, --idle seconds of nothing, and quit. The application runs with two libraries put in front of
// its C library (LD_PRELOAD): JournalWriteRecorder notes every write to the store's journal, and the slow-disk
// library of the tests (with no wait) every wait for the disk, with its thread and its file.
//
// A line is taken as saved at the last journal write before the look that first saw it final on screen (the
// transcript is looked at through the control channel every few milliseconds; the line is drawn after its save,
// so the figures are from a moment no later than it was shown), and as on the disk when the first sync of the
// journal that began after that write has ended (a checkpoint syncs the journal before it copies it). Per build:
// the lines, the longest and the median time from save to disk, the most lines shown and not yet on the disk at
// one moment (what a power cut at the worst moment loses), and the syncs on the main thread during the meeting
// and its Stop, and at quit (count and longest). With --base-app, the same run on another build (the code before
// a change) follows in the same run.
//
//   bench_store_sync_latency [--sentences N (8)] [--gap S (1.5)] [--idle S (5)] [--app PATH] [--base-app PATH]
#include "app/BenchFailure.h"
#include "app/MeetingInApp.h"
#include "measure/SampleSummary.h"
#include "support/audio/PulseAudioControl.h"
#include "support/speech/SpokenAudio.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <limits>
#include <vector>

using bench::fail;
using testing_support::AppUnderTest;
using testing_support::SpokenAudio;

namespace {

const QStringList sentences{
    QStringLiteral("Good morning everyone and thank you for joining the call today."),
    QStringLiteral("Let us start with the numbers from the last quarter."),
    QStringLiteral("The team in the north finished the project two weeks early."),
    QStringLiteral("Customers told us that the waiting time on the phone is too long."),
    QStringLiteral("The office will move to the new building in June."),
    QStringLiteral("I will send the draft to all of you by Friday."),
    QStringLiteral("If you have questions about it please write to me."),
    QStringLiteral("After that we will have a short break of ten minutes."),
};

long long nowNanoseconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

struct Sync {
    long long begin = 0;
    long long end = 0;
    bool mainThread = false;
    QByteArray file;
};

struct Notes {
    std::vector<long long> journalWrites;
    std::vector<Sync> syncs;

    // The journal writes that JournalWriteRecorder noted in `writesPath` ("W <ns> <thread>") and the syncs that the
    // slow-disk library noted in `syncsPath` ("<begin ms> <end ms> <thread> <main|other> <name> <path>").
    static Notes read(const QString &writesPath, const QString &syncsPath)
    {
        Notes notes;
        QFile writes(writesPath);
        if (writes.open(QIODevice::ReadOnly)) {
            while (!writes.atEnd()) {
                const QList<QByteArray> fields = writes.readLine().trimmed().split(' ');
                if (fields.size() == 3 && fields[0] == "W")
                    notes.journalWrites.push_back(fields[1].toLongLong());
            }
        }
        std::sort(notes.journalWrites.begin(), notes.journalWrites.end());
        QFile syncs(syncsPath);
        if (syncs.open(QIODevice::ReadOnly)) {
            while (!syncs.atEnd()) {
                const QByteArray line = syncs.readLine().trimmed();
                const QList<QByteArray> fields = line.split(' ');
                if (fields.size() < 6)
                    continue;
                const auto nanoseconds = [](const QByteArray &ms) { return std::llround(ms.toDouble() * 1e6); };
                const QByteArray file = line.endsWith("/meetings.sqlite-wal") ? "wal"
                    : line.endsWith("/meetings.sqlite")                      ? "db"
                                                                             : "other";
                notes.syncs.push_back({nanoseconds(fields[0]), nanoseconds(fields[1]), fields[3] == "main", file});
            }
        }
        return notes;
    }

    // The end of the first sync of the journal that began at or after `write`; none: the largest value.
    long long onDisk(long long write) const
    {
        long long end = std::numeric_limits<long long>::max();
        for (const Sync &sync : syncs) {
            if (sync.file == "wal" && sync.begin >= write)
                end = std::min(end, sync.end);
        }
        return end;
    }

    // The last journal write at or before `moment`.
    long long lastWriteBefore(long long moment) const
    {
        const auto after = std::upper_bound(journalWrites.begin(), journalWrites.end(), moment);
        return after == journalWrites.begin() ? 0 : *(after - 1);
    }
};

bool runBuild(const char *label, const QString &program, const QString &recorder,
              testing_support::PulseAudioControl &pulse, const QString &wav, double idleSeconds)
{
    QTemporaryDir home;
    auto environment = AppUnderTest::environmentIn(home.path());
    const QString writesPath = home.filePath(QStringLiteral("journal-writes"));
    const QString syncsPath = home.filePath(QStringLiteral("syncs"));
    environment.insert(QStringLiteral("LD_PRELOAD"), recorder + QLatin1Char(':') + QStringLiteral(ORVINTA_SLOW_SYNC));
    environment.insert(QStringLiteral("ORVINTA_JOURNAL_WRITES"), writesPath);
    environment.insert(QStringLiteral("ORVINTA_SYNC_LOG"), syncsPath);
    environment.remove(QStringLiteral("ORVINTA_SLOW_SYNC_MS"));
    AppUnderTest app(program, environment);
    if (!MeetingInApp::launchForComputerSound(app) || !MeetingInApp::start(app)) {
        fail("the application did not start, or the meeting could not be set up", &app);
        return false;
    }

    // Each final line's first sight on screen.
    std::vector<long long> shown;
    const auto look = [&] {
        const int rows = MeetingInApp::rows(app);
        const int finals = rows - (MeetingInApp::lastRowIsFinal(app) ? 0 : 1);
        const long long seen = nowNanoseconds();
        while (static_cast<int>(shown.size()) < finals)
            shown.push_back(seen);
        return finals == rows;
    };
    pulse.play(QStringLiteral("virt"), wav);
    const bool settled = AppUnderTest::waitUntil([&] { return look() && pulse.playbacksFinished(); },
                                                 std::chrono::minutes(5));
    AppUnderTest::waitUntil([&] { return look() && false; }, std::chrono::seconds(2)); // a late last line
    const long long stopAt = nowNanoseconds();
    MeetingInApp::stop(app);
    AppUnderTest::waitUntil([] { return false; }, std::chrono::milliseconds(static_cast<long long>(idleSeconds * 1000)));
    const long long quitAt = nowNanoseconds();
    app.quit();
    const long long endedAt = nowNanoseconds();

    const Notes notes = Notes::read(writesPath, syncsPath);
    std::vector<double> delays;
    std::vector<std::pair<long long, int>> risk; // +1 when a line is saved, -1 when it is on the disk
    int never = 0;
    for (const long long seen : shown) {
        const long long saved = notes.lastWriteBefore(seen);
        const long long disk = notes.onDisk(saved);
        if (disk == std::numeric_limits<long long>::max()) {
            ++never;
            continue;
        }
        delays.push_back(static_cast<double>(disk - saved) / 1e9);
        risk.emplace_back(saved, 1);
        risk.emplace_back(disk, -1);
    }
    std::sort(risk.begin(), risk.end());
    int atRisk = 0;
    int mostAtRisk = 0;
    for (const auto &[moment, change] : risk) {
        atRisk += change;
        mostAtRisk = std::max(mostAtRisk, atRisk);
    }
    int mainDuring = 0;
    int mainAtQuit = 0;
    int worker = 0;
    double longestMainDuring = 0;
    double longestMainAtQuit = 0;
    for (const Sync &sync : notes.syncs) {
        if (sync.file == "other")
            continue;
        const double held = static_cast<double>(sync.end - sync.begin) / 1e6;
        if (!sync.mainThread) {
            ++worker;
        } else if (sync.begin < quitAt) {
            ++mainDuring;
            longestMainDuring = std::max(longestMainDuring, held);
        } else {
            ++mainAtQuit;
            longestMainAtQuit = std::max(longestMainAtQuit, held);
        }
    }
    const auto delay = SampleSummary::of(delays.empty() ? std::vector<double>{0} : delays);
    std::printf("result %s settled=%s lines=%zu journal_writes=%zu lines_never_synced=%d line_saved_to_disk_s "
                "max=%.3f median=%.3f p90=%.3f most_lines_not_on_disk=%d stop_to_quit_s=%.1f quit_s=%.2f\n",
                label, settled ? "yes" : "no", shown.size(), notes.journalWrites.size(), never, delay.maximum,
                delay.median, delay.p90, mostAtRisk, static_cast<double>(quitAt - stopAt) / 1e9,
                static_cast<double>(endedAt - quitAt) / 1e9);
    std::printf("result %s store_syncs main_thread_before_quit=%d longest_ms=%.2f main_thread_at_quit=%d "
                "longest_ms=%.2f other_threads=%d\n",
                label, mainDuring, longestMainDuring, mainAtQuit, longestMainAtQuit, worker);
    std::fflush(stdout);
    return settled;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption({QStringLiteral("sentences"), QStringLiteral("Sentences spoken (default 8)."), QStringLiteral("N"),
                      QStringLiteral("8")});
    parser.addOption({QStringLiteral("gap"), QStringLiteral("Pause between sentences (default 1.5)."),
                      QStringLiteral("S"), QStringLiteral("1.5")});
    parser.addOption({QStringLiteral("idle"), QStringLiteral("Seconds between Stop and quit (default 5)."),
                      QStringLiteral("S"), QStringLiteral("5")});
    parser.addOption({QStringLiteral("base-app"), QStringLiteral("Another build to run the same way after this one."),
                      QStringLiteral("PATH")});
    parser.addOption({QStringLiteral("recorder"), QStringLiteral("The JournalWriteRecorder library."),
                      QStringLiteral("PATH"), QStringLiteral(ORVINTA_JOURNAL_WRITE_RECORDER)});
    MeetingInApp::addAppOption(parser);
    parser.process(application);
    testing_support::PulseAudioControl pulse;
    if (!pulse.isReachable() || qEnvironmentVariableIsEmpty("DISPLAY"))
        return fail("needs the sound server and X server of scripts/services");

    std::vector<SpokenAudio> parts;
    const int count = parser.value(QStringLiteral("sentences")).toInt();
    for (int i = 0; i < count; ++i)
        parts.push_back(SpokenAudio::make(sentences[i % sentences.size()], 16000));
    const auto speech = SpokenAudio::joined(parts, parser.value(QStringLiteral("gap")).toDouble());
    QTemporaryDir files;
    const QString wav = files.filePath(QStringLiteral("speech.wav"));
    speech.writeWav(wav);
    std::printf("speech sentences=%d speech_s=%.1f\n", count, speech.soundEnd(0.01f));
    std::fflush(stdout);

    const double idle = parser.value(QStringLiteral("idle")).toDouble();
    const QString recorder = parser.value(QStringLiteral("recorder"));
    bool ok = runBuild("this", MeetingInApp::appPath(parser), recorder, pulse, wav, idle);
    if (parser.isSet(QStringLiteral("base-app")))
        ok = runBuild("base", parser.value(QStringLiteral("base-app")), recorder, pulse, wav, idle) && ok;
    return ok ? 0 : 1;
}
