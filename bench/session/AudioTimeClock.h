#pragma once

#include "core/Clock.h"

#include <atomic>
#include <cstdint>

// The system's clock, except that its uptime is the audio time the capture threads have reached, so the level
// limiter sees the spacing the buffers would have in a real meeting, however fast they are pushed.
class AudioTimeClock final : public core::Clock {
public:
    QDateTime now() const override { return system().now(); }
    core::Duration monotonic() const override { return system().monotonic(); }
    std::uint64_t uptimeNanoseconds() const override { return m_audioNanoseconds.load(std::memory_order_relaxed); }
    TimerId schedule(core::Duration deadline, std::function<void()> fire) override
    {
        return system().schedule(deadline, std::move(fire));
    }
    void cancel(TimerId id) override { system().cancel(id); }

    // From any thread: the audio time has reached `nanoseconds` (it never goes back).
    void reach(std::uint64_t nanoseconds)
    {
        std::uint64_t seen = m_audioNanoseconds.load(std::memory_order_relaxed);
        while (seen < nanoseconds && !m_audioNanoseconds.compare_exchange_weak(seen, nanoseconds)) {
        }
    }

private:
    std::atomic<std::uint64_t> m_audioNanoseconds{1'000'000'000};
};
