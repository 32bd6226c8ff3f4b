// The time from a launch to the first frame of the main window: the application (the program users run) against
// a bare Qt Quick program that shows an empty window of the same size, launched in turn, each launch with fresh
// settings and data folders and the first-frame mark on. Two cases: cold, a fresh cache folder for each launch
// (the first launch after an installation: Qt's shader and QML caches are empty), and warm, one cache folder per
// program kept from an untimed first launch (every later launch). A launch's time is the mark's CLOCK_MONOTONIC
// stamp less the one read just before the process was started; the launcher's own polling does not enter it.
// Needs the X server of scripts/services (DISPLAY), and its D-Bus and keyring for the application.
//
//   bench_startup [--launches N (20)]
#include "measure/MonotonicClock.h"
#include "measure/SampleSummary.h"
#include "support/testcontrol/AppUnderTest.h"

#include "app/firstframe/FirstFrameMark.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <cstdio>
#include <optional>

using testing_support::AppUnderTest;

namespace {

struct Program {
    const char *name;
    QString path;
    std::vector<double> cold;
    std::vector<double> warm;
    QTemporaryDir cache; // kept for the warm launches
};

// One launch with fresh folders, the cache folder `cache` when one is given; the time to its first frame, or
// nothing when it did not draw within a minute.
std::optional<double> launch(const QString &path, const QString &cache = {})
{
    QTemporaryDir home;
    auto environment = AppUnderTest::environmentIn(home.path());
    if (!cache.isEmpty())
        environment.insert(QStringLiteral("XDG_CACHE_HOME"), cache);
    environment.insert(QString::fromLatin1(firstframe::markVariable), QStringLiteral("1"));
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setStandardOutputFile(QProcess::nullDevice());
    QByteArray errors;
    QObject::connect(&process, &QProcess::readyReadStandardError, [&] { errors += process.readAllStandardError(); });
    const QRegularExpression mark(QStringLiteral("^first-frame (\\d+)$"), QRegularExpression::MultilineOption);
    const double started = monotonicMilliseconds();
    process.start(path, {});
    const bool drawn = AppUnderTest::waitUntil(
        [&] { return mark.match(QString::fromUtf8(errors)).hasMatch() || process.state() == QProcess::NotRunning; },
        std::chrono::minutes(1));
    const auto match = mark.match(QString::fromUtf8(errors));
    process.terminate();
    if (!process.waitForFinished(20000)) {
        process.kill();
        process.waitForFinished();
    }
    if (!drawn || !match.hasMatch()) {
        std::fprintf(stderr, "%s drew no frame:\n%s\n", qPrintable(path), errors.constData());
        return std::nullopt;
    }
    return match.captured(1).toLongLong() / 1e6 - started;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption({QStringLiteral("launches"), QStringLiteral("Launches of each program (default 20)."),
                      QStringLiteral("N"), QStringLiteral("20")});
    parser.process(application);
    const int launches = parser.value(QStringLiteral("launches")).toInt();
    if (launches < 1 || qEnvironmentVariableIsEmpty("DISPLAY")) {
        std::fprintf(stderr, "needs --launches of at least 1 and an X server (scripts/services start)\n");
        return 2;
    }

    Program programs[2] = {{"app", QStringLiteral(ORVINTA_APP)}, {"bare", QStringLiteral(BARE_QUICK_WINDOW)}};
    // The warm cases' caches are filled by one launch each, not timed.
    for (Program &program : programs) {
        if (!launch(program.path, program.cache.path()))
            return 1;
    }
    for (int i = 0; i < launches; ++i) {
        // In turn, the first one alternating, so a change in the machine's load falls on both alike.
        for (int k = 0; k < 4; ++k) {
            Program &program = programs[(i + k) % 2];
            const bool warm = k >= 2;
            const auto time = warm ? launch(program.path, program.cache.path()) : launch(program.path);
            if (!time)
                return 1;
            (warm ? program.warm : program.cold).push_back(*time);
            std::printf("launch %d %s %s first_frame_ms=%.1f\n", i + 1, program.name, warm ? "warm" : "cold", *time);
            std::fflush(stdout);
        }
    }
    for (const bool warm : {false, true}) {
        const char *label = warm ? "warm" : "cold";
        const auto app = SampleSummary::of(warm ? programs[0].warm : programs[0].cold);
        const auto bare = SampleSummary::of(warm ? programs[1].warm : programs[1].cold);
        std::printf("result %s app %s\n", label, app.describe("ms").c_str());
        std::printf("result %s bare %s\n", label, bare.describe("ms").c_str());
        std::printf("result %s app_minus_bare_median=%.1fms app_to_bare_median=%.2f\n", label, app.median - bare.median,
                    app.median / bare.median);
    }
    return 0;
}
