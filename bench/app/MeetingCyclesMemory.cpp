// Memory over repeated meetings in the real application (its test build) on the X server and sound server of
// scripts/services: an English meeting on the computer's sound, started, given one sentence spoken by festival
// (played into "virt", waited for until its line is final, so every meeting stores a line), and stopped, again
// and again. Resident memory (VmRSS) is read after each meeting once Stop is enabled again AND the recognizer's
// thread ("speech-engine") has ended: the thread frees the decoder (tens of MB) on its way out, so a reading taken
// before that catches the decoder still held. Printed: idle before the first meeting, after the first meeting (the
// baseline: what one meeting leaves), every --sample-every meetings, and at the end the last figure against the
// baseline with the growth per meeting (least squares over every meeting after the first, and over the second half
// alone: near 0 there when the growth stops), and the median of the last ten readings against the baseline.
// Not measured: peak memory during a meeting, memory the C library keeps mapped but has not touched (VmRSS counts
// resident pages only), and what a meeting's store file takes on disk.
//
//   bench_meeting_cycles [--cycles N (200)] [--sample-every N (25)] [--text TEXT] [--app PATH]
#include "app/BenchFailure.h"
#include "app/MeetingInApp.h"
#include "app/ProcessFigures.h"
#include "measure/LinearTrend.h"
#include "measure/SampleSummary.h"
#include "support/audio/PulseAudioControl.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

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
    parser.addOption({QStringLiteral("text"), QStringLiteral("What festival says in each meeting."),
                      QStringLiteral("TEXT"), QStringLiteral("Good morning everyone.")});
    MeetingInApp::addAppOption(parser);
    parser.process(application);
    const int cycles = parser.value(QStringLiteral("cycles")).toInt();
    const int every = parser.value(QStringLiteral("sample-every")).toInt();
    testing_support::PulseAudioControl pulse;
    if (cycles < 1 || every < 1 || qEnvironmentVariableIsEmpty("DISPLAY") || !pulse.isReachable())
        return fail("needs --cycles and --sample-every of at least 1, and the services of scripts/services");
    const QString speech = pulse.speechFile(parser.value(QStringLiteral("text")));
    if (speech.isEmpty())
        return fail("festival could not speak the text");

    QTemporaryDir home;
    AppUnderTest app(MeetingInApp::appPath(parser), AppUnderTest::environmentIn(home.path()));
    if (!MeetingInApp::launchForComputerSound(app))
        return fail("the application did not start, or the meeting could not be set up", &app);
    const long long pid = app.process().processId();
    const long idle = ProcessFigures::residentKiB(pid);
    std::printf("sample meetings=0 rss_kib=%ld\n", idle);
    long afterFirst = 0;
    long last = 0;
    std::vector<double> meetings, resident;
    for (int meeting = 1; meeting <= cycles; ++meeting) {
        if (!MeetingInApp::start(app) || !MeetingInApp::say(app, pulse, speech) || !MeetingInApp::stop(app)
            || !MeetingInApp::waitForRecognizerEnd(app))
            return fail("a meeting did not start, hear its sentence, stop, or end its recognizer", &app);
        last = ProcessFigures::residentKiB(pid);
        if (meeting == 1)
            afterFirst = last;
        else {
            meetings.push_back(meeting);
            resident.push_back(last);
        }
        if (meeting == 1 || meeting % every == 0 || meeting == cycles) {
            std::printf("sample meetings=%d rss_kib=%ld\n", meeting, last);
            std::fflush(stdout);
        }
    }
    app.quit();
    const auto trend = LinearTrend::of(meetings, resident);
    // Whether the growth goes on or stops: the trend over the second half alone, and the last ten readings' median
    // (one reading can catch a moment of more memory held).
    const auto half = static_cast<std::ptrdiff_t>(meetings.size() / 2);
    const auto laterTrend = LinearTrend::of(std::vector<double>(meetings.begin() + half, meetings.end()),
                                            std::vector<double>(resident.begin() + half, resident.end()));
    std::vector<double> lastTen(resident.end() - std::min<std::ptrdiff_t>(10, resident.size()), resident.end());
    const double lastTenMedian = SampleSummary::of(lastTen).median;
    std::printf("result idle_rss_kib=%ld baseline_after_1_rss_kib=%ld after_%d_rss_kib=%ld ratio=%.3f "
                "growth_kib_per_meeting=%.2f second_half_growth_kib_per_meeting=%.2f last_10_median_rss_kib=%.0f "
                "last_10_median_ratio=%.3f\n",
                idle, afterFirst, cycles, last, afterFirst > 0 ? double(last) / afterFirst : 0.0, trend.slope,
                laterTrend.slope, lastTenMedian, afterFirst > 0 ? lastTenMedian / afterFirst : 0.0);
    return 0;
}
