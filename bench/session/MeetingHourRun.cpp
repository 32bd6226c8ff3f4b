// A meeting's memory and CPU over a long run: the two-way meeting of BenchMeeting.h fed at real time (each
// channel's buffers when a capture device would deliver them) for a given time, or, as the baseline, the same
// process with the same store and session made but no meeting started, idle for the same time. Every sample
// interval it prints the resident memory and the CPU seconds so far; at the end the peak resident memory (VmHWM,
// and getrusage's ru_maxrss) and the CPU seconds of the whole process (getrusage), and in a meeting the number of
// lines, all of them final and translated.
//
//   bench_meeting_hour [--idle] [--seconds N (3600)] [--sample-seconds N (60)]
//
// Run it from a folder on the disk you want to measure: the store file is made under the working directory.
#include "BenchMeeting.h"

#include "support/BenchmarkMain.h"
#include "support/EventLoop.h"

#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <fstream>
#include <limits>
#include <string>
#include <thread>

namespace {

double seconds(const timeval &t)
{
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
}

double processCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// A "Vm…:" line of /proc/self/status, in KiB: VmRSS is the resident memory now, VmHWM its peak so far (the kernel
// updates getrusage's ru_maxrss lazily, so it can lag behind the samples).
long statusKiB(const std::string &key)
{
    std::ifstream status("/proc/self/status");
    std::string name;
    long value = 0;
    while (status >> name) {
        if (name == key + ":" && status >> value)
            return value;
        status.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
    }
    return 0;
}

struct Options {
    bool idle = false;
    double seconds = 3600;
    double sampleSeconds = 60;
};

Options parse()
{
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption({QStringLiteral("idle"), QStringLiteral("Start no meeting: the baseline.")});
    parser.addOption({QStringLiteral("seconds"), QStringLiteral("How long to run (default 3600)."), QStringLiteral("N")});
    parser.addOption(
        {QStringLiteral("sample-seconds"), QStringLiteral("Sample interval (default 60)."), QStringLiteral("N")});
    parser.process(*QCoreApplication::instance());
    Options options;
    options.idle = parser.isSet(QStringLiteral("idle"));
    if (parser.isSet(QStringLiteral("seconds")))
        options.seconds = parser.value(QStringLiteral("seconds")).toDouble();
    if (parser.isSet(QStringLiteral("sample-seconds")))
        options.sampleSeconds = parser.value(QStringLiteral("sample-seconds")).toDouble();
    if (options.seconds <= 0 || options.sampleSeconds <= 0)
        parser.showHelp(2);
    return options;
}

int run()
{
    const Options options = parse();
    const char *mode = options.idle ? "idle" : "meeting";
    BenchMeeting meeting;
    if (!options.idle)
        meeting.start();

    QElapsedTimer elapsed;
    elapsed.start();
    const auto sample = [&] {
        std::printf("sample mode=%s t_s=%.0f rss_kib=%ld cpu_s=%.2f lines=%lld\n", mode, elapsed.elapsed() / 1000.0,
                    statusKiB("VmRSS"), processCpuSeconds(), static_cast<long long>(meeting.session->lines().size()));
        std::fflush(stdout);
    };
    sample();
    QTimer sampler;
    QObject::connect(&sampler, &QTimer::timeout, sample);
    sampler.setTimerType(Qt::PreciseTimer);
    sampler.start(static_cast<int>(options.sampleSeconds * 1000));

    std::atomic<int> pushing{0};
    std::vector<std::thread> feeders;
    if (!options.idle) {
        const auto feed = [&](const PushedCapture &capture, const ChannelAudio &audio) {
            ++pushing;
            feeders.emplace_back([&meeting, &capture, &audio, &pushing, &options] {
                meeting.push(capture, audio, options.seconds, BenchMeeting::Pace::realTime);
                --pushing;
            });
        };
        feed(*meeting.computerCapture, ChannelAudio::computerSound);
        feed(*meeting.microphoneCapture, ChannelAudio::microphone);
    }
    QEventLoop loop;
    QTimer::singleShot(static_cast<int>(options.seconds * 1000), Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
    for (auto &feeder : feeders)
        feeder.join();
    // The last results are on their way to the main thread: take them before the figures.
    const int expectedLines = options.idle ? 0 : 2 * static_cast<int>(options.seconds / BenchMeeting::lineSeconds);
    const bool complete = testing_support::runUntil(
        [&] {
            const auto &lines = meeting.session->lines();
            return pushing.load() == 0 && lines.size() == expectedLines &&
                   std::all_of(lines.begin(), lines.end(), [](const MeetingSession::Line &line) {
                       return line.isFinal && !line.translation.isEmpty();
                   });
        },
        std::chrono::seconds(60));
    sampler.stop();
    sample();

    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("result mode=%s wall_s=%.1f peak_rss_kib=%ld ru_maxrss_kib=%ld user_cpu_s=%.2f system_cpu_s=%.2f "
                "cpu_s=%.2f lines=%lld expected_lines=%d complete=%s\n",
                mode, elapsed.elapsed() / 1000.0, std::max(statusKiB("VmHWM"), usage.ru_maxrss), usage.ru_maxrss,
                seconds(usage.ru_utime), seconds(usage.ru_stime),
                seconds(usage.ru_utime) + seconds(usage.ru_stime),
                static_cast<long long>(meeting.session->lines().size()), expectedLines, complete ? "yes" : "no");
    std::fflush(stdout);
    return complete ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    return testing_support::runInBenchmarkSetting(argc, argv, [](int &, char **) { return run(); });
}
