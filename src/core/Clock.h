#pragma once

#include <QDateTime>

#include <chrono>
#include <cstdint>
#include <functional>

namespace core {

using Duration = std::chrono::nanoseconds;
using namespace std::chrono_literals;

// Seconds as a Duration, for the many intervals given in (fractional) seconds.
constexpr Duration seconds(double s)
{
    return std::chrono::duration_cast<Duration>(std::chrono::duration<double>(s));
}

// Time as this application reads it. Everything that waits or measures goes through a Clock so that tests can
// drive time by hand. `now`, `monotonic` and `uptimeNanoseconds` may be read from any thread; `schedule` and
// `cancel` are main-thread calls and the callback runs on the main thread.
class Clock {
public:
    using TimerId = std::uint64_t;

    virtual ~Clock() = default;

    // Wall-clock time.
    virtual QDateTime now() const = 0;
    // A monotonic clock that keeps counting while the machine sleeps (the "continuous" clock).
    virtual Duration monotonic() const = 0;
    // Nanoseconds since boot, not counting sleep (the "uptime" clock).
    virtual std::uint64_t uptimeNanoseconds() const = 0;

    // Runs `fire` once on the main thread when `monotonic()` has reached `deadline`.
    virtual TimerId schedule(Duration deadline, std::function<void()> fire) = 0;
    // Drops a scheduled callback that has not run yet; unknown ids are ignored.
    virtual void cancel(TimerId id) = 0;

    // The real clock of this process.
    static Clock &system();
};

} // namespace core
