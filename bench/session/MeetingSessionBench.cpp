// The cost of a running meeting, with the session's own code between the parts: the two-way meeting of
// BenchMeeting.h, whose store file is made under the working directory: run the program from a folder on the disk
// you want to measure.
//   hourOfTwoWayMeeting: one hour of audio on each channel pushed through the capture callbacks as fast as two
//     capture threads can go (computer sound: 16 kHz mono buffers of 0.1 s; microphone: 48 kHz stereo buffers of
//     2048 frames), while the main thread takes the results, stores, translates and updates the level. Counters:
//     CPU seconds per hour of audio on each capture thread and on the main thread.
//   oneFinalLine: the main thread's work for one final line: the update taken from the stream, the line made,
//     stored and saved, translated, and its stored record updated and saved again, with an observer of the lines.
#include "BenchMeeting.h"

#include "support/BenchmarkMain.h"
#include "support/EventLoop.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <thread>

using testing_support::FakeTranscriber;

namespace {

constexpr double hour = 3600;

void hourOfTwoWayMeeting(benchmark::State &state)
{
    for (auto _ : state) {
        BenchMeeting meeting;
        meeting.start();
        const int expectedLines = 2 * static_cast<int>(hour / BenchMeeting::lineSeconds);
        double computerCpu = 0;
        double microphoneCpu = 0;
        std::atomic<int> pushing{2};
        const double mainStart = threadCpuSeconds();
        std::thread computer([&] {
            computerCpu = meeting.push(*meeting.computerCapture, ChannelAudio::computerSound, hour);
            --pushing;
        });
        std::thread mic([&] {
            microphoneCpu = meeting.push(*meeting.microphoneCapture, ChannelAudio::microphone, hour);
            --pushing;
        });
        // Done when both channels' last lines are final and translated: each pump works through its lines in order.
        const auto lastLinesDone = [&] {
            const auto &lines = meeting.session->lines();
            if (pushing.load() > 0 || lines.size() != expectedLines)
                return false;
            return std::all_of(lines.end() - 2, lines.end(), [](const MeetingSession::Line &line) {
                return line.isFinal && !line.translation.isEmpty();
            });
        };
        const bool done = testing_support::runUntil(lastLinesDone, std::chrono::minutes(30));
        const double mainCpu = threadCpuSeconds() - mainStart;
        computer.join();
        mic.join();
        if (!done) {
            state.SkipWithError("the meeting did not take every line");
            break;
        }
        state.counters["capture_cpu_s_per_h_computer"] = computerCpu;
        state.counters["capture_cpu_s_per_h_microphone"] = microphoneCpu;
        state.counters["main_cpu_s_per_h"] = mainCpu;
        state.counters["lines"] = expectedLines;
    }
}
BENCHMARK(hourOfTwoWayMeeting)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

void oneFinalLine(benchmark::State &state)
{
    BenchMeeting meeting;
    meeting.start();
    FakeTranscriber &recognizer = *meeting.transcribers.front();
    // A view that reads the lines on every change.
    qsizetype seen = 0;
    const auto read = [&] { seen += meeting.session->lines().size(); };
    QObject::connect(meeting.session.get(), &MeetingSession::lineAppended, read);
    QObject::connect(meeting.session.get(), &MeetingSession::lineChanged, read);
    const QString text = QStringLiteral("今日の会議では四半期の数字から始めましょう。");
    for (auto _ : state) {
        recognizer.sendFinal(text);
        testing_support::drainEvents();
    }
    const auto &last = meeting.session->lines().back();
    if (!last.isFinal || last.translation.isEmpty())
        state.SkipWithError("the last line was not translated");
    benchmark::DoNotOptimize(seen);
}
BENCHMARK(oneFinalLine)->Unit(benchmark::kMicrosecond)->Iterations(2000);

} // namespace

int main(int argc, char **argv)
{
    return testing_support::runBenchmarks(argc, argv);
}
