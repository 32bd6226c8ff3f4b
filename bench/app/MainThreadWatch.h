#pragma once

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

// Watches the main thread of a running process from the outside, for benchmarks on how long the program's window
// stops answering: a thread of its own reads, about every half millisecond, what the main thread is doing
// (/proc/PID/task/PID/syscall) and the processor time it has used (schedstat). The main thread is free while it
// waits in the event loop's poll; anything else (running, waiting for a lock, a sleep, a disk sync) is a block.
// A wait in poll for something else (an X reply, say) passes for free time: the figures are a lower bound.
class MainThreadWatch {
public:
    struct Block {
        double start = 0;   // CLOCK_MONOTONIC ms: the first sample that saw it
        double wallMs = 0;  // from the last free sample before it to the first free one after it, less one interval
        double cpuMs = 0;   // the processor time the main thread used meanwhile
    };

    MainThreadWatch() = default;
    ~MainThreadWatch();
    MainThreadWatch(const MainThreadWatch &) = delete;
    MainThreadWatch &operator=(const MainThreadWatch &) = delete;

    // Starts watching the process `pid` (its main thread's id is the process's); ends when the process does.
    void watch(long long pid);
    // Stops watching (waits for the watching thread).
    void stop();
    // Whether the main thread could be read at all (another user's process, or no /proc, cannot).
    bool readable() const { return m_readable.load(); }

    // The longest block that began within [from, to] (CLOCK_MONOTONIC ms); a block still going on at the last
    // sample counts up to that sample.
    Block longestBlock(double from, double to) const;

private:
    struct Sample {
        double at = 0;
        bool free = false;
        long long cpuNs = 0;
    };

    void run(long long pid);

    std::thread m_thread;
    std::atomic<bool> m_stopping{false};
    std::atomic<bool> m_readable{false};
    mutable std::mutex m_mutex;
    std::vector<Sample> m_samples;
};
