/*
 * Checks three things a coroutine can wait for: a sleep on a clock, a one-shot reply and a spawned
 * task with several joiners. The tests move a ManualClock by hand, so deadlines are met to the
 * millisecond without real waiting. Coroutines report through references to locals of the test,
 * which reads them after advancing the clock or draining events. Cancelling a token shows up as
 * CancelledError at the co_await that was given it.
 */
#include "core/AppError.h"
#include "core/OneShot.h"
#include "core/Sleep.h"
#include "core/TaskHandle.h"

#include "support/EventLoop.h"
#include "support/ManualClock.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>

using namespace std::chrono_literals;
using testing_support::await;
using testing_support::drainEvents;
using testing_support::ManualClock;

namespace {
struct Boom : core::AppError {
    QString description() const override { return QStringLiteral("boom"); }
};
} // namespace

TEST(Sleep, EndsWhenTheClockReachesTheDeadlineAndNotBefore)
{
    ManualClock clock;
    bool woke = false;
    auto task = [](core::Clock &clock, bool &woke) -> QCoro::Task<void> {
        co_await core::sleep(clock, 2s);
        woke = true;
    }(clock, woke);
    // One millisecond short of the 2 s. No events are drained here, so advance itself has to
    // resume the sleeper.
    clock.advance(1999ms);
    EXPECT_FALSE(woke);
    clock.advance(1ms);
    EXPECT_TRUE(woke);
}

TEST(Sleep, ChainedSleepsEachStartFromTheirOwnWakeTime)
{
    ManualClock clock;
    int ticks = 0;
    auto task = [](core::Clock &clock, int &ticks) -> QCoro::Task<void> {
        for (int i = 0; i < 20; ++i) {
            co_await core::sleep(clock, 100ms);
            ++ticks;
        }
    }(clock, ticks);
    // The wakes fall at 100, 200, ... 1000 ms, which makes 10. If a new sleep counted from the end
    // of the advance instead, this single step would give just one tick.
    clock.advance(1050ms);
    EXPECT_EQ(ticks, 10);
    // The last ten wakes are due from 1100 to 2000 ms, and the clock now reaches 3050.
    clock.advance(2s);
    EXPECT_EQ(ticks, 20);
}

TEST(Sleep, CancellationEndsItEarlyAndDropsTheTimer)
{
    ManualClock clock;
    core::CancelToken token;
    bool cancelled = false;
    auto task = [](core::Clock &clock, core::CancelToken token, bool &cancelled) -> QCoro::Task<void> {
        try {
            co_await core::sleep(clock, 6h, token);
        } catch (const core::CancelledError &) {
            cancelled = true;
        }
    }(clock, token, cancelled);
    // Shows that the coroutine already sleeps, so the cancel meets a running timer.
    EXPECT_EQ(clock.pendingTimers(), 1u);
    // The cancel comes from another thread, and the sleeper is resumed through this thread's
    // events, hence the drain after it.
    std::thread([token] { token.cancel(); }).join();
    drainEvents();
    EXPECT_TRUE(cancelled);
    EXPECT_EQ(clock.pendingTimers(), 0u);
}

TEST(Sleep, AnAlreadyCancelledTokenThrowsAtOnce)
{
    ManualClock clock;
    core::CancelToken token;
    token.cancel();
    // Nobody advances this clock, so await can end only because the token was cancelled
    // beforehand.
    EXPECT_THROW(await(core::sleep(clock, 1s, token)), core::CancelledError);
}

TEST(OneShot, EveryAwaiterGetsTheValueSentFromAnotherThread)
{
    core::OneShot<int> reply;
    int a = 0, b = 0;
    auto waiter = [](core::OneShot<int> reply, int &out) -> QCoro::Task<void> { out = co_await reply; };
    auto first = waiter(reply, a);
    auto second = waiter(reply, b);
    std::thread([reply] { reply.send(42); }).join();
    // The first send wins: 7 is refused and both waiters still get 42.
    EXPECT_FALSE(reply.send(7));
    drainEvents();
    EXPECT_EQ(a, 42);
    EXPECT_EQ(b, 42);
    // Awaiting after the value was sent gives it as well, so a reply is not used up by its first
    // readers.
    EXPECT_EQ(await([](core::OneShot<int> r) -> QCoro::Task<int> { co_return co_await r; }(reply)), 42);
}

TEST(OneShot, FailureReachesEveryAwaiterAndCancellingOneWaiterLeavesTheOthers)
{
    core::OneShot<void> reply;
    core::CancelToken token;
    std::exception_ptr first, second;
    auto waiter = [](core::OneShot<void> reply, core::CancelToken token, std::exception_ptr &out) -> QCoro::Task<void> {
        try {
            co_await reply.wait(token);
        } catch (...) {
            out = std::current_exception();
        }
    };
    auto a = waiter(reply, token, first);
    // The empty braces make a separate token that nobody cancels, so only the first waiter gives
    // up below.
    auto b = waiter(reply, {}, second);
    token.cancel();
    drainEvents();
    EXPECT_TRUE(core::isCancellation(first));
    // A null exception pointer means that the second waiter is still waiting, untouched by the
    // other's cancel.
    EXPECT_FALSE(second);
    reply.fail(std::make_exception_ptr(Boom()));
    drainEvents();
    EXPECT_EQ(core::describe(second), "boom");
}

TEST(TaskHandle, ManyJoinersShareOneRunAndItsResult)
{
    ManualClock clock;
    int runs = 0;
    // The callable keeps references to clock and runs, so both are declared before the handle and
    // outlive it.
    auto handle = core::spawn([&clock, &runs](core::CancelToken token) -> QCoro::Task<QString> {
        ++runs;
        co_await core::sleep(clock, 1s, token);
        co_return QStringLiteral("done");
    });
    QString a, b;
    auto joiner = [](core::TaskHandle<QString> h, QString &out) -> QCoro::Task<void> { out = co_await h.join(); };
    auto first = joiner(handle, a);
    auto second = joiner(handle, b);
    EXPECT_FALSE(handle.isFinished());
    // One step ends the sleep, the task and both joins; the results are read without draining
    // events.
    clock.advance(1s);
    EXPECT_TRUE(handle.isFinished());
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(a, "done");
    EXPECT_EQ(b, "done");
    // Joining after the end gives the result at once.
    EXPECT_EQ(await([](core::TaskHandle<QString> h) -> QCoro::Task<QString> { co_return co_await h.join(); }(handle)), "done");
}

TEST(TaskHandle, CancelEndsTheTaskWithCancellationForItsJoiners)
{
    ManualClock clock;
    auto handle = core::spawn([&clock](core::CancelToken token) -> QCoro::Task<void> { co_await core::sleep(clock, 1h, token); });
    handle.cancel();
    // The clock stands still, so the one-hour sleep can end only through the handle's cancel.
    EXPECT_THROW(await([](core::TaskHandle<void> h) -> QCoro::Task<void> { co_await h.join(); }(handle)), core::CancelledError);
    EXPECT_TRUE(handle.isFinished());
}

TEST(TaskHandle, AJoinerThatGivesUpDoesNotCancelTheTask)
{
    ManualClock clock;
    auto handle = core::spawn([&clock](core::CancelToken token) -> QCoro::Task<int> {
        co_await core::sleep(clock, 1s, token);
        co_return 5;
    });
    // This token belongs to the joiner's wait alone; the task sleeps on the one that spawn passed
    // to it.
    core::CancelToken waiter;
    waiter.cancel();
    EXPECT_THROW(await([](core::TaskHandle<int> h, core::CancelToken w) -> QCoro::Task<int> { co_return co_await h.join(w); }(handle, waiter)),
                 core::CancelledError);
    // The abandoned task is still asleep and needs its full second before a new joiner gets 5.
    clock.advance(1s);
    EXPECT_EQ(await([](core::TaskHandle<int> h) -> QCoro::Task<int> { co_return co_await h.join(); }(handle)), 5);
}
