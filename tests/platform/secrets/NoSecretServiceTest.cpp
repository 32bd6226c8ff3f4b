// With no Secret Service reachable: reads give nothing, writes fail, and the account still signs in for the
// running process without writing its session anywhere in plain text, and says so in the log and the store.
#include "platform/secrets/LibsecretStore.h"
#include "services/account/AccountStore.h"

#include "support/EventLoop.h"
#include "support/LogTail.h"
#include "support/QtPrinters.h"
#include "support/desktop/FakeDesktop.h"
#include "support/fakeservice/SharedFakeService.h"

#include <QDirIterator>
#include <QStandardPaths>

#include <gtest/gtest.h>

using testing_support::await;

namespace {

// Before anything in the process opens the session bus.
const bool noBus = [] {
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/orvinta-no-bus");
    return true;
}();

// Files under `folder` (small ones) that contain `needle`.
QStringList filesContaining(const QString &folder, const QByteArray &needle)
{
    QStringList found;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        if (file.size() < 1'000'000 && file.open(QIODevice::ReadOnly) && file.readAll().contains(needle))
            found.append(file.fileName());
    }
    return found;
}

} // namespace

TEST(NoSecretService, ReadsGiveNothingAndWritesFail)
{
    ASSERT_TRUE(noBus);
    platform::LibsecretStore store;
    EXPECT_EQ(await(store.read("com.orvinta.test", "session")), std::nullopt);
    EXPECT_FALSE(await(store.write("com.orvinta.test", "session", "x")));
    EXPECT_FALSE(await(store.remove("com.orvinta.test", "session")));
}

TEST(NoSecretService, SignInHoldsForThisRunOnlyAndNothingIsWrittenInPlainText)
{
    auto &service = testing_support::sharedFakeService();
    service.reset();
    platform::LibsecretStore secrets;
    testing_support::FakeDesktop desktop;
    {
        AccountStore store(secrets, desktop, core::Clock::system(), core::Settings::standard());
        await(store.waitUntilRestored());
        testing_support::LogTail log;
        service.accounts().setNextEmailCode("777777");
        ASSERT_TRUE(await(store.requestEmailCode("plain@example.com")));
        await(store.verifyEmailCode("plain@example.com", "777777"));
        ASSERT_TRUE(store.user());
        EXPECT_FALSE(store.errorMessage());
        EXPECT_NO_THROW(await(store.validAccessToken(false)));
        // The failed write is reported: a WARN without the session in it, and the store's flag the sheet shows.
        ASSERT_TRUE(testing_support::runUntil([&] { return store.sessionSaveFailed(); }));
        const QStringList warnings = log.entries().filter("WARN [account]");
        ASSERT_EQ(warnings.size(), 1) << log.entries().join('\n').toStdString();
        EXPECT_FALSE(warnings.front().contains(*store.refreshToken()) || warnings.front().contains("plain@example.com"));
        testing_support::drainEvents();
    }
    AccountStore restarted(secrets, desktop, core::Clock::system(), core::Settings::standard());
    await(restarted.waitUntilRestored());
    EXPECT_FALSE(restarted.user());

    const QByteArray token = service.accounts().issuedRefreshTokens().value(0).toUtf8();
    ASSERT_FALSE(token.isEmpty());
    const QStringList folders{QDir::homePath() + "/.local", QDir::homePath() + "/.config", QDir::homePath() + "/.cache",
                              QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation),
                              QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation),
                              qEnvironmentVariable("XDG_DATA_HOME"), qEnvironmentVariable("XDG_CONFIG_HOME")};
    for (const QString &folder : folders) {
        if (!folder.isEmpty()) {
            EXPECT_EQ(filesContaining(folder, token), QStringList{}) << folder.toStdString();
        }
    }
}
