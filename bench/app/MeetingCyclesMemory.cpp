// Memory over repeated meetings in the real application (its test build) on the X server and sound server of
// scripts/services: an English meeting on the computer's sound started and stopped again and again, with nothing
// played. Prints the resident memory (VmRSS) when idle before the first meeting, after the first meeting (the
// baseline) and after every --sample-every meetings, and at the end the last figure against the baseline.
//
//   bench_meeting_cycles [--cycles N (200)] [--sample-every N (25)]
#include "app/BenchFailure.h"
#include "app/MeetingInApp.h"
#include "app/ProcessFigures.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTemporaryDir>

#include <cstdio>

using bench::fail;
using testing_support::AppUnderTest;

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption({QStringLiteral("cycles"), QStringLiteral("Meetings started and stopped (default 200)."),
                      QStringLiteral("N"), QStringLiteral("200")});
    parser.addOption({QStringLiteral("sample-every"), QStringLiteral("Meetings between samples (default 25)."),
                      QStringLiteral("N"), QStringLiteral("25")});
    parser.process(application);
    const int cycles = parser.value(QStringLiteral("cycles")).toInt();
    const int every = parser.value(QStringLiteral("sample-every")).toInt();
    if (cycles < 1 || every < 1 || qEnvironmentVariableIsEmpty("DISPLAY"))
        return fail("needs --cycles and --sample-every of at least 1, and the services of scripts/services");

    QTemporaryDir home;
    AppUnderTest app(QStringLiteral(ORVINTA_TEST_APP), AppUnderTest::environmentIn(home.path()));
    if (!MeetingInApp::launchForComputerSound(app))
        return fail("the application did not start, or the meeting could not be set up", &app);
    const long long pid = app.process().processId();
    const long idle = ProcessFigures::residentKiB(pid);
    std::printf("sample meetings=0 rss_kib=%ld\n", idle);
    long afterFirst = 0;
    long last = 0;
    for (int meeting = 1; meeting <= cycles; ++meeting) {
        if (!MeetingInApp::start(app) || !MeetingInApp::stop(app))
            return fail("a meeting did not start or stop", &app);
        last = ProcessFigures::residentKiB(pid);
        if (meeting == 1)
            afterFirst = last;
        if (meeting == 1 || meeting % every == 0 || meeting == cycles) {
            std::printf("sample meetings=%d rss_kib=%ld\n", meeting, last);
            std::fflush(stdout);
        }
    }
    app.quit();
    std::printf("result idle_rss_kib=%ld baseline_after_1_rss_kib=%ld after_%d_rss_kib=%ld ratio=%.3f\n", idle,
                afterFirst, cycles, last, afterFirst > 0 ? double(last) / afterFirst : 0.0);
    return 0;
}
