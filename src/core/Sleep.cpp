/*
 * Suspends a coroutine on a one-time reply that a clock timer sends, and takes the timer back when
 * the wait throws.
 */
#include "core/Sleep.h"

#include "core/OneShot.h"

namespace core {

QCoro::Task<void> sleep(Clock &clock, Duration duration, CancelToken token)
{
    token.throwIfCancelled();
    OneShot<void> fired;
    const auto id = clock.schedule(clock.monotonic() + duration, [fired] { fired.send(); });
    try {
        co_await fired.wait(token);
    } catch (...) {
        clock.cancel(id);
        throw;
    }
}

} // namespace core
