// A locked keyring of the test's own (gnome-keyring on a bus of its own, its unlock prompt on the X server of
// scripts/services): a call that meets the unlock prompt waits for the user however long they take, and the
// keyring lives on whether they answer or dismiss it.
#include "platform/secrets/LibsecretStore.h"

#include "support/EventLoop.h"
#include "support/ManualClock.h"
#include "support/QtPrinters.h"
#include "support/TaskProbe.h"
#include "support/secrets/PrivateKeyring.h"

#include <gtest/gtest.h>

using testing_support::PrivateKeyring;
using testing_support::runUntil;
using testing_support::TaskProbe;

namespace {

const QString service = QStringLiteral("com.orvinta.test.locked");
const QString account = QStringLiteral("session");
constexpr auto limit = platform::LibsecretStore::callTimeLimit;

class LockedKeyringTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Before anything in the process opens the session bus.
        keyring = new PrivateKeyring();
    }
    static void TearDownTestSuite() { delete keyring; }

    void SetUp() override
    {
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            GTEST_SKIP() << "no X server for the prompt: run the tests through scripts/test";
        ASSERT_TRUE(keyring->isRunning() || keyring->start()) << keyring->log().toStdString();
    }

    void TearDown() override
    {
        EXPECT_TRUE(keyring->isRunning()) << "the keyring stopped:\n" << keyring->log().toStdString();
    }

    // Locks the keyring and starts `task`, which must meet the unlock prompt; moves the clock well past the time
    // limit while the prompt shows.
    template<typename T>
    void waitAtThePrompt(TaskProbe<T> &task)
    {
        ASSERT_TRUE(runUntil([] { return PrivateKeyring::isPromptShown(); })) << keyring->log().toStdString();
        for (int i = 0; i < 5; ++i) {
            clock.advance(limit);
            testing_support::drainEvents();
        }
        EXPECT_FALSE(task.isDone()) << "the call ended while the prompt was shown";
        EXPECT_TRUE(PrivateKeyring::isPromptShown()) << "the prompt went away unanswered";
    }

    // Unlocks the keyring, when it is locked, as the user does: a read meets the prompt, which they answer.
    void unlockThroughAPrompt()
    {
        if (!keyring->isLocked())
            return;
        TaskProbe unlocking(store.read(service, account));
        ASSERT_TRUE(runUntil([] { return PrivateKeyring::isPromptShown(); }));
        ASSERT_TRUE(PrivateKeyring::answerPrompt());
        ASSERT_TRUE(runUntil([&] { return unlocking.isDone(); }));
    }

    static inline PrivateKeyring *keyring = nullptr;
    testing_support::ManualClock clock;
    platform::LibsecretStore store{clock};
};

} // namespace

TEST_F(LockedKeyringTest, ReadAndWriteWaitForTheUnlockPromptAndCompleteOnceItIsAnswered)
{
    ASSERT_TRUE(testing_support::await(store.write(service, account, "first")));
    ASSERT_TRUE(keyring->lock());
    TaskProbe read(store.read(service, account));
    ASSERT_NO_FATAL_FAILURE(waitAtThePrompt(read));
    ASSERT_TRUE(PrivateKeyring::answerPrompt());
    ASSERT_TRUE(runUntil([&] { return read.isDone(); }));
    EXPECT_EQ(read.result(), QByteArray("first"));

    ASSERT_TRUE(keyring->lock());
    TaskProbe written(store.write(service, account, "second"));
    ASSERT_NO_FATAL_FAILURE(waitAtThePrompt(written));
    ASSERT_TRUE(PrivateKeyring::answerPrompt());
    ASSERT_TRUE(runUntil([&] { return written.isDone(); }));
    EXPECT_TRUE(written.result());
    EXPECT_EQ(testing_support::await(store.read(service, account)), QByteArray("second"));
}

TEST_F(LockedKeyringTest, ADismissedPromptGivesNothingAndKeepsTheItem)
{
    ASSERT_NO_FATAL_FAILURE(unlockThroughAPrompt());
    ASSERT_TRUE(testing_support::await(store.write(service, account, "kept")));
    ASSERT_TRUE(keyring->lock());
    TaskProbe read(store.read(service, account));
    ASSERT_NO_FATAL_FAILURE(waitAtThePrompt(read));
    ASSERT_TRUE(PrivateKeyring::dismissPrompt());
    ASSERT_TRUE(runUntil([&] { return read.isDone(); }));
    EXPECT_EQ(read.result(), std::nullopt);
    EXPECT_TRUE(keyring->isLocked());

    // The next call asks again; answered, it finds the item.
    TaskProbe again(store.read(service, account));
    ASSERT_TRUE(runUntil([] { return PrivateKeyring::isPromptShown(); }));
    ASSERT_TRUE(PrivateKeyring::answerPrompt());
    ASSERT_TRUE(runUntil([&] { return again.isDone(); }));
    EXPECT_EQ(again.result(), QByteArray("kept"));
}

// The Secret Service's clear call passes over a locked item and says only that it removed nothing: a removal
// that leaves the item behind fails, without a prompt, and the item goes once the keyring is unlocked.
TEST_F(LockedKeyringTest, ARemovalTheLockedKeyringRefusesFailsAndKeepsTheItemUntilItIsUnlocked)
{
    ASSERT_NO_FATAL_FAILURE(unlockThroughAPrompt());
    ASSERT_TRUE(testing_support::await(store.write(service, account, "signed out")));
    ASSERT_TRUE(keyring->lock());
    EXPECT_FALSE(testing_support::await(store.remove(service, account)));
    EXPECT_FALSE(PrivateKeyring::isPromptShown());
    EXPECT_TRUE(keyring->isLocked());

    ASSERT_NO_FATAL_FAILURE(unlockThroughAPrompt());
    EXPECT_EQ(testing_support::await(store.read(service, account)), QByteArray("signed out"));
    EXPECT_TRUE(testing_support::await(store.remove(service, account)));
    EXPECT_EQ(testing_support::await(store.read(service, account)), std::nullopt);
    // Nothing left to remove is a removal that succeeded.
    EXPECT_TRUE(testing_support::await(store.remove(service, account)));
}
