// Opening the history on a store of 1,000 finished meetings, with 1 line each (the baseline) or with 1,000 lines
// each: the store file is opened afresh (no record in memory), the list of meetings is made, and every role of the
// rows a view shows is read, as the view reads them (start, preview, caption, badge). The store files are made
// once, in temporary folders under the working directory: run the program from a folder on the disk you want to
// measure.
//   openHistory/lines:L/rows:R: the first R rows (12: the first screen; 1000: scrolled through every row).
#include "HistoryStoreFile.h"

#include "ui/history/MeetingList.h"

#include <benchmark/benchmark.h>

namespace {

using history_bench::meetingCount;
using history_bench::options;
using history_bench::storeWith;

void openHistory(benchmark::State &state)
{
    const QString path = storeWith(int(state.range(0)));
    const int rows = int(state.range(1));
    const auto roles = {MeetingList::StartedAtRole, MeetingList::PreviewRole, MeetingList::CaptionRole,
                        MeetingList::BadgeSymbolRole, MeetingList::BadgeLabelRole};
    qsizetype characters = 0;
    for (auto _ : state) {
        auto context = ModelContext::open(path, options());
        MeetingList list(*context);
        if (list.rowCount() != meetingCount) {
            state.SkipWithError("the store does not list every meeting");
            break;
        }
        for (int row = 0; row < rows; ++row) {
            for (const auto role : roles)
                characters += list.data(list.index(row), role).toString().size();
        }
    }
    benchmark::DoNotOptimize(characters);
    state.counters["rows"] = rows;
}
BENCHMARK(openHistory)
    ->ArgsProduct({{1, 1000}, {12, 1000}})
    ->ArgNames({"lines", "rows"})
    ->Unit(benchmark::kMillisecond);

} // namespace
