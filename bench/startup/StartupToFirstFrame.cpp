// The time from a launch to the first frame of the main window: the application (the program users run) against
// a bare Qt Quick program that shows an empty window of the same size, launched in turn, each launch with fresh
// settings, data and cache folders and the first-frame mark on. A launch's time is the mark's CLOCK_MONOTONIC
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
    std::vector<double> milliseconds;
};

// One launch with fresh folders; the time to its first frame, or nothing when it did not draw within a minute.
std::optional<double> launch(const QString &path)
{
    QTemporaryDir home;
    auto environment = AppUnderTest::environmentIn(home.path());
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

    std::vector<Program> programs{{"app", QStringLiteral(ORVINTA_APP), {}}, {"bare", QStringLiteral(BARE_QUICK_WINDOW), {}}};
    for (int i = 0; i < launches; ++i) {
        // In turn, the first one alternating, so a change in the machine's load falls on both alike.
        for (int k = 0; k < 2; ++k) {
            Program &program = programs[static_cast<std::size_t>((i + k) % 2)];
            const auto time = launch(program.path);
            if (!time)
                return 1;
            program.milliseconds.push_back(*time);
            std::printf("launch %d %s first_frame_ms=%.1f\n", i + 1, program.name, *time);
            std::fflush(stdout);
        }
    }
    for (const auto &program : programs)
        std::printf("result %s %s\n", program.name, SampleSummary::of(program.milliseconds).describe("ms").c_str());
    const double difference = SampleSummary::of(programs[0].milliseconds).median - SampleSummary::of(programs[1].milliseconds).median;
    std::printf("result app_minus_bare_median=%.1fms\n", difference);
    return 0;
}
