// The main of the Google Benchmark programs whose code needs a Qt application object (QObject timers, the
// SQLite driver's plugin path, translations): makes one, then runs the benchmarks the command line selects.
#include <QCoreApplication>

#include <benchmark/benchmark.h>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
