#include "services/update/UpdateChecker.h"

#include "core/MemorySettings.h"

#include "support/EventLoop.h"
#include "support/LogTail.h"
#include "support/TaskProbe.h"
#include "support/account/AccountTest.h"

#include <QJsonObject>
#include <QSignalSpy>

#include <gtest/gtest.h>

using testing_support::await;
using testing_support::FakeService;
using testing_support::LogTail;
using testing_support::runUntil;
using Kind = UpdateChecker::State::Kind;

namespace {

const QString versionPath = QStringLiteral("/v1/app/version");
const QString download = QStringLiteral("https://download.orvinta.example/linux/orvinta-1.3.0.tar.gz");

QJsonObject reply(bool forceUpdate, bool updateAvailable, const QString &downloadUrl = download,
                  const QString &latest = QStringLiteral("1.3.0"))
{
    return {{"latestVersion", latest}, {"minimumVersion", "1.0.0"}, {"updateAvailable", updateAvailable},
            {"forceUpdate", forceUpdate}, {"downloadUrl", downloadUrl}};
}

// The account bench gives a fresh fake service and a manual clock that the service client's time-out uses too;
// its teardown checks the wire rules (no "authorization" header on the version request among them).
class UpdateCheckerTest : public testing_support::AccountTest {
protected:
    // The next version request answers `body`.
    void answer(const QJsonObject &body) { service.script("GET", versionPath, FakeService::Scripted::json(200, body)); }
    int checks() const { return service.count("GET", versionPath); }
    // The loop waits for its next check: its one timer falls due 6 hours from now (the request's time-out is gone).
    bool sleeping() const
    {
        return clock.pendingTimers() == 1 && clock.nextDeadline() == clock.monotonic() + UpdateChecker::checkInterval;
    }

    FakeService &service = bench.service;
    testing_support::ManualClock &clock = bench.clock;
    core::MemorySettings settings;
    UpdateChecker checker{settings, clock, QStringLiteral("1.2.0")};
};

} // namespace

TEST_F(UpdateCheckerTest, AsksForTheLinuxBuildWithTheReportedVersion)
{
    const struct {
        std::optional<QJsonValue> debugAppVersion;
        QString shortVersion;
        QString query;
    } cases[] = {
        {std::nullopt, "1.2.0", "platform=linux&version=1.2.0"},
        {QJsonValue("0.1"), "1.2.0", "platform=linux&version=0.1"},
        {QJsonValue(""), "1.2.0", "platform=linux&version="},
        {QJsonValue(7), "1.2.0", "platform=linux&version=1.2.0"}, // not a string: the build's version
        {std::nullopt, "", "platform=linux&version="},
        {QJsonValue("2.0 beta&x=1+é"), "1.2.0", "platform=linux&version=2.0%20beta%26x%3D1%2B%C3%A9"},
    };
    for (const auto &c : cases) {
        service.reset();
        core::MemorySettings settings;
        if (c.debugAppVersion)
            settings.setValue("debugAppVersion", *c.debugAppVersion);
        UpdateChecker checker(settings, clock, c.shortVersion);
        await(checker.check());
        const auto requests = service.requests("GET", versionPath);
        ASSERT_EQ(requests.size(), 1);
        EXPECT_EQ(requests[0].path, versionPath);
        EXPECT_EQ(requests[0].query, c.query);
        EXPECT_FALSE(requests[0].hasHeader("authorization"));
        EXPECT_TRUE(requests[0].body.isEmpty());
    }
}

TEST_F(UpdateCheckerTest, DecidesTheStateFromTheFlagsAndLogsEachChange)
{
    QSignalSpy changes(&checker, &UpdateChecker::stateChanged);
    const UpdateChecker::Update update{"1.3.0", QUrl(download)};
    const struct {
        bool force;
        bool available;
        UpdateChecker::State expected;
        const char *line; // none: no change, no line
    } steps[] = {
        {false, true, UpdateChecker::State::available(update), "running 1.2.0, latest 1.3.0, minimum 1.0.0, required=false"},
        {false, true, UpdateChecker::State::available(update), nullptr},
        {true, false, UpdateChecker::State::required(update), "running 1.2.0, latest 1.3.0, minimum 1.0.0, required=true"},
        {true, true, UpdateChecker::State::required(update), nullptr},
        {false, false, UpdateChecker::State::upToDate(), "running 1.2.0, latest 1.3.0, minimum 1.0.0, required=false"},
        {false, false, UpdateChecker::State::upToDate(), nullptr},
        {true, true, UpdateChecker::State::required(update), "running 1.2.0, latest 1.3.0, minimum 1.0.0, required=true"},
    };
    int expectedChanges = 0;
    for (const auto &step : steps) {
        LogTail log;
        answer(reply(step.force, step.available));
        await(checker.check());
        EXPECT_EQ(checker.state(), step.expected) << step.force << step.available;
        expectedChanges += step.line ? 1 : 0;
        EXPECT_EQ(changes.size(), expectedChanges);
        EXPECT_EQ(log.entries(), step.line ? QStringList{QStringLiteral("INFO [update] ") + step.line} : QStringList());
    }

    // A new version or address is a new update, and so a change.
    LogTail log;
    answer(reply(true, true, download + "?mirror=2"));
    await(checker.check());
    EXPECT_EQ(checker.state().update()->downloadURL, QUrl(download + "?mirror=2"));
    answer(reply(true, true, download + "?mirror=2", "1.3.1"));
    await(checker.check());
    EXPECT_EQ(checker.state().update()->latestVersion, "1.3.1");
    EXPECT_EQ(log.entries().size(), 2);
}

TEST_F(UpdateCheckerTest, VersionsThatAreNotDigitsAndDotsAreAnInvalidReplyAndNeverShown)
{
    answer(reply(false, true));
    await(checker.check());
    const UpdateChecker::State before = checker.state();
    ASSERT_EQ(before.kind(), Kind::available);

    const QString forged = QStringLiteral("9.9\n2099-01-01 00:00:00.000 INFO [account] FORGED-LINE signed in");
    const QString huge(2 * 1024 * 1024, '9');
    const QString hugeDotted = QString(1024 * 1024, '9') + '.' + QString(1024 * 1024, '9');
    for (const QString &bad : {forged, huge, hugeDotted, QStringLiteral("2.0-beta"), QStringLiteral("v2"),
                               QStringLiteral("2..0"), QStringLiteral(".2"), QStringLiteral(""),
                               QStringLiteral("２.０")}) {
        for (const bool latest : {true, false}) {
            SCOPED_TRACE(bad.left(40).toStdString());
            QJsonObject body = reply(true, true);
            body.insert(latest ? "latestVersion" : "minimumVersion", bad);
            LogTail log;
            answer(body);
            await(checker.check());
            // The last good answer stays: nothing of the reply reaches the banner.
            EXPECT_EQ(checker.state(), before);
            EXPECT_EQ(log.entries(), QStringList{"INFO [update] check failed: server_error"});
        }
    }
    // Plain versions of any length up to the limit are fine.
    answer(reply(false, true, download, "10.20.300.4000"));
    await(checker.check());
    EXPECT_EQ(checker.state().update()->latestVersion, "10.20.300.4000");
}

TEST_F(UpdateCheckerTest, IgnoresRepliesWithoutAnHttpsAddressWithAHostAndNoUserInformation)
{
    answer(reply(false, true));
    await(checker.check());
    const UpdateChecker::State before = checker.state();
    ASSERT_EQ(before.kind(), Kind::available);
    QSignalSpy changes(&checker, &UpdateChecker::stateChanged);

    for (const char *address : {"http://download.orvinta.example/linux", "HTTPS://download.orvinta.example/linux",
                                   "Https://download.orvinta.example/linux", "download.orvinta.example/linux",
                                   "//download.orvinta.example/linux", "https://exa mple.com/x", "https//x", "",
                                   // An https address without a host is relative, not a download.
                                   "https:evil", "https:/evil/linux", "https:///linux", "https://",
                                   "https:?x=1",
                                   // User information in the address: the browser would be handed a password, or
                                   // a host that reads as another one.
                                   "https://user:password@download.orvinta.example/linux",
                                   "https://user@download.orvinta.example/linux", "https://@download.orvinta.example/linux",
                                   "https://:@download.orvinta.example/linux",
                                   "https://download.orvinta.example@evil.example/linux",
                                   "https://user%40x:pw@download.orvinta.example/linux"}) {
        for (const bool force : {true, false}) {
            LogTail log;
            answer(reply(force, false, address));
            await(checker.check());
            EXPECT_EQ(checker.state(), before) << address;
            EXPECT_EQ(log.entries(), QStringList{"WARN [update] ignored a reply without a usable download address"})
                << address;
        }
    }
    EXPECT_EQ(changes.size(), 0);
    EXPECT_EQ(UpdateChecker::usableDownloadURL("https://download.orvinta.example/a b"), std::nullopt);
    EXPECT_EQ(UpdateChecker::usableDownloadURL("https:relative"), std::nullopt);
    EXPECT_EQ(UpdateChecker::usableDownloadURL("https://download.orvinta.example:8443/linux?arch=x86_64"),
              QUrl("https://download.orvinta.example:8443/linux?arch=x86_64"));
    // An "@" after the host is part of the path, the query or the fragment, not user information.
    EXPECT_EQ(UpdateChecker::usableDownloadURL("https://download.orvinta.example/a@b?by=c@d#e@f"),
              QUrl("https://download.orvinta.example/a@b?by=c@d#e@f"));
}

TEST_F(UpdateCheckerTest, AFailedCheckKeepsTheStateAndLogsItsCode)
{
    answer(reply(true, true));
    await(checker.check());
    const UpdateChecker::State before = checker.state();
    QJsonObject lacking = reply(false, false);
    lacking.remove("minimumVersion");
    QJsonObject wrongType = reply(false, false);
    wrongType["forceUpdate"] = "false";

    using S = FakeService::Scripted;
    const struct {
        S scripted;
        const char *line;
    } cases[] = {
        {S::json(200, lacking), "INFO [update] check failed: server_error"},
        {S::json(200, wrongType), "INFO [update] check failed: server_error"},
        {S::error(503, "maintenance"), "INFO [update] check failed: maintenance"},
        {S::raw(200, "<html>"), "INFO [update] check failed: server_error"},
    };
    for (const auto &c : cases) {
        LogTail log;
        service.script("GET", versionPath, c.scripted);
        await(checker.check());
        EXPECT_EQ(checker.state(), before);
        EXPECT_EQ(log.entries(), QStringList{c.line});
    }

    LogTail log;
    service.setReachable(false);
    await(checker.check());
    EXPECT_EQ(checker.state(), before);
    EXPECT_EQ(log.entries(), QStringList{"INFO [update] check failed: network_error"});
}

TEST_F(UpdateCheckerTest, RunChecksAtOnceThenSixHoursAfterEachCheckEnded)
{
    service.script("GET", versionPath, FakeService::Scripted::held());
    core::CancelToken cancel;
    testing_support::TaskProbe<void> run(checker.run(cancel));
    ASSERT_TRUE(runUntil([&] { return service.heldCount() == 1; }));

    // The first check takes half a minute; the wait starts when it has ended.
    clock.advanceSeconds(30);
    service.releaseHeld();
    ASSERT_TRUE(runUntil([&] { return sleeping(); }));
    clock.advanceSeconds(21600 - 1);
    testing_support::drainEvents();
    EXPECT_EQ(checks(), 1);
    clock.advanceSeconds(1);
    ASSERT_TRUE(runUntil([&] { return checks() == 2 && sleeping(); }));
    clock.advanceSeconds(21600);
    ASSERT_TRUE(runUntil([&] { return checks() == 3 && sleeping(); }));

    // Cancelled while it sleeps: it ends without another check.
    cancel.cancel();
    ASSERT_TRUE(runUntil([&] { return run.isDone(); }));
    EXPECT_FALSE(run.error());
    clock.advanceSeconds(2 * 21600);
    testing_support::drainEvents();
    EXPECT_EQ(checks(), 3);
    EXPECT_EQ(clock.pendingTimers(), 0u);
}

TEST_F(UpdateCheckerTest, CancellingDuringARequestLogsUnknownAndEndsTheLoop)
{
    answer(reply(false, true));
    await(checker.check());
    const UpdateChecker::State before = checker.state();

    service.script("GET", versionPath, FakeService::Scripted::held());
    core::CancelToken cancel;
    LogTail log;
    testing_support::TaskProbe<void> run(checker.run(cancel));
    ASSERT_TRUE(runUntil([&] { return service.heldCount() == 1; }));
    cancel.cancel();
    ASSERT_TRUE(runUntil([&] { return run.isDone(); }));
    EXPECT_FALSE(run.error());
    EXPECT_EQ(log.entries(), QStringList{"INFO [update] check failed: unknown"});
    EXPECT_EQ(checker.state(), before);
    service.releaseHeld();
    clock.advanceSeconds(21600);
    testing_support::drainEvents();
    EXPECT_EQ(checks(), 2);

    // A loop whose task is already cancelled checks nothing.
    await(checker.run(cancel));
    EXPECT_EQ(checks(), 2);
}
