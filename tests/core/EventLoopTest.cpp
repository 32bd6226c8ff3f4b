// The tests' event-loop helper: runUntil sleeps in the event loop between events instead of spinning, and still
// sees a condition that another thread turns true without posting anything.
#include "support/EventLoop.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

using testing_support::runUntil;

TEST(RunUntil, WaitsForEventsInsteadOfSpinning)
{
    // The worker stands in for work that takes a while (a recognizer, a disk) and then reports to the main thread.
    bool reported = false;
    std::thread worker([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        QMetaObject::invokeMethod(QCoreApplication::instance(), [&] { reported = true; }, Qt::QueuedConnection);
    });
    int looks = 0;
    EXPECT_TRUE(runUntil([&] {
        ++looks;
        return reported;
    }));
    worker.join();
    // Spinning looks tens of thousands of times in 0.3 s; waiting looks once per wake-up.
    EXPECT_LT(looks, 300);
}

TEST(RunUntil, SeesAConditionSetByAnotherThreadAndKeepsItsLimit)
{
    std::atomic<bool> set{false};
    std::thread worker([&] { set = true; }); // posts nothing to the main thread
    EXPECT_TRUE(runUntil([&] { return set.load(); }, std::chrono::seconds(20)));
    worker.join();

    EXPECT_FALSE(runUntil([] { return false; }, std::chrono::milliseconds(50)));
}
