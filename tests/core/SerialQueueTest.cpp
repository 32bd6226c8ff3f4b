/*
 * Posts numbered work to a core::SerialQueue and checks that it runs in posting order on one
 * thread other than the caller's, and that sync returns after its work has run.
 */
#include "core/SerialQueue.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

TEST(SerialQueue, RunsWorkInOrderOnOneThreadAndSyncWaits)
{
    std::vector<int> order;
    std::thread::id worker;
    {
        core::SerialQueue queue(QStringLiteral("orvinta.test"));
        for (int i = 0; i < 100; ++i)
            queue.post([&, i] {
                if (i == 0)
                    worker = std::this_thread::get_id();
                EXPECT_EQ(worker, std::this_thread::get_id());
                order.push_back(i);
            });
        queue.sync([&] { order.push_back(100); });
        // 100 posted entries plus the one from sync; nothing else is queued, so reading the vector
        // here races with no work.
        EXPECT_EQ(order.size(), 101u);
        // sync from the queue's own thread runs inline instead of deadlocking.
        queue.sync([&] { queue.sync([&] { order.push_back(101); }); });
        queue.post([&] { order.push_back(102); });
    } // the destructor runs what is queued
    ASSERT_EQ(order.size(), 103u);
    for (int i = 0; i < 103; ++i)
        EXPECT_EQ(order[i], i);
    EXPECT_NE(worker, std::this_thread::get_id());
}
