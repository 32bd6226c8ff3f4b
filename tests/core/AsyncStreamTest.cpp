/*
 * Checks what core::AsyncStream promises: values come out in the order they went in, an end or an
 * error comes after them, and a cancelled wait leaves the stream usable. Coroutines read with next
 * while await or drainEvents runs the events; a plain thread reads with nextBlocking. Streams are
 * passed by value, and the copies share one queue.
 */
#include "core/AppError.h"
#include "core/AsyncStream.h"
#include "core/Sleep.h"

#include "support/EventLoop.h"
#include "support/ManualClock.h"

#include <gtest/gtest.h>

#include <QTimer>

#include <atomic>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
using testing_support::await;
using testing_support::drainEvents;

namespace {
struct StreamFailed : core::AppError {
    QString description() const override { return QStringLiteral("failed"); }
};

// An empty optional from next marks the end of the stream. The stream is taken by value, so the
// coroutine keeps its own handle while it is suspended.
QCoro::Task<std::vector<int>> collect(core::AsyncStream<int> stream)
{
    std::vector<int> values;
    while (auto value = co_await stream.next())
        values.push_back(*value);
    co_return values;
}
} // namespace

TEST(AsyncStream, DeliversInOrderThenEndsAndDropsLateValues)
{
    core::AsyncStream<int> stream;
    stream.yield(1);
    stream.yield(2);
    // Starting the reader between the second and third value covers values queued beforehand as
    // well as one that comes later.
    auto result = collect(stream);
    stream.yield(3);
    stream.finish();
    // yield reports whether the value was taken; after finish it is not, so 4 is missing from the
    // result.
    EXPECT_FALSE(stream.yield(4));
    const auto values = await(std::move(result));
    EXPECT_EQ(values, (std::vector<int>{1, 2, 3}));
}

TEST(AsyncStream, AnErrorArrivesAfterTheValuesYieldedBeforeIt)
{
    core::AsyncStream<int> stream;
    stream.yield(1);
    stream.finish(std::make_exception_ptr(StreamFailed()));
    // Parameters are copied into the coroutine's frame, whereas captures would die with this
    // temporary lambda while the coroutine is still suspended.
    auto task = [](core::AsyncStream<int> s) -> QCoro::Task<int> {
        auto first = co_await s.next();
        co_await s.next(); // throws
        co_return *first;
    }(stream);
    EXPECT_THROW(await(std::move(task)), StreamFailed);
}

TEST(AsyncStream, CancellationWakesAWaitingConsumerAndKeepsLaterValues)
{
    core::AsyncStream<int> stream;
    core::CancelToken token;
    bool cancelled = false;
    auto task = [](core::AsyncStream<int> s, core::CancelToken token, bool &cancelled) -> QCoro::Task<void> {
        try {
            co_await s.next(token);
        } catch (const core::CancelledError &) {
            cancelled = true;
        }
    }(stream, token, cancelled);
    // Brings the reader to its wait, so that cancel has to wake it.
    drainEvents();
    token.cancel();
    drainEvents();
    EXPECT_TRUE(cancelled);
    stream.yield(9);
    // Had the cancelled wait kept its claim on the next value, 9 would have gone to it and been
    // lost.
    EXPECT_EQ(stream.tryNext(), 9);
}

TEST(AsyncStream, TerminationHandlerRunsOnceAtFinish)
{
    core::AsyncStream<int> stream;
    int calls = 0;
    stream.setOnTermination([&] { ++calls; });
    stream.finish();
    stream.finish();
    EXPECT_EQ(calls, 1);
    // A handler set after the end runs at once, so it cannot miss the end.
    stream.setOnTermination([&] { ++calls; });
    EXPECT_EQ(calls, 2);
}

// Several producer threads and a consumer that awaits other things (timers, a second stream) between reads: no
// value may be lost, duplicated or reordered per producer, and nothing may resume twice.
TEST(AsyncStream, StressManyProducersAndASlowConsumer)
{
    constexpr int producers = 6;
    constexpr int perProducer = 3000;
    core::AsyncStream<std::pair<int, int>> stream;
    core::AsyncStream<int> side;
    auto consumer = [](core::AsyncStream<std::pair<int, int>> stream, core::AsyncStream<int> side) -> QCoro::Task<int> {
        // Starting at -1 makes 0 the first number accepted from each producer.
        std::vector<int> last(producers, -1);
        int count = 0;
        while (auto item = co_await stream.next()) {
            // Each producer counts up from 0, so after 4 only 5 passes: a lost, repeated or
            // swapped value breaks the step.
            if (item->second != last[item->first] + 1)
                throw std::runtime_error("out of order");
            last[item->first] = item->second;
            if (++count % 97 == 0) {
                // Await something unrelated while values keep arriving.
                QTimer timer;
                timer.setSingleShot(true);
                timer.start(0);
                side.yield(count);
                co_await side.next();
            }
        }
        co_return count;
    }(stream, side);
    std::vector<std::thread> threads;
    for (int p = 0; p < producers; ++p) {
        threads.emplace_back([stream, p] {
            for (int i = 0; i < perProducer; ++i)
                stream.yield({p, i});
        });
    }
    // Joining happens on a thread of its own because this one must run events for the consumer.
    // finish has to wait for all producers, as values yielded after it are dropped.
    std::thread finisher([&] {
        for (auto &t : threads)
            t.join();
        stream.finish();
    });
    const int count = await(std::move(consumer), 60s);
    finisher.join();
    EXPECT_EQ(count, producers * perProducer);
}

TEST(AsyncStream, BlockingConsumerOnAWorkerThread)
{
    core::AsyncStream<int> stream;
    std::atomic<int> sum{0};
    std::thread worker([&] {
        while (auto v = stream.nextBlocking())
            sum += *v;
    });
    for (int i = 1; i <= 100; ++i)
        stream.yield(i);
    // Without the end the worker would block in nextBlocking for good, and join would not return.
    stream.finish();
    worker.join();
    // 1 + 2 + ... + 100 = 100 * 101 / 2 = 5050.
    EXPECT_EQ(sum.load(), 5050);
}
