// What drawing a running meeting costs in the real application (its test build) on the X server and sound server
// of scripts/services, drawn as users' machines draw it (Qt Quick's software renderer, on the main thread; run it
// with QT_QUICK_BACKEND=opengl to compare Mesa's software OpenGL, on render and rasterizer threads): an English
// meeting on the computer's sound with the floating subtitles on, measured first while a passage spoken by
// festival is played into the sink ("virt") again and again, then while nothing is played (silence, the meeting
// still running). For each phase it prints, in % of one core, the processor time of the threads that draw (Qt
// Quick's render threads and Mesa's rasterizer threads, "llvmpipe-N"), of the main thread (which draws with the
// software renderer), of the rest, and of the recognizer's thread ("speech-engine"), the baseline: the work the
// meeting cannot do without. And the frames each window drew per second.
//
//   bench_meeting_drawing [--seconds N (30)] [--text TEXT]
#include "app/BenchFailure.h"
#include "app/MeetingInApp.h"
#include "app/ProcessFigures.h"
#include "measure/MonotonicClock.h"
#include "support/audio/PulseAudioControl.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QEventLoop>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <map>

using bench::fail;
using testing_support::AppUnderTest;

namespace {

const char *const defaultText =
    "Good morning everyone. Let us start with the numbers of the last quarter. Sales went up in every region, "
    "and the new product did better than we hoped. Next we look at the plans for the coming months.";

struct Snapshot {
    double at = 0; // CLOCK_MONOTONIC ms
    std::vector<ProcessFigures::ThreadTime> threads;
    QJsonObject frames;
};

Snapshot snapshot(AppUnderTest &app)
{
    Snapshot taken;
    taken.frames = app.request({{QStringLiteral("command"), QStringLiteral("frames")}});
    taken.threads = ProcessFigures::threadTimes(app.process().processId());
    taken.at = monotonicMilliseconds();
    return taken;
}

QString kindOf(const ProcessFigures::ThreadTime &thread, long long pid)
{
    if (thread.tid == pid)
        return QStringLiteral("main");
    if (thread.name.startsWith(QLatin1String("QSGRenderThread")) || thread.name.startsWith(QLatin1String("llvmpipe")))
        return QStringLiteral("drawing");
    if (thread.name == QLatin1String("speech-engine"))
        return QStringLiteral("recognizer");
    return QStringLiteral("other");
}

void report(const char *phase, const Snapshot &from, const Snapshot &to, long long pid)
{
    const double seconds = (to.at - from.at) / 1000;
    std::map<long long, double> before;
    for (const auto &thread : from.threads)
        before[thread.tid] = thread.cpuSeconds;
    std::map<QString, double> cpu{{QStringLiteral("drawing"), 0}, {QStringLiteral("main"), 0},
                                  {QStringLiteral("other"), 0}, {QStringLiteral("recognizer"), 0}};
    for (const auto &thread : to.threads) {
        const double used = thread.cpuSeconds - before[thread.tid];
        cpu[kindOf(thread, pid)] += used;
        if (used > 0)
            std::printf("thread %s tid=%lld name=%s kind=%s pct=%.2f\n", phase, thread.tid, qPrintable(thread.name),
                        qPrintable(kindOf(thread, pid)), 100 * used / seconds);
    }
    const auto percent = [&](const QString &kind) { return 100 * cpu[kind] / seconds; };
    const double drawingAndMain = percent(QStringLiteral("drawing")) + percent(QStringLiteral("main"));
    const double recognizer = percent(QStringLiteral("recognizer"));
    std::printf("result %s seconds=%.1f drawing_pct=%.2f main_pct=%.2f drawing_plus_main_pct=%.2f other_pct=%.2f "
                "baseline_recognizer_pct=%.2f drawing_plus_main_to_recognizer=%.2f",
                phase, seconds, percent(QStringLiteral("drawing")), percent(QStringLiteral("main")), drawingAndMain,
                percent(QStringLiteral("other")), recognizer, recognizer > 0 ? drawingAndMain / recognizer : 0.0);
    const auto framesOf = [](const Snapshot &s, const QString &window) {
        return s.frames.value(QStringLiteral("windows")).toObject().value(window).toInteger();
    };
    std::printf(" fps_total=%.2f",
                (to.frames.value(QStringLiteral("total")).toInteger()
                 - from.frames.value(QStringLiteral("total")).toInteger())
                    / seconds);
    const auto windows = to.frames.value(QStringLiteral("windows")).toObject();
    for (auto it = windows.begin(); it != windows.end(); ++it)
        std::printf(" fps[%s]=%.2f", qPrintable(QString(it.key()).replace(QLatin1Char(' '), QLatin1Char('_'))),
                    (framesOf(to, it.key()) - framesOf(from, it.key())) / seconds);
    std::printf("\n");
    std::fflush(stdout);
}

void runFor(double seconds)
{
    QEventLoop loop;
    QTimer::singleShot(static_cast<int>(seconds * 1000), Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption({QStringLiteral("seconds"), QStringLiteral("Length of each phase (default 30)."),
                      QStringLiteral("N"), QStringLiteral("30")});
    parser.addOption({QStringLiteral("text"), QStringLiteral("What festival says, again and again."),
                      QStringLiteral("TEXT"), QString::fromUtf8(defaultText)});
    parser.process(application);
    const double seconds = parser.value(QStringLiteral("seconds")).toDouble();

    testing_support::PulseAudioControl pulse;
    if (seconds <= 0 || !pulse.isReachable() || qEnvironmentVariableIsEmpty("DISPLAY"))
        return fail("needs --seconds above 0, and the sound server and X server of scripts/services");
    const QString speech = pulse.speechFile(parser.value(QStringLiteral("text")));
    if (speech.isEmpty())
        return fail("festival could not speak the text");

    QTemporaryDir home;
    auto environment = AppUnderTest::environmentIn(home.path());
    environment.insert(QStringLiteral("LIBGL_ALWAYS_SOFTWARE"), QStringLiteral("1"));
    AppUnderTest app(QStringLiteral(ORVINTA_TEST_APP), environment);
    if (!MeetingInApp::launchForComputerSound(app))
        return fail("the application did not start, or the meeting could not be set up", &app);
    if (!app.read(QStringLiteral("floatingSubtitlesToggle"), QStringLiteral("checked")).toBool()
        && !app.click(QStringLiteral("floatingSubtitlesToggle")))
        return fail("the floating subtitles could not be turned on", &app);
    if (!MeetingInApp::start(app))
        return fail("the meeting did not start", &app);
    const long long pid = app.process().processId();

    // Speech, one play after another; the first play wakes the sink and the recognizer and is not measured.
    bool speaking = true;
    std::function<void()> playNext = [&] {
        if (!speaking)
            return;
        QObject::connect(pulse.play(QStringLiteral("virt"), speech), &QProcess::finished, &application,
                         [&] { playNext(); }, Qt::QueuedConnection);
    };
    playNext();
    if (!AppUnderTest::waitUntil(
            [&] { return app.read(QStringLiteral("transcriptView"), QStringLiteral("count")).toInt() > 0; },
            MeetingInApp::patience))
        return fail("the meeting heard nothing (is the default sink virt?)", &app);
    const Snapshot speechStart = snapshot(app);
    runFor(seconds);
    const Snapshot speechEnd = snapshot(app);
    const int lines = app.read(QStringLiteral("transcriptView"), QStringLiteral("count")).toInt();
    speaking = false;

    // Silence: once the last play has ended and its line and the level have settled.
    if (!AppUnderTest::waitUntil([&] { return pulse.playbacksFinished(); }, MeetingInApp::patience))
        return fail("the last play did not end", &app);
    runFor(5);
    const Snapshot silenceStart = snapshot(app);
    runFor(seconds);
    const Snapshot silenceEnd = snapshot(app);

    MeetingInApp::stop(app);
    app.quit();
    std::printf("meeting transcript_rows=%d\n", lines);
    report("speech", speechStart, speechEnd, pid);
    report("silence", silenceStart, silenceEnd, pid);
    return 0;
}
