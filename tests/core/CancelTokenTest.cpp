/*
 * Checks that copies of a CancelToken share one flag, that a child follows its parent, and that a
 * callback runs once whether it is registered before or after the cancel. A callback counts only
 * while the registration returned by onCancel lives, so the tests hold on to it.
 */
#include "core/AppError.h"
#include "core/CancelToken.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using core::CancelToken;

TEST(CancelToken, RunsEachCallbackOnceAndLateRegistrationsAtOnce)
{
    CancelToken token;
    int calls = 0;
    auto registration = token.onCancel([&] { ++calls; });
    EXPECT_FALSE(token.isCancelled());
    token.cancel();
    token.cancel();
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(token.isCancelled());
    EXPECT_THROW(token.throwIfCancelled(), core::CancelledError);

    int late = 0;
    auto lateRegistration = token.onCancel([&] { ++late; });
    EXPECT_EQ(late, 1);
}

TEST(CancelToken, DroppedRegistrationIsNotCalledAndCopiesShareTheFlag)
{
    CancelToken token;
    int calls = 0;
    {
        // The registration ends with this block, before the cancel, so its callback must stay
        // silent.
        auto registration = token.onCancel([&] { ++calls; });
    }
    CancelToken copy = token;
    copy.cancel();
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(token.isCancelled());
}

TEST(CancelToken, ChildFollowsParentButNotTheOtherWay)
{
    CancelToken parent;
    auto child = parent.child();
    auto other = parent.child();
    other.cancel();
    EXPECT_FALSE(parent.isCancelled());
    EXPECT_FALSE(child.isCancelled());
    parent.cancel();
    EXPECT_TRUE(child.isCancelled());
}

TEST(CancelToken, CancelRacingWithRegistrationsCallsEveryLiveCallbackExactlyOnce)
{
    for (int round = 0; round < 200; ++round) {
        CancelToken token;
        std::atomic<int> calls{0};
        // Declared outside the registrar thread, so the registrations outlive it.
        std::vector<CancelToken::Registration> registrations(8);
        std::thread registrar([&] {
            for (auto &r : registrations)
                r = token.onCancel([&] { calls.fetch_add(1); });
        });
        std::thread canceller([&] { token.cancel(); });
        registrar.join();
        canceller.join();
        // Whichever thread is ahead, a callback runs either from cancel or at once in onCancel,
        // which makes 8 in every round.
        EXPECT_EQ(calls.load(), 8);
    }
}
