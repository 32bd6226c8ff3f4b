// The account sheet, the backup and the required-update screen of the real application (its test build on the
// X server, the sound server and the keyring of scripts/services), against the fake service served from this
// test's own event loop: the test reads the codes it sends and the meetings it holds, and scripts its replies.
#include "engine/model/Meeting.h"
#include "engine/model/MeetingLine.h"
#include "engine/model/MeetingQuery.h"
#include "engine/model/ModelContext.h"
#include "platform/secrets/LibsecretStore.h"
#include "services/account/AccountStore.h"
#include "support/EventLoop.h"
#include "support/fakeservice/FakeService.h"
#include "support/testcontrol/RealAppTest.h"
#include "support/testcontrol/ScreenPixels.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

using namespace testing_support;

namespace {

const QString address = QStringLiteral("ana.tester@example.org");
const QString downloadUrl = QStringLiteral("https://download.orvinta.example/linux");
const QString spokenLine = QStringLiteral("the seeded meeting's only line");

class AccountScreensTest : public RealAppTest {
protected:
    void SetUp() override
    {
        RealAppTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(service.listen());
        forgetStoredSession();
    }

    void TearDown() override
    {
        RealAppTest::TearDown();
        forgetStoredSession();
        EXPECT_TRUE(service.violations().isEmpty()) << service.violations().join(u'\n').toStdString();
    }

    // The keyring outlives the test's folders: a session left in it would sign the next launch in.
    static void forgetStoredSession()
    {
        platform::LibsecretStore secrets;
        ASSERT_TRUE(await(secrets.remove(AccountStore::secretService, AccountStore::secretAccount)))
            << "the keyring cannot be reached";
    }

    void launchOnService()
    {
        QProcessEnvironment environment;
        environment.insert(QStringLiteral("ORVINTA_API_URL"), service.url().toString());
        launch(environment);
    }

    // A finished meeting with one line, stored on the device before the application starts (as an earlier run
    // leaves it). Returns the identifier the backup gives it.
    QString storeMeeting()
    {
        const QDateTime startedAt(QDate(2026, 3, 14), QTime(9, 30), QTimeZone::utc());
        QDir().mkpath(dataPath(QStringLiteral("Orvinta")));
        auto store = ModelContext::open(storePath());
        auto meeting = std::make_shared<Meeting>(startedAt, 42, QStringLiteral("en"), QStringLiteral("en"));
        auto line = std::make_shared<MeetingLine>(0, spokenLine, QString(), false, startedAt.addSecs(3));
        line->setMeeting(meeting);
        store->insert(meeting);
        store->save();
        return Meeting::makeCloudID(startedAt);
    }

    // Opens the account sheet and signs in with an e-mail code, as a user does: the address, "Email Me a Code",
    // then the code from the (fake) mail, pasted with a separator; the form keeps its digits and verifies at
    // the sixth. Returns the user's identifier on the service.
    QString signIn()
    {
        EXPECT_TRUE(app->click(QStringLiteral("accountButton")));
        EXPECT_TRUE(AppUnderTest::waitUntil([&] { return app->isShown(QStringLiteral("emailField")); }));
        EXPECT_TRUE(waitForKeyboard(QStringLiteral("accountSheet")));
        EXPECT_TRUE(app->click(QStringLiteral("emailField")));
        EXPECT_TRUE(AppUnderTest::waitUntil(
            [&] { return app->read(QStringLiteral("emailField"), QStringLiteral("activeFocus")).toBool(); }));
        // With capitals and blanks around it: the form sends the address trimmed and in lower case.
        EXPECT_TRUE(app->type(QStringLiteral(" Ana.Tester@Example.org ")));
        EXPECT_TRUE(AppUnderTest::waitUntil([&] { return isEnabled(QStringLiteral("emailMeACode")); }))
            << text(QStringLiteral("emailField")).toStdString();
        EXPECT_TRUE(app->click(QStringLiteral("emailMeACode")));
        EXPECT_TRUE(AppUnderTest::waitUntil([&] {
            return app->isShown(QStringLiteral("codeField")) && service.accounts().emailCode(address).has_value();
        }));
        const QString code = service.accounts().emailCode(address).value_or(QString());
        EXPECT_EQ(code.size(), 6);
        EXPECT_TRUE(app->type(code.left(3) + u'-' + code.mid(3)));
        EXPECT_TRUE(AppUnderTest::waitUntil([&] { return app->isShown(QStringLiteral("signedInForm")); }))
            << text(QStringLiteral("signInError")).toStdString();
        EXPECT_EQ(service.count(QStringLiteral("POST"), QStringLiteral("/v1/auth/email/verify")), 1);
        return service.accounts().user(address).id;
    }

    QList<QPair<QString, QJsonValue>> backedUp(const QString &userId) { return service.meetings().meetings(userId); }

    // Waits until the window manager has made the sheet the active window, the one that gets the keys.
    bool waitForKeyboard(const QString &sheet)
    {
        return AppUnderTest::waitUntil([&] { return app->read(sheet, QStringLiteral("active")).toBool(); });
    }

    // The syncs that have ended well, as the application's log tells.
    int syncsDone() const
    {
        QFile log(logPath());
        return log.open(QIODevice::ReadOnly) ? int(log.readAll().count("INFO [sync] done: ")) : 0;
    }

    bool backupFailed() { return app->read(QStringLiteral("backupStatus"), QStringLiteral("failed")).toBool(); }

    FakeService service;
};

TEST_F(AccountScreensTest, SignsInWithAnEmailCodeBacksUpCopiesTheReportAndSignsOut)
{
    const QString cloudId = storeMeeting();
    // The service refuses the upload of the sync that the sign-in starts, so only "Sync Now" can back it up.
    auto refused = FakeService::Scripted::error(500, QStringLiteral("server_error"));
    refused.times = 1000;
    service.script(QStringLiteral("PUT"), QStringLiteral("/v1/meetings/") + cloudId, refused);
    launchOnService();

    const QString userId = signIn();
    ASSERT_FALSE(HasFailure());
    EXPECT_EQ(text(QStringLiteral("userEmail")), address);
    ASSERT_TRUE(AppUnderTest::waitUntil([&] { return app->isShown(QStringLiteral("backupStatus")) && backupFailed(); }))
        << text(QStringLiteral("backupStatus")).toStdString();
    EXPECT_TRUE(backedUp(userId).isEmpty());

    // Sync Now.
    service.clearScripts();
    ASSERT_TRUE(AppUnderTest::waitUntil([&] { return isEnabled(QStringLiteral("syncNow")); }));
    ASSERT_TRUE(app->click(QStringLiteral("syncNow")));
    ASSERT_TRUE(AppUnderTest::waitUntil([&] {
        return !backedUp(userId).isEmpty()
            && text(QStringLiteral("backupStatus")).startsWith(QStringLiteral("Up to date · "));
    })) << text(QStringLiteral("backupStatus")).toStdString();
    const auto meetings = backedUp(userId);
    ASSERT_EQ(meetings.size(), 1);
    EXPECT_EQ(meetings[0].first, cloudId);
    const QJsonObject body = meetings[0].second.toObject();
    EXPECT_EQ(body.value(QStringLiteral("metadata")).toObject().value(QStringLiteral("durationMs")).toDouble(), 42'000);
    const QJsonArray entries = body.value(QStringLiteral("entries")).toArray();
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries.at(0).toObject().value(QStringLiteral("sourceText")).toString(), spokenLine);
    EXPECT_FALSE(backupFailed());

    // Copy Diagnostic Log: the report (the header, the environment lines, the log) on the clipboard, with
    // nothing of the user but whether somebody is signed in, and nothing that was said.
    ASSERT_TRUE(app->click(QStringLiteral("copyDiagnosticLog")));
    QString report;
    ASSERT_TRUE(AppUnderTest::waitUntil([&] {
        report = clipboard();
        return report.startsWith(QStringLiteral("Orvinta diagnostics\nApp: "));
    })) << report.toStdString();
    for (const QString &line :
         {QStringLiteral("\nSettings: source="), QStringLiteral("\nAccount: signedIn=true sync=idle\n"),
          QStringLiteral("\nPrevious run: ended normally\n"), QStringLiteral("\n\nLog:\n")})
        EXPECT_TRUE(report.contains(line)) << line.toStdString() << " in:\n" << report.toStdString();
    EXPECT_TRUE(report.contains(QStringLiteral("[sync]"))) << "the backup's log lines: " << report.toStdString();
    EXPECT_FALSE(report.contains(address, Qt::CaseInsensitive));
    EXPECT_FALSE(report.contains(spokenLine));

    // Sign Out: the signed-out page again, the session ended on the service; the meeting stays on the device.
    const QString refreshToken = service.accounts().issuedRefreshTokens().value(0);
    ASSERT_TRUE(app->click(QStringLiteral("signOut")));
    ASSERT_TRUE(AppUnderTest::waitUntil([&] { return app->isShown(QStringLiteral("signedOutPage")); }));
    EXPECT_TRUE(app->isShown(QStringLiteral("emailField")));
    EXPECT_FALSE(app->isShown(QStringLiteral("signedInForm")));
    ASSERT_TRUE(AppUnderTest::waitUntil(
        [&] { return service.count(QStringLiteral("POST"), QStringLiteral("/v1/auth/logout")) == 1; }));
    EXPECT_FALSE(service.accounts().isRefreshTokenLive(refreshToken));
    EXPECT_EQ(app->quit(), 0);
    EXPECT_EQ(ModelContext::open(storePath())->fetch(MeetingQuery::all()).size(), 1u);
}

TEST_F(AccountScreensTest, AMeetingDeletedInTheHistoryIsDeletedOnTheService)
{
    const QString cloudId = storeMeeting();
    launchOnService();
    const QString userId = signIn();
    ASSERT_FALSE(HasFailure());
    // The sync that the sign-in starts backs the meeting up.
    ASSERT_TRUE(AppUnderTest::waitUntil([&] {
        return backedUp(userId).size() == 1
            && text(QStringLiteral("backupStatus")).startsWith(QStringLiteral("Up to date · "));
    })) << text(QStringLiteral("backupStatus")).toStdString();
    ASSERT_TRUE(app->click(QStringLiteral("doneButton")));
    ASSERT_TRUE(AppUnderTest::waitUntil([&] { return !app->isShown(QStringLiteral("accountSheet")); }));

    // The history lists it. Once the sync that its opening starts has ended (a deletion made while a sync runs
    // waits for the next one), the arrow key chooses it and Delete deletes it.
    ASSERT_TRUE(app->click(QStringLiteral("historyButton")));
    ASSERT_TRUE(AppUnderTest::waitUntil([&] {
        return app->isShown(QStringLiteral("meetingList"))
            && app->read(QStringLiteral("meetingList"), QStringLiteral("count")).toInt() == 1 && syncsDone() == 2;
    })) << syncsDone() << " syncs";
    ASSERT_TRUE(waitForKeyboard(QStringLiteral("historySheet")));
    ASSERT_TRUE(app->key(QStringLiteral("Down")));
    ASSERT_TRUE(app->key(QStringLiteral("Delete")));
    ASSERT_TRUE(AppUnderTest::waitUntil([&] { return app->isShown(QStringLiteral("emptyState")); }));

    // The deletion reaches the service with the sync that follows it.
    ASSERT_TRUE(AppUnderTest::waitUntil([&] { return backedUp(userId).isEmpty() && syncsDone() == 3; }))
        << syncsDone() << " syncs";
    EXPECT_EQ(service.count(QStringLiteral("DELETE"), QStringLiteral("/v1/meetings/") + cloudId), 1);
    EXPECT_EQ(app->quit(), 0);
    EXPECT_TRUE(ModelContext::open(storePath())->fetch(MeetingQuery::all()).empty());
}

TEST_F(AccountScreensTest, ARequiredUpdateReplacesTheMainScreenUntilACheckClearsIt)
{
    // This version is below the minimum; the answer to the launch's check is held until the main screen shows.
    service.appVersion().set(QStringLiteral("9.0.0"), QStringLiteral("9.0.0"), downloadUrl);
    service.script(QStringLiteral("GET"), QStringLiteral("/v1/app/version"), FakeService::Scripted::held());
    launchOnService();
    ASSERT_TRUE(AppUnderTest::waitUntil([&] { return service.heldCount() == 1; }));
    EXPECT_FALSE(app->isShown(QStringLiteral("requiredUpdateView")));

    service.releaseHeld();
    ASSERT_TRUE(AppUnderTest::waitUntil([&] { return app->isShown(QStringLiteral("requiredUpdateView")); }));
    EXPECT_FALSE(app->isShown(QStringLiteral("primaryButton")));
    EXPECT_FALSE(app->isShown(QStringLiteral("accountButton")));

    // "Check Again" while the service still requires the update: the screen stays.
    const auto checks = [&] { return service.count(QStringLiteral("GET"), QStringLiteral("/v1/app/version")); };
    ASSERT_TRUE(app->click(QStringLiteral("checkAgainButton")));
    ASSERT_TRUE(
        AppUnderTest::waitUntil([&] { return checks() == 2 && isEnabled(QStringLiteral("checkAgainButton")); }));
    EXPECT_TRUE(app->isShown(QStringLiteral("requiredUpdateView")));

    // Once the minimum is lowered, "Check Again" brings the main screen back (with the optional update's banner).
    service.appVersion().set(QStringLiteral("9.0.0"), QStringLiteral("0.0.1"), downloadUrl);
    ASSERT_TRUE(app->click(QStringLiteral("checkAgainButton")));
    ASSERT_TRUE(AppUnderTest::waitUntil([&] { return app->isShown(QStringLiteral("primaryButton")); }));
    EXPECT_EQ(checks(), 3);
    EXPECT_FALSE(app->isShown(QStringLiteral("requiredUpdateView")));
    EXPECT_TRUE(app->isShown(QStringLiteral("dismissButton")));
    EXPECT_EQ(app->quit(), 0);
}

// Nothing on this desktop opens web pages (no browser set, nothing on the path that opens one): the update
// banner's Download says so, as the sign-in and the log file's command do.
TEST_F(AccountScreensTest, TheUpdateBannersDownloadSaysSoWhenNoBrowserCanBeOpened)
{
    service.appVersion().set(QStringLiteral("9.0.0"), QStringLiteral("0.0.1"), downloadUrl);
    QTemporaryDir emptyPath;
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("ORVINTA_API_URL"), service.url().toString());
    environment.insert(QStringLiteral("PATH"), emptyPath.path());
    launch(environment);
    ASSERT_TRUE(AppUnderTest::waitUntil([&] { return app->isShown(QStringLiteral("dismissButton")); }, patience));
    EXPECT_FALSE(app->isShown(QStringLiteral("downloadFailure")));
    ASSERT_TRUE(app->click(QStringLiteral("downloadButton")));
    ASSERT_TRUE(AppUnderTest::waitUntil([&] { return app->isShown(QStringLiteral("downloadFailure")); }))
        << errors().toStdString();
    ScreenPixels::keepScreen(QStringLiteral("update-banner-no-browser"));
    EXPECT_EQ(text(QStringLiteral("downloadFailure")),
              "No web browser could be opened for the download. Set a default web browser, then try again.");
    EXPECT_TRUE(app->isShown(QStringLiteral("dismissButton")));
    EXPECT_EQ(app->quit(), 0);
}

} // namespace
