#pragma once

#include <ctime>

// CLOCK_MONOTONIC in milliseconds: the clock of the application's first-frame mark, comparable across processes.
inline double monotonicMilliseconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}
