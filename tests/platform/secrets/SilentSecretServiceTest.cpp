// A session bus that accepts the connection and never answers: every secret call fails after its time limit and
// lets the next one run.
#include "platform/secrets/LibsecretStore.h"

#include "support/EventLoop.h"
#include "support/ManualClock.h"
#include "support/QtPrinters.h"
#include "support/TaskProbe.h"

#include "SilentBus.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using testing_support::TaskProbe;

namespace {

constexpr auto limit = platform::LibsecretStore::callTimeLimit;

} // namespace

TEST(SilentSecretService, EachCallFailsAtItsTimeLimitAndTheNextOneRuns)
{
    SilentBus &bus = silentBus();
    ASSERT_TRUE(bus.server.isListening());
    testing_support::ManualClock clock;
    platform::LibsecretStore store(clock);
    TaskProbe written(store.write("com.orvinta.test", "session", "x"));
    TaskProbe read(store.read("com.orvinta.test", "session"));
    TaskProbe removed(store.remove("com.orvinta.test", "session"));
    ASSERT_TRUE(testing_support::runUntil([&] { return bus.connections > 0; }));
    testing_support::drainEvents();

    clock.advance(limit - 1ms);
    testing_support::drainEvents();
    EXPECT_FALSE(written.isDone());
    clock.advance(1ms);
    ASSERT_TRUE(testing_support::runUntil([&] { return written.isDone(); }));
    EXPECT_FALSE(written.result());
    // The next calls run now, each ending at its own time limit: the end of the first one does not end the
    // process's attempt to reach the bus for the calls after it, nor close its one connection.
    clock.advance(limit - 1ms);
    testing_support::drainEvents();
    EXPECT_FALSE(read.isDone());
    clock.advance(1ms);
    ASSERT_TRUE(testing_support::runUntil([&] { return read.isDone(); }));
    EXPECT_EQ(read.result(), std::nullopt);
    clock.advance(limit);
    ASSERT_TRUE(testing_support::runUntil([&] { return removed.isDone(); }));
    EXPECT_FALSE(removed.result());
    testing_support::drainEvents();
    EXPECT_EQ(bus.connections, 1);
    EXPECT_EQ(bus.closed, 0);
}
