// A session bus that accepts the connection and never answers: the account still signs in for this run and says
// that the session is not saved.
#include "platform/secrets/LibsecretStore.h"
#include "services/account/AccountStore.h"

#include "support/EventLoop.h"
#include "support/LogTail.h"
#include "support/ManualClock.h"
#include "support/QtPrinters.h"
#include "support/desktop/FakeDesktop.h"
#include "support/fakeservice/SharedFakeService.h"

#include "SilentBus.h"

#include <gtest/gtest.h>

namespace {

constexpr auto limit = platform::LibsecretStore::callTimeLimit;

} // namespace

TEST(SilentSecretService, TheAccountSignsInForThisRunAndReportsTheUnsavedSession)
{
    ASSERT_TRUE(silentBus().server.isListening());
    auto &service = testing_support::sharedFakeService();
    service.reset();
    testing_support::ManualClock clock;
    CloudAPI::setClock(&clock);
    platform::LibsecretStore secrets(clock);
    testing_support::FakeDesktop desktop;
    AccountStore store(secrets, desktop, clock, core::Settings::standard());
    // The saved session is looked for until the read gives up.
    testing_support::drainEvents();
    EXPECT_FALSE(store.isRestored());
    clock.advance(limit);
    ASSERT_TRUE(testing_support::runUntil([&] { return store.isRestored(); }));

    testing_support::LogTail log;
    service.accounts().setNextEmailCode("777777");
    ASSERT_TRUE(testing_support::await(store.requestEmailCode("plain@example.com")));
    testing_support::await(store.verifyEmailCode("plain@example.com", "777777"));
    ASSERT_TRUE(store.user());
    testing_support::drainEvents();
    EXPECT_FALSE(store.sessionSaveFailed());
    clock.advance(limit);
    ASSERT_TRUE(testing_support::runUntil([&] { return store.sessionSaveFailed(); }));
    EXPECT_TRUE(store.user());
    EXPECT_EQ(log.entries().filter("WARN [account]").size(), 1) << log.entries().join('\n').toStdString();
    CloudAPI::setClock(nullptr);
}
