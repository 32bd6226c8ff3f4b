// What the transcript costs the view per recognition update, at 10 and at 10,000 lines: a line appended, and the
// last line's translation arriving. RowAppended/RowChanged take the session's row notification, as the translate
// screen does; WholeListAppended/WholeListChanged hand the model the whole list to compare with the shown one
// (what every update cost before the row notifications), the baseline of the same run.
#include "engine/session/MeetingSession.h"
#include "ui/translate/TranscriptModel.h"

#include "support/BenchmarkMain.h"

#include <benchmark/benchmark.h>

namespace {

using Line = MeetingSession::Line;

QList<Line> transcript(qsizetype count)
{
    QList<Line> lines;
    const QDateTime t0 = QDateTime::currentDateTimeUtc();
    for (qsizetype i = 0; i < count; ++i)
        lines.append(Line{QUuid::createUuid(), QStringLiteral("What was said in line %1.").arg(i),
                          QStringLiteral("Translated line %1.").arg(i), i % 2 == 0, true, t0.addSecs(i)});
    return lines;
}

// Shows `lines` with a list of its own (not shared with the caller's), as after the session's first append.
void show(TranscriptModel &model, const QList<Line> &lines)
{
    model.setLines({});
    model.setLines(lines);
    model.changeLine(lines, 0, {}); // writes the row, which gives the model a copy of its own
}

// Each turn appends one more line (the session's append included), so the transcript grows from its first length
// by the number of turns, as a meeting's does.
template<bool byRow>
void appended(benchmark::State &state)
{
    QList<Line> lines = transcript(state.range(0));
    const QList<Line> more = transcript(state.max_iterations);
    TranscriptModel model;
    show(model, lines);
    for (auto _ : state) {
        lines.append(more.at(lines.size() - state.range(0)));
        if constexpr (byRow)
            model.appendLine(lines, static_cast<int>(lines.size()) - 1);
        else
            model.setLines(lines);
    }
}

template<bool byRow>
void changed(benchmark::State &state)
{
    QList<Line> lines = transcript(state.range(0));
    TranscriptModel model;
    show(model, lines);
    const int last = static_cast<int>(lines.size()) - 1;
    int turn = 0;
    for (auto _ : state) {
        lines[last].translation = QStringLiteral("Translation %1").arg(++turn);
        if constexpr (byRow)
            model.changeLine(lines, last, MeetingSession::LineField::translation);
        else
            model.setLines(lines);
    }
}

void RowAppended(benchmark::State &state) { appended<true>(state); }
void WholeListAppended(benchmark::State &state) { appended<false>(state); }
void RowChanged(benchmark::State &state) { changed<true>(state); }
void WholeListChanged(benchmark::State &state) { changed<false>(state); }

} // namespace

BENCHMARK(RowAppended)->Arg(10)->Arg(10'000)->Unit(benchmark::kMicrosecond)->Iterations(1000);
BENCHMARK(WholeListAppended)->Arg(10)->Arg(10'000)->Unit(benchmark::kMicrosecond)->Iterations(1000);
BENCHMARK(RowChanged)->Arg(10)->Arg(10'000)->Unit(benchmark::kMicrosecond);
BENCHMARK(WholeListChanged)->Arg(10)->Arg(10'000)->Unit(benchmark::kMicrosecond);

int main(int argc, char **argv)
{
    return testing_support::runBenchmarks(argc, argv);
}
