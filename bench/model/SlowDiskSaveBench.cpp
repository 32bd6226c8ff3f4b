// How long the main thread is held by each final line of a meeting (the line inserted and saved, as the meeting
// stores it) when every wait for the disk takes 200 ms: a slow or busy disk. This program's own fsync and
// fdatasync stand in for the C library's (SQLite calls them through the dynamic linker, as an LD_PRELOADed
// library would be called) and sleep before the real call. Both ways of saving run in the same process:
// "everyCommit" is the store as it was (each commit waits for its journal), "onCheckpoint" as it is now (commits
// never wait; checkpoints wait on a thread of their own). The counters: the longest and the median hold of one
// line, in milliseconds, and the waits for the disk made on the main thread per line.
#include "engine/model/ModelContext.h"

#include <QDir>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include <dlfcn.h>

namespace {

constexpr auto diskWait = std::chrono::milliseconds(200);
std::atomic<std::thread::id> mainThread{};
std::atomic<int> mainThreadWaits{0};

int slowly(const char *name, int fd)
{
    if (std::this_thread::get_id() == mainThread.load())
        ++mainThreadWaits;
    std::this_thread::sleep_for(diskWait); // the slow disk itself
    return reinterpret_cast<int (*)(int)>(dlsym(RTLD_NEXT, name))(fd);
}

const QDateTime t0 = QDateTime(QDate(2026, 3, 14), QTime(9, 0), Qt::UTC);

void finalLineOnASlowDisk(benchmark::State &state)
{
    const auto durability = state.range(0) == 0 ? StoreFile::Durability::everyCommit : StoreFile::Durability::onCheckpoint;
    QTemporaryDir dir(QDir::currentPath() + QStringLiteral("/bench-store-XXXXXX"));
    auto context = ModelContext::open(dir.filePath(QStringLiteral("meetings.sqlite")),
                                      {nullptr, false, std::chrono::seconds(1), nullptr, std::chrono::seconds(5), durability});
    auto meeting = std::make_shared<Meeting>(t0, 0, QStringLiteral("ja"), QStringLiteral("en"));
    meeting->setFinished(false);
    context->insert(meeting);
    context->save();

    mainThread = std::this_thread::get_id();
    mainThreadWaits = 0;
    std::vector<double> holds;
    qint64 index = 0;
    for (auto _ : state) {
        const auto begin = std::chrono::steady_clock::now();
        auto line = std::make_shared<MeetingLine>(index, QStringLiteral("This is what was said in line %1.").arg(index),
                                                  QString(), false, t0.addSecs(index));
        ++index;
        line->setMeeting(meeting);
        context->insert(line);
        context->save();
        const std::chrono::duration<double> held = std::chrono::steady_clock::now() - begin;
        state.SetIterationTime(held.count());
        holds.push_back(held.count() * 1000);
    }
    mainThread = std::thread::id();
    std::sort(holds.begin(), holds.end());
    state.counters["longest_ms"] = holds.back();
    state.counters["median_ms"] = holds[holds.size() / 2];
    state.counters["disk_waits/line"] = double(mainThreadWaits.load()) / double(holds.size());
}
BENCHMARK(finalLineOnASlowDisk)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("onCheckpoint")
    ->Iterations(20)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

extern "C" __attribute__((visibility("default"))) int fsync(int fd)
{
    return slowly("fsync", fd);
}

extern "C" __attribute__((visibility("default"))) int fdatasync(int fd)
{
    return slowly("fdatasync", fd);
}
