// How long the real application's main thread (the one that draws the window and answers the user) stops at a
// time on a slow disk: every fsync and fdatasync of the program waits --sync-ms (200) milliseconds, as on a slow or
// network disk (the preloaded library of tests/support/slowsync). For each program given, the same steps as a user
// takes them, with a fresh home each round:
//   launch   from the process's start to the window's first frame (its first-frame mark): shown for its syncs, its
//            longest block is the making of the first screen
//   startup  from the first frame until --settle seconds after the window is shown
//   choice   the spoken and subtitle languages and the audio source chosen from their menus (microphone, then
//            the computer's sound again), until --settle seconds after the last
//   meeting  Start, a passage spoken by festival into the computer's speakers ("virt"), until its last line is
//            final
//   stop     Stop, until Start can be pressed again and --settle seconds more
//   quit     SIGTERM (as a desktop's logout), until the process has ended
// and prints, per phase, the main thread's longest block (MainThreadWatch: wall time, and the processor time the
// main thread used within it), with the syncs the main thread itself made in the phase: their count and time, and
// their count by file: the settings (the configuration folder), the store of meetings (meetings.sqlite and its
// journal, and the data folder itself), the rest (the running copy's lock, say).
// The rounds alternate the programs; the summary gives each program's worst block of each phase over all rounds
// (never an average). Goal: at most 16 ms in every phase.
//
// Needs scripts/services (X server, sound server) and a build with the benchmarks (the library is built with the
// tests). To set today's build beside a change, in one run:
//   bench_slow_disk_main_thread --app /path/to/other/build/src/app/orvinta-test --app build/src/app/orvinta-test
//   [--rounds N (3)] [--sync-ms MS (200)] [--settle S (3)] [--text TEXT]
// (without --app: this tree's test build only).
#include "app/BenchFailure.h"
#include "app/MainThreadWatch.h"
#include "app/MeetingInApp.h"
#include "measure/MonotonicClock.h"
#include "support/audio/PulseAudioControl.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <map>
#include <vector>

using bench::fail;
using testing_support::AppUnderTest;

namespace {

const char *const defaultText =
    "Good morning everyone. Let us start with the numbers of the last quarter. Sales went up in every region.";
const char *const phases[] = {"launch", "startup", "choice", "meeting", "stop", "quit"};

struct Span {
    double from = 0;
    double to = 0;
};

// The syncs the main thread made within a phase.
struct MainSyncs {
    int count = 0;
    double ms = 0;
    int settings = 0;
    int store = 0;
    int rest = 0;
};

struct PhaseFigures {
    MainThreadWatch::Block block;
    MainSyncs syncs;
};

void runFor(double seconds)
{
    QEventLoop loop;
    QTimer::singleShot(static_cast<int>(seconds * 1000), Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

// The syncs the slow-sync library saw on the main thread that began within `span`.
MainSyncs mainSyncs(const QString &log, const Span &span)
{
    MainSyncs syncs;
    QFile file(log);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return syncs;
    for (const QByteArray &line : file.readAll().split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        if (fields.size() < 6 || fields[3] != "main")
            continue;
        const double begin = fields[0].toDouble();
        if (begin < span.from || begin > span.to)
            continue;
        ++syncs.count;
        syncs.ms += fields[1].toDouble() - begin;
        const QByteArray path = fields.mid(5).join(' ');
        if (path.contains("/config/Orvinta/"))
            ++syncs.settings;
        else if (path.contains("/meetings.sqlite") || path.endsWith("/data/Orvinta"))
            ++syncs.store;
        else
            ++syncs.rest;
    }
    return syncs;
}

// The first-frame mark in the program's error output, in CLOCK_MONOTONIC ms.
std::optional<double> firstFrame(AppUnderTest &app)
{
    static const QRegularExpression mark(QStringLiteral("(?:^|\\n)first-frame (\\d+)"));
    const auto found = mark.match(app.errorOutput());
    if (!found.hasMatch())
        return std::nullopt;
    return found.captured(1).toDouble() / 1e6;
}

// One round of the five phases with the program at `path`; the figures of each phase, or a failure's exit status.
int runRound(const QString &path, const QString &speech, int syncMs, double settle,
             testing_support::PulseAudioControl &pulse, std::map<QString, PhaseFigures> &figures)
{
    QTemporaryDir home;
    const QString syncLog = home.filePath(QStringLiteral("syncs.log"));
    auto environment = AppUnderTest::environmentIn(home.path());
    environment.insert(QStringLiteral("LIBGL_ALWAYS_SOFTWARE"), QStringLiteral("1"));
    environment.insert(QStringLiteral("ORVINTA_FIRST_FRAME_MARK"), QStringLiteral("1"));
    environment.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(ORVINTA_SLOW_SYNC));
    environment.insert(QStringLiteral("ORVINTA_SLOW_SYNC_MS"), QString::number(syncMs));
    environment.insert(QStringLiteral("ORVINTA_SYNC_LOG"), syncLog);
    AppUnderTest app(path, environment);
    MainThreadWatch watch;
    std::map<QString, Span> spans;
    // Watched from the moment the process exists, before its first frame.
    QObject::connect(&app.process(), &QProcess::started, &app.process(), [&] {
        spans[QStringLiteral("launch")].from = monotonicMilliseconds();
        watch.watch(app.process().processId());
    });

    if (!app.start() || !AppUnderTest::waitUntil([&] { return app.isShown(QStringLiteral("primaryButton")); }))
        return fail("the application did not start", &app);
    if (!AppUnderTest::waitUntil([&] { return firstFrame(app).has_value(); }))
        return fail("the application wrote no first-frame mark", &app);
    spans[QStringLiteral("launch")].to = *firstFrame(app);
    runFor(settle);
    spans[QStringLiteral("startup")] = {*firstFrame(app), monotonicMilliseconds()};

    spans[QStringLiteral("choice")].from = monotonicMilliseconds();
    if (!app.choose(QStringLiteral("spokenLanguageMenu"), QStringLiteral("spokenLanguage.en"))
        || !app.choose(QStringLiteral("subtitleLanguageMenu"), QStringLiteral("subtitleLanguage.en"))
        || !app.choose(QStringLiteral("audioSourceMenu"), QStringLiteral("audioSource.microphone"))
        || !app.choose(QStringLiteral("audioSourceMenu"), QStringLiteral("audioSource.system")))
        return fail("a setting could not be chosen", &app);
    runFor(settle);
    spans[QStringLiteral("choice")].to = monotonicMilliseconds();

    spans[QStringLiteral("meeting")].from = monotonicMilliseconds();
    if (!MeetingInApp::start(app))
        return fail("the meeting did not start", &app);
    if (!MeetingInApp::say(app, pulse, speech))
        return fail("the meeting heard nothing (is the default sink virt?)", &app);
    spans[QStringLiteral("meeting")].to = monotonicMilliseconds();

    spans[QStringLiteral("stop")].from = monotonicMilliseconds();
    if (!MeetingInApp::stop(app))
        return fail("the meeting did not stop", &app);
    runFor(settle);
    spans[QStringLiteral("stop")].to = monotonicMilliseconds();

    spans[QStringLiteral("quit")].from = monotonicMilliseconds();
    if (app.quit() != 0)
        return fail("the application did not quit cleanly", &app);
    spans[QStringLiteral("quit")].to = monotonicMilliseconds();
    watch.stop();
    if (!watch.readable())
        return fail("the application's main thread could not be read in /proc");

    for (const char *phase : phases) {
        const Span &span = spans[QString::fromLatin1(phase)];
        PhaseFigures &phaseFigures = figures[QString::fromLatin1(phase)];
        phaseFigures.block = watch.longestBlock(span.from, span.to);
        phaseFigures.syncs = mainSyncs(syncLog, span);
    }
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    MeetingInApp::addAppOption(parser);
    parser.addOption({QStringLiteral("rounds"), QStringLiteral("Rounds per program (default 3)."), QStringLiteral("N"),
                      QStringLiteral("3")});
    parser.addOption({QStringLiteral("sync-ms"), QStringLiteral("How long each sync waits (default 200)."),
                      QStringLiteral("MS"), QStringLiteral("200")});
    parser.addOption({QStringLiteral("settle"), QStringLiteral("Seconds a phase goes on after its last step (default 3)."),
                      QStringLiteral("S"), QStringLiteral("3")});
    parser.addOption({QStringLiteral("text"), QStringLiteral("What festival says in the meeting."), QStringLiteral("TEXT"),
                      QString::fromUtf8(defaultText)});
    parser.process(application);
    const QStringList apps = parser.values(QStringLiteral("app"));
    const int rounds = parser.value(QStringLiteral("rounds")).toInt();
    const int syncMs = parser.value(QStringLiteral("sync-ms")).toInt();
    const double settle = parser.value(QStringLiteral("settle")).toDouble();

    testing_support::PulseAudioControl pulse;
    if (rounds <= 0 || !pulse.isReachable() || qEnvironmentVariableIsEmpty("DISPLAY"))
        return fail("needs --rounds above 0, and the sound server and X server of scripts/services");
    const QString speech = pulse.speechFile(parser.value(QStringLiteral("text")));
    if (speech.isEmpty())
        return fail("festival could not speak the text");

    for (int i = 0; i < apps.size(); ++i)
        std::printf("app[%d] %s\n", i, qPrintable(apps[i]));
    std::printf("syncs wait %d ms; %d rounds per program; figures in ms\n", syncMs, rounds);
    // worst[app][phase]: the longest block of all rounds.
    std::vector<std::map<QString, PhaseFigures>> worst(apps.size());
    for (int round = 0; round < rounds; ++round) {
        for (int i = 0; i < apps.size(); ++i) {
            std::map<QString, PhaseFigures> figures;
            if (const int status = runRound(apps[i], speech, syncMs, settle, pulse, figures))
                return status;
            for (const char *phase : phases) {
                const PhaseFigures &f = figures[QString::fromLatin1(phase)];
                std::printf("round %d app[%d] phase=%s longest_block_ms=%.1f block_cpu_ms=%.1f main_syncs=%d "
                            "main_sync_ms=%.0f main_syncs_settings=%d main_syncs_store=%d main_syncs_rest=%d\n",
                            round, i, phase, f.block.wallMs, f.block.cpuMs, f.syncs.count, f.syncs.ms,
                            f.syncs.settings, f.syncs.store, f.syncs.rest);
                PhaseFigures &w = worst[i][QString::fromLatin1(phase)];
                if (f.block.wallMs >= w.block.wallMs)
                    w.block = f.block;
                if (f.syncs.count >= w.syncs.count)
                    w.syncs = f.syncs;
            }
            std::fflush(stdout);
        }
    }

    std::printf("\nworst over %d rounds: longest main-thread block ms (its main-thread cpu ms) [most main-thread "
                "syncs in a round: settings/store/rest]\n%-8s",
                rounds, "phase");
    for (int i = 0; i < apps.size(); ++i)
        std::printf("  %-30s", qPrintable(QStringLiteral("app[%1]").arg(i)));
    std::printf("\n");
    for (const char *phase : phases) {
        std::printf("%-8s", phase);
        for (int i = 0; i < apps.size(); ++i) {
            const PhaseFigures &w = worst[i][QString::fromLatin1(phase)];
            std::printf("  %-30s", qPrintable(QStringLiteral("%1 (%2) [%3]")
                                                  .arg(w.block.wallMs, 0, 'f', 1)
                                                  .arg(w.block.cpuMs, 0, 'f', 1)
                                                  .arg(QStringLiteral("%1/%2/%3")
                                                           .arg(w.syncs.settings)
                                                           .arg(w.syncs.store)
                                                           .arg(w.syncs.rest))));
        }
        std::printf("\n");
    }
    return 0;
}
