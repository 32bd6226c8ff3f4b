#pragma once

#include <atomic>
#include <cstdint>

// Lets at most one level update through per interval, from any thread: the capture callbacks of every channel
// of a meeting share one. The last update's uptime is one atomic integer, so a callback never waits for another.
class LevelLimiter {
public:
    static constexpr std::uint64_t intervalNanoseconds = 66'000'000;

    // Whether an update at uptime `now` may go ahead; if so, `now` becomes the last update. It may when more than
    // the interval has passed since the last one, measured as an unsigned difference: the first call after
    // construction (last update 0) always passes.
    bool admit(std::uint64_t now)
    {
        std::uint64_t last = m_last.load(std::memory_order_relaxed);
        do {
            if (now - last <= intervalNanoseconds)
                return false;
        } while (!m_last.compare_exchange_weak(last, now, std::memory_order_relaxed));
        return true;
    }

private:
    std::atomic<std::uint64_t> m_last{0};
};
