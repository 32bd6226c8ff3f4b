#pragma once

#include "core/AppPaths.h"
#include "core/MemorySettings.h"

#include <QCoreApplication>
#include <QStandardPaths>

#include <benchmark/benchmark.h>

#include <functional>

namespace testing_support {

// The setting a benchmark program runs `body` in: a Qt application object, the log and the standard folders in
// Qt's test mode and settings in memory, so a run touches none of the user's files. Returns what `body` returns.
inline int runInBenchmarkSetting(int &argc, char **argv, const std::function<int(int &, char **)> &body)
{
    QStandardPaths::setTestModeEnabled(true);
    core::AppPaths::configureApplication();
    QCoreApplication app(argc, argv);
    core::MemorySettings settings;
    core::Settings::setStandard(&settings);
    const int result = body(argc, argv);
    core::Settings::setStandard(nullptr);
    return result;
}

// The body of a Google Benchmark program's main: the benchmarks the command line selects, in the setting above.
inline int runBenchmarks(int argc, char **argv)
{
    return runInBenchmarkSetting(argc, argv, [](int &count, char **arguments) {
        benchmark::Initialize(&count, arguments);
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
        return 0;
    });
}

} // namespace testing_support
