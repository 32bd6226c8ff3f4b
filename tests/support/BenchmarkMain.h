#pragma once

#include "core/AppPaths.h"
#include "core/MemorySettings.h"

#include <QCoreApplication>
#include <QStandardPaths>

#include <benchmark/benchmark.h>

namespace testing_support {

// The body of a benchmark program's main: a Qt application object, the log and the standard folders in Qt's test
// mode and settings in memory, so a run touches none of the user's files; then the benchmarks the command line
// selects.
inline int runBenchmarks(int argc, char **argv)
{
    QStandardPaths::setTestModeEnabled(true);
    core::AppPaths::configureApplication();
    QCoreApplication app(argc, argv);
    core::MemorySettings settings;
    core::Settings::setStandard(&settings);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    core::Settings::setStandard(nullptr);
    return 0;
}

} // namespace testing_support
