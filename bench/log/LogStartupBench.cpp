// Opening the application log at start-up (the trim of an oversized file included): a huge log must start as
// fast as an empty one, since the trim reads only the tail it keeps. The huge file is sparse, so the run needs
// no disk room; it lives in a temporary folder under the working directory.
#include "engine/log/AppLog.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

// Makes the log file `size` bytes long (sparse, ending with a line), then opens a log on it, once per iteration.
void openLog(benchmark::State &state, qint64 size)
{
    QTemporaryDir dir(QDir::currentPath() + QStringLiteral("/bench-log-XXXXXX"));
    const QString path = dir.filePath(QStringLiteral("orvinta.log"));
    for (auto _ : state) {
        state.PauseTiming();
        {
            QFile file(path);
            if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || !file.resize(size)) {
                state.SkipWithError("cannot make the log file");
                return;
            }
        }
        state.ResumeTiming();
        AppLog log(path, nullptr, [] { return AppLog::Environment{}; });
        benchmark::DoNotOptimize(log.filePath());
    }
}

void emptyLog(benchmark::State &state)
{
    openLog(state, 0);
}

void hugeSparseLog(benchmark::State &state)
{
    openLog(state, qint64(3) << 30);
}

} // namespace

BENCHMARK(emptyLog)->Unit(benchmark::kMicrosecond);
BENCHMARK(hugeSparseLog)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
