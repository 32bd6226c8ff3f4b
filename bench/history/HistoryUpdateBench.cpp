// A line saved during a meeting while the history is open on a store of 1,000 finished meetings (1 line each):
// the meeting being recorded gets a line, the store saves it and reports its change from the event loop, the list
// follows, and the view reads again every role of the rows it shows that the list announced as changed.
//   lineSavedWithHistoryOpen/rows:R: the view has shown the first R rows (12: the first screen; 1000: scrolled
//   through every row). The counter "announced" is the rows announced per saved line.
#include "HistoryStoreFile.h"

#include "ui/history/MeetingList.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

namespace {

using history_bench::meetingCount;
using history_bench::options;
using history_bench::storeWith;
using history_bench::t0;

void lineSavedWithHistoryOpen(benchmark::State &state)
{
    auto context = ModelContext::open(storeWith(1), options());
    auto recording = std::make_shared<Meeting>(t0.addSecs(meetingCount * 3600), 0, QStringLiteral("ja"),
                                               QStringLiteral("en"));
    context->insert(recording);
    context->save();
    MeetingList list(*context);
    const int shown = int(state.range(0));
    const auto roles = {MeetingList::StartedAtRole, MeetingList::PreviewRole, MeetingList::CaptionRole,
                        MeetingList::BadgeSymbolRole, MeetingList::BadgeLabelRole};
    qsizetype characters = 0;
    const auto readRow = [&](int row) {
        for (const auto role : roles)
            characters += list.data(list.index(row), role).toString().size();
    };
    for (int row = 0; row < shown; ++row)
        readRow(row);
    std::int64_t announced = 0;
    QObject::connect(&list, &QAbstractItemModel::dataChanged, [&](const QModelIndex &first, const QModelIndex &last) {
        for (int row = first.row(); row <= last.row(); ++row) {
            ++announced;
            if (row < shown)
                readRow(row);
        }
    });
    int index = 0;
    for (auto _ : state) {
        std::make_shared<MeetingLine>(index, QStringLiteral("会議の%1行目です。").arg(index),
                                      QStringLiteral("This is line %1 of the meeting.").arg(index), false,
                                      t0.addSecs(meetingCount * 3600 + index))
            ->setMeeting(recording);
        ++index;
        context->save();
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
    benchmark::DoNotOptimize(characters);
    state.counters["announced"] = benchmark::Counter(double(announced), benchmark::Counter::kAvgIterations);
}
BENCHMARK(lineSavedWithHistoryOpen)->Arg(12)->Arg(1000)->ArgName("rows")->Unit(benchmark::kMillisecond);

} // namespace
