// A session bus that accepts the connection and never answers: every secret call fails after its time limit and
// lets the next one run, and the account still signs in for this run and says that the session is not saved.
#include "platform/secrets/LibsecretStore.h"
#include "services/account/AccountStore.h"

#include "support/EventLoop.h"
#include "support/LogTail.h"
#include "support/ManualClock.h"
#include "support/QtPrinters.h"
#include "support/TaskProbe.h"
#include "support/desktop/FakeDesktop.h"
#include "support/fakeservice/SharedFakeService.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QCoreApplication>
#include <QDir>

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using testing_support::TaskProbe;

namespace {

// Where the silent bus listens; the process is pointed at it before anything in it opens the bus.
const QString busPath = [] {
    const QString path = QDir::tempPath() + QStringLiteral("/orvinta-silent-bus-%1").arg(QCoreApplication::applicationPid());
    qputenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + path).toUtf8());
    return path;
}();

// A bus that takes connections and never says a word.
struct SilentBus {
    SilentBus()
    {
        QLocalServer::removeServer(busPath);
        server.listen(busPath);
        QObject::connect(&server, &QLocalServer::newConnection, [this] {
            while (QLocalSocket *socket = server.nextPendingConnection()) {
                socket->setParent(&server); // kept open, never read
                ++connections;
            }
        });
    }
    ~SilentBus() { server.close(); }
    QLocalServer server;
    int connections = 0;
};

SilentBus &silentBus()
{
    static SilentBus *bus = new SilentBus();
    return *bus;
}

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
    // The next calls run now, each ending at the latest at its own time limit (libsecret may give up on the
    // bus sooner once the first call was cancelled).
    clock.advance(limit);
    ASSERT_TRUE(testing_support::runUntil([&] { return read.isDone(); }));
    EXPECT_EQ(read.result(), std::nullopt);
    clock.advance(limit);
    ASSERT_TRUE(testing_support::runUntil([&] { return removed.isDone(); }));
    EXPECT_FALSE(removed.result());
}

TEST(SilentSecretService, TheAccountSignsInForThisRunAndReportsTheUnsavedSession)
{
    ASSERT_TRUE(silentBus().server.isListening());
    auto &service = testing_support::sharedFakeService();
    service.reset();
    testing_support::ManualClock clock;
    CloudAPI::setClock(&clock);
    platform::LibsecretStore secrets(clock);
    testing_support::FakeDesktop desktop;
    AccountStore store(secrets, desktop, clock);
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
