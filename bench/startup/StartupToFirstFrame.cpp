// The time from a launch to the first frame of the main window: the application (the program users run) against
// a bare Qt Quick program that shows an empty window of the same size, launched in turn, each launch with fresh
// settings and data folders and the first-frame mark on, both on the same renderer. Each renderer is measured on
// its own: "software" (Qt Quick's software renderer, the application's own choice) and "rhi" (Qt's default, OpenGL
// through Mesa here), chosen for both programs with QT_QUICK_BACKEND. Two cases: cold, a fresh cache folder for
// each launch (the first launch after an installation: Qt's shader and QML caches are empty), and warm, one cache
// folder per program and renderer kept from an untimed first launch (every later launch).
//
// A launch's time is taken twice, from the CLOCK_MONOTONIC reading just before the process was started:
// - mark: to the program's own first-frame mark (frameSwapped of its window), written to its error output;
// - x: to the first drawing into a window of at least 100×100 pixels as the X server reported it (its DAMAGE
//   extension, the server's time stamp turned into CLOCK_MONOTONIC), the measurement from outside the program.
// The launcher's own polling enters neither. Where the time goes, from the same launches: the end of each stage the
// program marks (ms since the start: "main" is reached once the dynamic loader has loaded and relocated the
// program's shared objects; the application then marks "qt" (QGuiApplication), "appearance", "running-copy",
// "parts" (settings, speech set-up, the log's first lines), "store" (the store of meetings opened), "stores" (the
// six stores and the view models), "window" (QML loaded, compiled and the main window's items created); the bare
// window "qt" and "window"), and what the process holds at its first frame: threads and shared objects, with the
// shared objects the application holds that the bare window does not, the objects under its window and the items
// of its first screen by type (from the last launch). Not measured: what the window manager or a compositor adds (Xvfb has
// neither), the time until the first screen is fully laid out if that takes more than one frame, and the
// program's end. Needs the X server of scripts/services (DISPLAY), and its D-Bus and keyring for the application.
//
//   bench_startup [--launches N (20)] [--renderers software,rhi] [--app PATH]
#include "measure/MonotonicClock.h"
#include "measure/SampleSummary.h"
#include "startup/FirstPixelsWatch.h"
#include "support/testcontrol/AppUnderTest.h"

#include "app/firstframe/FirstFrameMark.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>

using testing_support::AppUnderTest;

namespace {

struct Launch {
    double mark = 0; // ms from the start to the program's first-frame mark
    double x = 0;    // ms from the start to the first pixels the X server saw
    std::vector<std::pair<QString, double>> stages; // ms from the start to each stage's end, in order
    int threads = 0;
    QStringList sharedObjects;
    int objects = 0; // under the window, once the first frame is out
    int items = 0;
    std::vector<std::pair<int, QString>> itemTypes; // count and type, most first
};

struct Series {
    std::vector<double> mark;
    std::vector<double> x;
    QStringList stageNames; // in the order the program marks them
    std::map<QString, std::vector<double>> stages;
    std::vector<double> threads;
    std::vector<double> sharedObjects;
    std::vector<double> objects;
    std::vector<double> items;
    QStringList lastSharedObjects;
    std::vector<std::pair<int, QString>> lastItemTypes;

    void add(const Launch &launch)
    {
        mark.push_back(launch.mark);
        x.push_back(launch.x);
        for (const auto &[name, time] : launch.stages) {
            if (!stageNames.contains(name))
                stageNames.append(name);
            stages[name].push_back(time);
        }
        threads.push_back(launch.threads);
        sharedObjects.push_back(launch.sharedObjects.size());
        objects.push_back(launch.objects);
        items.push_back(launch.items);
        lastSharedObjects = launch.sharedObjects;
        lastItemTypes = launch.itemTypes;
    }
};

struct Program {
    const char *name;
    QString path;
    Series cold;
    Series warm;
    std::unique_ptr<QTemporaryDir> cache; // kept for the warm launches
};

// One launch with fresh folders, the cache folder `cache` when one is given; its times, or nothing when it did
// not draw within a minute.
std::optional<Launch> launch(FirstPixelsWatch &watch, const QString &path, const QString &renderer,
                             const QString &cache = {})
{
    QTemporaryDir home;
    auto environment = AppUnderTest::environmentIn(home.path());
    if (!cache.isEmpty())
        environment.insert(QStringLiteral("XDG_CACHE_HOME"), cache);
    environment.insert(QString::fromLatin1(firstframe::markVariable), QStringLiteral("1"));
    environment.insert(QStringLiteral("QT_QUICK_BACKEND"), renderer);
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setStandardOutputFile(QProcess::nullDevice());
    QByteArray errors;
    QObject::connect(&process, &QProcess::readyReadStandardError, [&] { errors += process.readAllStandardError(); });
    const QRegularExpression mark(QStringLiteral("^first-frame (\\d+)$"), QRegularExpression::MultilineOption);
    const QRegularExpression threads(QStringLiteral("^first-frame-threads (\\d+)$"),
                                     QRegularExpression::MultilineOption);
    // The last line the first frame is followed by.
    const QRegularExpression items(QStringLiteral("^first-screen-items (\\d+)$"), QRegularExpression::MultilineOption);
    watch.reset();
    const double started = monotonicMilliseconds();
    process.start(path, {});
    const bool drawn = AppUnderTest::waitUntil(
        [&] {
            return (items.match(QString::fromUtf8(errors)).hasMatch() && watch.firstPixels())
                || process.state() == QProcess::NotRunning;
        },
        std::chrono::minutes(1));
    const auto match = mark.match(QString::fromUtf8(errors));
    const auto pixels = watch.firstPixels();
    process.terminate();
    if (!process.waitForFinished(20000)) {
        process.kill();
        process.waitForFinished();
    }
    if (!drawn || !match.hasMatch() || !pixels) {
        std::fprintf(stderr, "%s drew no frame (mark %s, X server %s):\n%s\n", qPrintable(path),
                     match.hasMatch() ? "seen" : "not seen", pixels ? "saw pixels" : "saw none", errors.constData());
        return std::nullopt;
    }
    Launch result;
    result.mark = match.captured(1).toLongLong() / 1e6 - started;
    result.x = *pixels - started;
    const QString text = QString::fromUtf8(errors);
    static const QRegularExpression stage(QStringLiteral("^stage (\\S+) (\\d+)$"), QRegularExpression::MultilineOption);
    for (auto it = stage.globalMatch(text); it.hasNext();) {
        const auto m = it.next();
        result.stages.emplace_back(m.captured(1), m.captured(2).toLongLong() / 1e6 - started);
    }
    static const QRegularExpression object(QStringLiteral("^first-frame-shared-object (.+)$"),
                                           QRegularExpression::MultilineOption);
    for (auto it = object.globalMatch(text); it.hasNext();)
        result.sharedObjects.append(it.next().captured(1));
    result.threads = threads.match(text).captured(1).toInt();
    result.items = items.match(text).captured(1).toInt();
    static const QRegularExpression objects(QStringLiteral("^first-screen-objects (\\d+)$"),
                                            QRegularExpression::MultilineOption);
    result.objects = objects.match(text).captured(1).toInt();
    static const QRegularExpression type(QStringLiteral("^first-screen-type (\\S+) (\\d+)$"),
                                         QRegularExpression::MultilineOption);
    for (auto it = type.globalMatch(text); it.hasNext();) {
        const auto m = it.next();
        result.itemTypes.emplace_back(m.captured(2).toInt(), m.captured(1));
    }
    std::sort(result.itemTypes.begin(), result.itemTypes.end(), [](const auto &a, const auto &b) {
        return a.first > b.first;
    });
    return result;
}

void report(const char *renderer, const char *label, const Program &app, const Program &bare, bool warm)
{
    const Series &a = warm ? app.warm : app.cold;
    const Series &b = warm ? bare.warm : bare.cold;
    for (const auto &[clock, appTimes, bareTimes] :
         {std::tuple{"mark", a.mark, b.mark}, std::tuple{"x", a.x, b.x}}) {
        const auto appSummary = SampleSummary::of(appTimes);
        const auto bareSummary = SampleSummary::of(bareTimes);
        std::printf("result %s %s %s app %s\n", renderer, label, clock, appSummary.describe("ms").c_str());
        std::printf("result %s %s %s bare %s\n", renderer, label, clock, bareSummary.describe("ms").c_str());
        std::printf("result %s %s %s app_minus_bare_median=%.1fms app_to_bare_median=%.2f\n", renderer, label, clock,
                    appSummary.median - bareSummary.median, appSummary.median / bareSummary.median);
    }
    for (const auto &[program, series] : {std::pair{"app", &a}, std::pair{"bare", &b}}) {
        std::printf("stages %s %s %s", renderer, label, program);
        double previous = 0;
        for (const QString &name : series->stageNames) {
            const double median = SampleSummary::of(series->stages.at(name)).median;
            std::printf(" %s=%.1f(+%.1f)", qPrintable(name), median, median - previous);
            previous = median;
        }
        const double frame = SampleSummary::of(series->mark).median;
        std::printf(" first-frame=%.1f(+%.1f) ms, medians since the start (+ since the stage before)\n", frame,
                    frame - previous);
        std::printf("held %s %s %s threads_median=%.0f shared_objects_median=%.0f first_screen_objects_median=%.0f "
                    "first_screen_items_median=%.0f\n",
                    renderer, label, program, SampleSummary::of(series->threads).median,
                    SampleSummary::of(series->sharedObjects).median, SampleSummary::of(series->objects).median,
                    SampleSummary::of(series->items).median);
    }
    std::fflush(stdout);
}

// The shared objects the application held at its first frame that the bare window did not, and the types of the
// items its first screen is made of, most first.
void reportHoldings(const char *renderer, const Series &app, const Series &bare)
{
    for (const QString &object : app.lastSharedObjects) {
        if (!bare.lastSharedObjects.contains(object))
            std::printf("only-in-app %s %s\n", renderer, qPrintable(object));
    }
    for (const auto &[count, type] : app.lastItemTypes)
        std::printf("first-screen-items %s %s %d\n", renderer, qPrintable(type), count);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption({QStringLiteral("launches"), QStringLiteral("Launches of each program (default 20)."),
                      QStringLiteral("N"), QStringLiteral("20")});
    parser.addOption({QStringLiteral("renderers"), QStringLiteral("QT_QUICK_BACKEND values (default software,rhi)."),
                      QStringLiteral("LIST"), QStringLiteral("software,rhi")});
    parser.addOption({QStringLiteral("app"), QStringLiteral("The application to launch (default: this tree's)."),
                      QStringLiteral("PATH"), QStringLiteral(ORVINTA_APP)});
    parser.process(application);
    const int launches = parser.value(QStringLiteral("launches")).toInt();
    FirstPixelsWatch watch;
    if (launches < 1 || qEnvironmentVariableIsEmpty("DISPLAY") || !watch.valid()) {
        std::fprintf(stderr, "needs --launches of at least 1 and an X server with DAMAGE (scripts/services start)\n");
        return 2;
    }

    for (const QString &renderer : parser.value(QStringLiteral("renderers")).split(QLatin1Char(','))) {
        const QByteArray name = renderer.toUtf8();
        Program programs[2] = {{"app", parser.value(QStringLiteral("app")), {}, {}, std::make_unique<QTemporaryDir>()},
                               {"bare", QStringLiteral(BARE_QUICK_WINDOW), {}, {}, std::make_unique<QTemporaryDir>()}};
        // The warm cases' caches are filled by one launch each, not timed.
        for (Program &program : programs) {
            if (!launch(watch, program.path, renderer, program.cache->path()))
                return 1;
        }
        for (int i = 0; i < launches; ++i) {
            // In turn, the first one alternating, so a change in the machine's load falls on both alike.
            for (int k = 0; k < 4; ++k) {
                Program &program = programs[(i + k) % 2];
                const bool warm = k >= 2;
                const auto time = warm ? launch(watch, program.path, renderer, program.cache->path())
                                       : launch(watch, program.path, renderer);
                if (!time)
                    return 1;
                Series &series = warm ? program.warm : program.cold;
                series.add(*time);
                std::printf("launch %s %d %s %s mark_ms=%.1f x_ms=%.1f\n", name.constData(), i + 1, program.name,
                            warm ? "warm" : "cold", time->mark, time->x);
                std::fflush(stdout);
            }
        }
        report(name.constData(), "cold", programs[0], programs[1], false);
        report(name.constData(), "warm", programs[0], programs[1], true);
        reportHoldings(name.constData(), programs[0].cold, programs[1].cold);
    }
    return 0;
}
