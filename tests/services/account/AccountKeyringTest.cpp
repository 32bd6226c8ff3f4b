// The account session kept by the real Secret Service of the session bus.
#include "platform/secrets/LibsecretStore.h"
#include "services/account/AccountStore.h"

#include "support/EventLoop.h"
#include "support/QtPrinters.h"
#include "support/desktop/FakeDesktop.h"
#include "support/fakeservice/SharedFakeService.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

using testing_support::await;

namespace {

// The keyring here is a real one that outlives the process, so the account item is removed both
// before and after a test. Otherwise a session saved by one test would be restored by the next.
class AccountKeyringTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
            GTEST_SKIP() << "no session bus; run through scripts/test";
        // The fake service is shared, so what an earlier test set up in it has to go first.
        service.reset();
        await(secrets.remove(AccountStore::secretService, AccountStore::secretAccount));
    }
    void TearDown() override
    {
        // GoogleTest runs TearDown even when SetUp has skipped the test, so the bus check is
        // needed here as well.
        if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
            await(secrets.remove(AccountStore::secretService, AccountStore::secretAccount));
    }

    // A store as a new process would make it, restored.
    std::unique_ptr<AccountStore> restartedStore()
    {
        auto store = std::make_unique<AccountStore>(secrets, desktop, core::Clock::system(), core::Settings::standard());
        await(store->waitUntilRestored());
        return store;
    }

    testing_support::FakeService &service = testing_support::sharedFakeService();
    platform::LibsecretStore secrets;
    testing_support::FakeDesktop desktop;
};

} // namespace

TEST_F(AccountKeyringTest, ASessionSurvivesARestartAndSignOutRemovesIt)
{
    auto store = restartedStore();
    // Guards the starting point: SetUp emptied the item, so a user here would come from a leftover
    // session.
    ASSERT_FALSE(store->user());
    service.accounts().setNextEmailCode("135790");
    ASSERT_TRUE(await(store->requestEmailCode("keyring@example.com")));
    await(store->verifyEmailCode("keyring@example.com", "135790"));
    ASSERT_TRUE(store->user());
    const auto user = store->user();
    const auto refreshToken = store->refreshToken();
    // The store saves in the background; reading through the same secret store comes after that write.
    ASSERT_TRUE(await(secrets.read(AccountStore::secretService, AccountStore::secretAccount)))
        << "the keyring did not keep the session";
    store.reset();

    store = restartedStore();
    EXPECT_EQ(store->user(), user);
    EXPECT_EQ(store->refreshToken(), refreshToken);
    // The access token is not part of the saved item, so a restarted store has a user and a
    // refresh token but no access token.
    EXPECT_FALSE(store->accessToken());
    const QByteArray item = await(secrets.read(AccountStore::secretService, AccountStore::secretAccount)).value_or("");
    EXPECT_EQ(QJsonDocument::fromJson(item).object().keys(), (QStringList{"refreshToken", "user"}));

    await(store->signOut());
    store.reset();
    store = restartedStore();
    EXPECT_FALSE(store->user());
    // nullopt means that the item itself is gone, not that it was overwritten with empty data.
    EXPECT_EQ(await(secrets.read(AccountStore::secretService, AccountStore::secretAccount)), std::nullopt);
}

TEST_F(AccountKeyringTest, ACorruptItemCountsAsNoSessionAndIsLeftAlone)
{
    // Well-formed JSON whose user lacks an id. The store must refuse the whole item, including the
    // usable refresh token, and leave its bytes as they are.
    const QByteArray corrupt(R"({"refreshToken":"rt-x","user":{"email":"no-id@example.com"}})");
    ASSERT_TRUE(await(secrets.write(AccountStore::secretService, AccountStore::secretAccount, corrupt)));
    auto store = restartedStore();
    EXPECT_FALSE(store->user());
    EXPECT_FALSE(store->refreshToken());
    EXPECT_EQ(await(secrets.read(AccountStore::secretService, AccountStore::secretAccount)), corrupt);
}
