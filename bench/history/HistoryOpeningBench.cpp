// Opening the history on a store of 1,000 finished meetings, with 1 line each (the baseline) or with 1,000 lines
// each: the store file is opened afresh (no record in memory), the list of meetings is made, and every role of the
// rows a view shows is read, as the view reads them (start, preview, caption, badge). The store files are made
// once, in temporary folders under the working directory: run the program from a folder on the disk you want to
// measure.
//   openHistory/lines:L/rows:R: the first R rows (12: the first screen; 1000: scrolled through every row).
#include "engine/model/ModelContext.h"
#include "ui/history/MeetingList.h"

#include <QDir>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <map>
#include <memory>

namespace {

constexpr int meetingCount = 1000;
const QDateTime t0 = QDateTime(QDate(2026, 3, 14), QTime(9, 0), Qt::UTC);

ModelContext::Options options()
{
    return {nullptr, false, std::chrono::seconds(1)};
}

// The store file with `linesPerMeeting` lines in each meeting, made on first use and kept for the run.
QString storeWith(int linesPerMeeting)
{
    static std::map<int, std::unique_ptr<QTemporaryDir>> folders;
    auto &folder = folders[linesPerMeeting];
    if (!folder) {
        folder = std::make_unique<QTemporaryDir>(QDir::currentPath() + QStringLiteral("/bench-history-XXXXXX"));
        auto context = ModelContext::open(folder->filePath(QStringLiteral("meetings.sqlite")), options());
        for (int n = 0; n < meetingCount; ++n) {
            auto meeting = std::make_shared<Meeting>(t0.addSecs(n * 3600), 1800, QStringLiteral("ja"),
                                                     QStringLiteral("en"));
            context->insert(meeting);
            for (int i = 0; i < linesPerMeeting; ++i) {
                std::make_shared<MeetingLine>(i, QStringLiteral("会議の%1行目です。").arg(i),
                                              QStringLiteral("This is line %1 of the meeting.").arg(i), false,
                                              t0.addSecs(n * 3600 + i))
                    ->setMeeting(meeting);
            }
        }
        context->save();
    }
    return folder->filePath(QStringLiteral("meetings.sqlite"));
}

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
