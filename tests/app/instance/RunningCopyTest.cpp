#include "app/instance/RunningCopy.h"

#include "support/EventLoop.h"

#include <QDeadlineTimer>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

using namespace testing_support;

namespace {

TEST(RunningCopyTest, ACopyStillStartingTakesALaterLaunchWhileItsMainThreadIsBusy)
{
    QTemporaryDir data;
    RunningCopy first(data.path());
    ASSERT_EQ(first.claim(nullptr), RunningCopy::Claim::first);
    std::atomic<int> raised = 0;
    ASSERT_TRUE(first.listen([&] { ++raised; }, nullptr));

    // A later launch on the same folder (on a thread of its own, as another process would), while the first copy's
    // main thread makes its window and runs no events (a slow start, a loaded machine): here it waits for the later
    // launch to end, whatever that takes.
    RunningCopy::Claim claim = RunningCopy::Claim::failed;
    QString reason;
    const std::unique_ptr<QThread> later(QThread::create([&] {
        RunningCopy copy(data.path());
        claim = copy.claim(&reason);
    }));
    later->start();
    ASSERT_TRUE(later->wait(QDeadlineTimer(std::chrono::minutes(2)))) << "the later launch hangs";
    EXPECT_EQ(claim, RunningCopy::Claim::handedOver) << reason.toStdString();
    EXPECT_EQ(raised, 0) << "the window is brought to the front on the main thread";

    // Once the main thread runs its events, the window comes to the front.
    EXPECT_TRUE(runUntil([&] { return raised == 1; }));
}

} // namespace
