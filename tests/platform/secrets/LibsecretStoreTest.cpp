// Against the real Secret Service of the session bus (scripts/services starts a private bus with an unlocked
// keyring). Without a session bus there is nothing to test against.
#include "platform/secrets/LibsecretStore.h"

#include "support/EventLoop.h"
#include "support/QtPrinters.h"
#include "support/TaskProbe.h"

#include <QRandomGenerator>

#include <gtest/gtest.h>

using testing_support::await;

namespace {

class LibsecretStoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
            GTEST_SKIP() << "no session bus; run through scripts/test";
        // A service name of our own per test, so runs never meet each other's items.
        service = QStringLiteral("com.orvinta.test.%1").arg(QRandomGenerator::global()->generate64(), 0, 36);
    }
    void TearDown() override
    {
        if (!service.isEmpty())
            await(store.remove(service, "session"));
    }

    platform::LibsecretStore store;
    QString service;
};

} // namespace

TEST_F(LibsecretStoreTest, WritesReplacesReadsAndRemovesOneItem)
{
    EXPECT_EQ(await(store.read(service, "session")), std::nullopt);
    ASSERT_TRUE(await(store.write(service, "session", "first")));
    EXPECT_EQ(await(store.read(service, "session")), QByteArray("first"));
    ASSERT_TRUE(await(store.write(service, "session", "second")));
    EXPECT_EQ(await(store.read(service, "session")), QByteArray("second"));
    // Another account of the same service is another item.
    EXPECT_EQ(await(store.read(service, "other")), std::nullopt);
    EXPECT_TRUE(await(store.remove(service, "session")));
    EXPECT_EQ(await(store.read(service, "session")), std::nullopt);
    // Removing what is not there is no failure.
    EXPECT_TRUE(await(store.remove(service, "session")));
}

TEST_F(LibsecretStoreTest, KeepsArbitraryBytes)
{
    const QByteArray bytes("\x00\xff\xfe{\"a\":1}\n\x80", 13);
    ASSERT_TRUE(await(store.write(service, "session", bytes)));
    EXPECT_EQ(await(store.read(service, "session")), bytes);
}

TEST_F(LibsecretStoreTest, OperationsTakeEffectInTheOrderTheyWereAsked)
{
    // Started back to back without waiting: the removal must not overtake the write, nor the last write the
    // removal.
    testing_support::TaskProbe written(store.write(service, "session", "a"));
    testing_support::TaskProbe removed(store.remove(service, "session"));
    testing_support::TaskProbe rewritten(store.write(service, "session", "b"));
    testing_support::TaskProbe removedAgain(store.remove(service, "session"));
    ASSERT_TRUE(testing_support::runUntil([&] { return removedAgain.isDone(); }));
    ASSERT_TRUE(written.isDone() && removed.isDone() && rewritten.isDone());
    EXPECT_TRUE(written.result() && removed.result() && rewritten.result() && removedAgain.result());
    EXPECT_EQ(await(store.read(service, "session")), std::nullopt);

    testing_support::TaskProbe cleared(store.remove(service, "session"));
    testing_support::TaskProbe last(store.write(service, "session", "kept"));
    EXPECT_EQ(await(store.read(service, "session")), QByteArray("kept"));
    ASSERT_TRUE(cleared.isDone() && last.isDone());
    EXPECT_TRUE(cleared.result() && last.result());
}
