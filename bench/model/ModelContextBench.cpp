// The meeting store under the loads the application puts on it: a meeting that stores each final line the moment
// it is recognized (insert + save, one transaction each, synchronous=FULL) and the history list that fetches the
// finished meetings. The store file lives in a temporary folder under the working directory, so run the program
// from a folder on the disk you want to measure.
#include "engine/model/ModelContext.h"

#include <QDir>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

const QDateTime t0 = QDateTime(QDate(2026, 3, 14), QTime(9, 0), Qt::UTC);

struct Store {
    explicit Store(bool inMemory = false)
        : context(inMemory ? ModelContext::inMemory(options())
                           : ModelContext::open(dir.filePath(QStringLiteral("meetings.sqlite")), options()))
    {
    }
    static ModelContext::Options options() { return {nullptr, false, std::chrono::seconds(1)}; }

    QTemporaryDir dir{QDir::currentPath() + QStringLiteral("/bench-store-XXXXXX")};
    std::unique_ptr<ModelContext> context;
};

std::shared_ptr<MeetingLine> makeLine(qint64 index)
{
    return std::make_shared<MeetingLine>(index, QStringLiteral("This is what was said in line %1.").arg(index),
                                         QStringLiteral("Translated line %1.").arg(index), false, t0.addSecs(index));
}

std::shared_ptr<Meeting> addMeeting(ModelContext &context, qint64 number, bool finished, int lines)
{
    auto meeting = std::make_shared<Meeting>(t0.addSecs(number * 600), 0, QStringLiteral("ja"), QStringLiteral("en"));
    meeting->setFinished(finished);
    context.insert(meeting);
    for (int i = 0; i < lines; ++i)
        makeLine(i)->setMeeting(meeting);
    return meeting;
}

// One final line of a running meeting that already has state.range(0) stored lines: insert it and save. The line
// is deleted again outside the timed part, so the meeting keeps its size however many iterations run.
// state.range(1): 0 for the store file on disk (each save waits for the disk), 1 for a store in memory (the
// processor's share alone).
void appendAndSaveLine(benchmark::State &state)
{
    Store store(state.range(1) != 0);
    auto meeting = addMeeting(*store.context, 0, false, int(state.range(0)));
    store.context->save();
    qint64 index = state.range(0);
    qint64 rowsPerSave = 0;
    for (auto _ : state) {
        auto line = makeLine(index++);
        line->setMeeting(meeting);
        store.context->insert(line);
        store.context->save();
        state.PauseTiming();
        rowsPerSave = store.context->rowsWrittenByLastSave();
        store.context->remove(line);
        store.context->save();
        state.ResumeTiming();
    }
    state.counters["rows/save"] = double(rowsPerSave);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(appendAndSaveLine)
    ->ArgsProduct({{10, 100, 1000, 10000}, {0, 1}})
    ->ArgNames({"lines", "inMemory"})
    ->Unit(benchmark::kMicrosecond);

// The history list: the finished meetings among 5,000 (every tenth unfinished, 20 lines each), newest first.
// Arg 1: the previous result is still held (the list re-reads on `changed`); arg 0: nothing is held.
void fetchFinishedMeetings(benchmark::State &state)
{
    Store store;
    for (int n = 0; n < 5000; ++n)
        addMeeting(*store.context, n, n % 10 != 0, 20);
    store.context->save();
    const bool holdPrevious = state.range(0) != 0;
    std::vector<std::shared_ptr<Meeting>> held;
    std::size_t found = 0;
    for (auto _ : state) {
        auto meetings = store.context->fetch(MeetingQuery::finishedNewestFirst());
        found = meetings.size();
        benchmark::DoNotOptimize(meetings.data());
        if (holdPrevious)
            held = std::move(meetings);
    }
    state.counters["meetings"] = double(found);
}
BENCHMARK(fetchFinishedMeetings)->Arg(1)->Arg(0)->ArgName("holdPrevious")->Unit(benchmark::kMicrosecond);

} // namespace
