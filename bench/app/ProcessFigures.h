#pragma once

#include <QString>

#include <vector>

// Figures of a running process of this machine, read from /proc.
namespace ProcessFigures {

// The resident memory now (VmRSS), in KiB; 0 when the process cannot be read.
long residentKiB(long long pid);

struct ThreadTime {
    long long tid = 0;
    QString name;      // the thread's name (comm), at most 15 characters
    double cpuSeconds = 0; // time spent on a processor so far
};

// Whether the process has a thread named `name` now.
bool hasThread(long long pid, const QString &name);

// Every thread of the process with the processor time it has used so far (schedstat, in nanoseconds).
std::vector<ThreadTime> threadTimes(long long pid);

} // namespace ProcessFigures
