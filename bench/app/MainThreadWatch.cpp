/*
 * Samples a process's main thread from /proc on a separate thread and finds the longest run of
 * samples in which it was not waiting for events. The sampling thread appends to m_samples under
 * m_mutex and longestBlock() reads under the same mutex, so it can be called while sampling goes
 * on. Sampling ends when stop() sets m_stopping or when a /proc file reads as empty.
 */
#include "app/MainThreadWatch.h"

#include "measure/MonotonicClock.h"

#include <sys/syscall.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

namespace {

// The system calls the event loop waits in.
bool isEventLoopWait(long number)
{
    switch (number) {
    case SYS_poll:
    case SYS_ppoll:
    case SYS_select:
    case SYS_pselect6:
    case SYS_epoll_wait:
    case SYS_epoll_pwait:
        return true;
    default:
        return false;
    }
}

// The whole of a small /proc file, empty when it cannot be read (the process has ended).
std::string readSmallFile(const std::string &path)
{
    std::FILE *file = std::fopen(path.c_str(), "re");
    if (!file)
        return {};
    char buffer[256];
    const size_t length = std::fread(buffer, 1, sizeof buffer - 1, file);
    std::fclose(file);
    return std::string(buffer, length);
}

} // namespace

MainThreadWatch::~MainThreadWatch()
{
    stop();
}

void MainThreadWatch::watch(long long pid)
{
    // An earlier thread must be joined before m_stopping is cleared, or it could carry on, and
    // before m_thread is assigned, since assigning to a joinable std::thread terminates the
    // program.
    stop();
    m_stopping = false;
    {
        std::lock_guard lock(m_mutex);
        m_samples.clear();
    }
    m_thread = std::thread([this, pid] { run(pid); });
}

void MainThreadWatch::stop()
{
    m_stopping = true;
    if (m_thread.joinable())
        m_thread.join();
}

void MainThreadWatch::run(long long pid)
{
    const std::string task = "/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/";
    const timespec interval{0, 500000};
    while (!m_stopping) {
        const std::string syscall = readSmallFile(task + "syscall");
        const std::string schedstat = readSmallFile(task + "schedstat");
        if (syscall.empty() || schedstat.empty())
            break; // ended (or never readable)
        m_readable = true;
        Sample sample;
        sample.at = monotonicMilliseconds();
        // The file says "running" or begins with the number of the call the thread is blocked in;
        // strtol stops at the space after it, so "7 0x..." gives 7, which is poll on x86-64.
        sample.free = syscall.rfind("running", 0) != 0 && isEventLoopWait(std::strtol(syscall.c_str(), nullptr, 10));
        sample.cpuNs = std::strtoll(schedstat.c_str(), nullptr, 10);
        {
            std::lock_guard lock(m_mutex);
            m_samples.push_back(sample);
        }
        nanosleep(&interval, nullptr);
    }
}

MainThreadWatch::Block MainThreadWatch::longestBlock(double from, double to) const
{
    std::lock_guard lock(m_mutex);
    Block longest;
    size_t i = 0;
    while (i < m_samples.size()) {
        if (m_samples[i].free) {
            ++i;
            continue;
        }
        size_t end = i;
        while (end < m_samples.size() && !m_samples[end].free)
            ++end;
        // Samples [i, end) saw the block; i - 1 and end (when there are) saw the thread free.
        const Sample &before = m_samples[i > 0 ? i - 1 : i];
        const Sample &after = m_samples[end < m_samples.size() ? end : end - 1];
        // Only the start has to lie in the range: a block may run past `to`, and one already under
        // way at `from` is left out.
        if (m_samples[i].at >= from && m_samples[i].at <= to) {
            const double span = after.at - before.at;
            // The true edges lie somewhere between samples, so one average interval is taken off.
            // Free at 10.0, blocked at 10.5, 11.0 and 11.5, free at 12.0: the span is 2.0 over 4
            // intervals, which gives 1.5 ms. With no free sample on one side, nothing is taken
            // off.
            const double interval = i > 0 && end < m_samples.size() ? span / double(end - i + 1) : 0;
            Block block{m_samples[i].at, span - interval, double(after.cpuNs - before.cpuNs) / 1e6};
            if (block.wallMs > longest.wallMs)
                longest = block;
        }
        i = end;
    }
    return longest;
}
