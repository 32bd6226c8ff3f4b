// The real application with its saved sign-in in a keyring of the test's own (gnome-keyring on a bus of its own),
// whose unlock prompt shows on the X server of scripts/services.
// - Launched with the keyring locked (as after a login without a password): the unlock prompt waits for the user,
//   the window stays usable meanwhile, and the account signs in once the user unlocks, however late, or stays
//   signed out without an error if they dismiss the prompt. Quit while the prompt is up, the prompt stays the
//   user's (the keyring daemon aborts when a client dismisses its unlock prompt in flight): answered later, it
//   unlocks the keyring, which goes on working.
// - Signed out while the keyring is locked, so the saved item cannot be removed: the next launch neither restores
//   nor refreshes that session, and removes its item once the keyring is unlocked.
#include "services/account/AccountStore.h"
#include "support/fakeservice/FakeService.h"
#include "support/secrets/PrivateKeyring.h"
#include "support/testcontrol/RealAppTest.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

using namespace testing_support;

namespace {

// How long the user takes to type their password.
constexpr auto userDelay = std::chrono::seconds(15);

// The keyring with the session an earlier run saved, and the fake service that issued it.
class SavedSessionTest : public RealAppTest {
protected:
    void SetUp() override
    {
        RealAppTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(keyring.start()) << keyring.log().toStdString();
        ASSERT_TRUE(service.listen());
        // As the account store writes it.
        const QJsonObject session = service.accounts().issueSession(service.accounts().user(address));
        savedRefreshToken = session.value(QStringLiteral("refreshToken")).toString();
        const QJsonObject saved{{QStringLiteral("refreshToken"), savedRefreshToken},
                                {QStringLiteral("user"), session.value(QStringLiteral("user"))}};
        ASSERT_TRUE(keyring.store(sessionItem, QJsonDocument(saved).toJson(QJsonDocument::Compact)));
    }

    void TearDown() override
    {
        RealAppTest::TearDown();
        EXPECT_TRUE(keyring.isRunning()) << "the keyring stopped:\n" << keyring.log().toStdString();
    }

    void launchOnService()
    {
        QProcessEnvironment environment;
        environment.insert(QStringLiteral("ORVINTA_API_URL"), service.url().toString());
        launch(environment);
    }

    // Opens the account sheet; true once it shows `page`.
    bool accountSheetShows(const QString &page)
    {
        if (!app->isShown(QStringLiteral("accountSheet")) && !app->click(QStringLiteral("accountButton")))
            return false;
        return AppUnderTest::waitUntil([&] { return app->isShown(page); }, patience);
    }

    const QString address = QStringLiteral("ana.tester@example.org");
    const QStringList sessionItem = {QStringLiteral("xdg:schema"), QStringLiteral("com.orvinta.native.GenericSecret"),
                                     QStringLiteral("service"),    AccountStore::secretService,
                                     QStringLiteral("account"),    AccountStore::secretAccount};
    QString savedRefreshToken;
    PrivateKeyring keyring; // before the application: it names the bus the application uses
    FakeService service;
};

class LockedKeyringLaunchTest : public SavedSessionTest {
protected:
    void SetUp() override
    {
        SavedSessionTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(keyring.lock());
        ASSERT_NO_FATAL_FAILURE(launchOnService());
        ASSERT_TRUE(AppUnderTest::waitUntil([] { return PrivateKeyring::isPromptShown(); }, patience))
            << "no unlock prompt: " << keyring.log().toStdString();
    }
};

class LockedKeyringSignOutTest : public SavedSessionTest {
protected:
    // Signs out of the restored session with the keyring locked, the service's logout reachable or not, and
    // quits.
    void signOutWithTheKeyringLocked(bool logoutReachable)
    {
        ASSERT_NO_FATAL_FAILURE(launchOnService());
        ASSERT_TRUE(accountSheetShows(QStringLiteral("signedInForm"))) << errors().toStdString();
        ASSERT_TRUE(keyring.lock());
        if (!logoutReachable)
            service.script(QStringLiteral("POST"), QStringLiteral("/v1/auth/logout"), FakeService::Scripted::dropped());
        ASSERT_TRUE(app->click(QStringLiteral("signOut")));
        ASSERT_TRUE(AppUnderTest::waitUntil([&] { return app->isShown(QStringLiteral("signedOutPage")); }));
        const QString notRemoved = QStringLiteral("WARN [account] the saved session could not be removed from the "
                                                  "secret store; it will not be restored");
        EXPECT_TRUE(AppUnderTest::waitUntil([&] { return logLines().join(u'\n').contains(notRemoved); }, patience))
            << "the sign-out was taken as done:\n" << logLines().join(u'\n').toStdString();
        EXPECT_TRUE(AppUnderTest::waitUntil(
            [&] { return service.count(QStringLiteral("POST"), QStringLiteral("/v1/auth/logout")) == 1; }));
        EXPECT_EQ(app->quit(), 0);
        EXPECT_TRUE(keyring.isLocked());
        requestsBeforeRelaunch = service.requests().size();
    }

    // Starts the application again with the keyring still locked: its read meets the prompt, which the user
    // answers.
    void relaunchAndUnlockThroughItsPrompt()
    {
        ASSERT_NO_FATAL_FAILURE(launchOnService());
        ASSERT_TRUE(AppUnderTest::waitUntil([] { return PrivateKeyring::isPromptShown(); }, patience))
            << "no unlock prompt: " << keyring.log().toStdString();
        ASSERT_TRUE(PrivateKeyring::answerPrompt());
    }

    // The launch after the sign-out, once the keyring is unlocked: the session stays signed out, its token is
    // never sent, and its item is removed.
    void expectTheNextLaunchStaysSignedOut()
    {
        const auto sinceRelaunch = [&] { return service.requests().mid(requestsBeforeRelaunch); };
        const auto refreshes = [&] {
            const auto requests = sinceRelaunch();
            return std::count_if(requests.begin(), requests.end(),
                                 [](const HttpRequest &r) { return r.path == QStringLiteral("/v1/auth/refresh"); });
        };
        // Either outcome ends the wait: the item removed, or the old session back.
        ASSERT_TRUE(AppUnderTest::waitUntil([&] { return !keyring.lookup(sessionItem) || refreshes() > 0; }, patience))
            << "the item stayed without a refresh:\n" << logLines().join(u'\n').toStdString();
        EXPECT_EQ(refreshes(), 0);
        for (const HttpRequest &request : sinceRelaunch())
            EXPECT_FALSE(request.body.contains(savedRefreshToken.toUtf8())) << request.method.toStdString() << ' '
                                                                             << request.path.toStdString();
        EXPECT_EQ(keyring.lookup(sessionItem), std::nullopt);
        ASSERT_TRUE(accountSheetShows(QStringLiteral("signedOutPage")));
        EXPECT_FALSE(app->isShown(QStringLiteral("signedInForm")));
        EXPECT_FALSE(app->isShown(QStringLiteral("errorBanner"))) << text(QStringLiteral("errorMessage")).toStdString();
        EXPECT_EQ(app->quit(), 0);
    }

    qsizetype requestsBeforeRelaunch = 0;
};

} // namespace

TEST_F(LockedKeyringLaunchTest, SignsInOnceTheUserUnlocksTheKeyringLate)
{
    // The window answers while the prompt waits: its controls work and the account sheet opens, signed out.
    const auto shownAt = std::chrono::steady_clock::now();
    ASSERT_NO_FATAL_FAILURE(choose(QStringLiteral("spokenLanguageMenu"), QStringLiteral("spokenLanguage.en")));
    ASSERT_NO_FATAL_FAILURE(choose(QStringLiteral("subtitleLanguageMenu"), QStringLiteral("subtitleLanguage.en")));
    ASSERT_TRUE(waitForPrimary(QStringLiteral("Start")));
    ASSERT_TRUE(accountSheetShows(QStringLiteral("signedOutPage")));

    // The user takes their time; the prompt stays until they answer.
    AppUnderTest::waitUntil([&] { return !PrivateKeyring::isPromptShown() || std::chrono::steady_clock::now() - shownAt >= userDelay; },
                            userDelay * 2);
    ASSERT_TRUE(PrivateKeyring::isPromptShown()) << "the prompt went away unanswered";
    ASSERT_TRUE(PrivateKeyring::answerPrompt());

    ASSERT_TRUE(accountSheetShows(QStringLiteral("signedInForm"))) << errors().toStdString();
    EXPECT_EQ(text(QStringLiteral("userEmail")), address);
    EXPECT_FALSE(app->isShown(QStringLiteral("errorBanner"))) << text(QStringLiteral("errorMessage")).toStdString();
    EXPECT_FALSE(keyring.isLocked());
    EXPECT_EQ(app->quit(), 0);
}

TEST_F(LockedKeyringLaunchTest, StaysSignedOutWithoutAnErrorWhenThePromptIsDismissed)
{
    ASSERT_TRUE(PrivateKeyring::dismissPrompt());
    ASSERT_TRUE(AppUnderTest::waitUntil([] { return !PrivateKeyring::isPromptShown(); }, patience));
    ASSERT_TRUE(accountSheetShows(QStringLiteral("signedOutPage")));
    EXPECT_FALSE(app->isShown(QStringLiteral("signedInForm")));
    EXPECT_FALSE(app->isShown(QStringLiteral("errorBanner"))) << text(QStringLiteral("errorMessage")).toStdString();
    EXPECT_TRUE(keyring.isLocked());
    EXPECT_EQ(app->quit(), 0);
}

TEST_F(LockedKeyringLaunchTest, QuittingWithThePromptUpLeavesTheKeyringWorking)
{
    EXPECT_EQ(app->quit(), 0);
    ASSERT_TRUE(PrivateKeyring::isPromptShown()) << "the prompt went away with the program";
    ASSERT_TRUE(PrivateKeyring::answerPrompt());
    EXPECT_TRUE(keyring.isRunning()) << keyring.log().toStdString();
    EXPECT_FALSE(keyring.isLocked());
    EXPECT_TRUE(keyring.lookup(sessionItem).has_value()) << "the keyring no longer answers:\n" << keyring.log().toStdString();
}

TEST_F(LockedKeyringSignOutTest, WithTheLogoutUnreachableTheNextLaunchStaysSignedOut)
{
    ASSERT_NO_FATAL_FAILURE(signOutWithTheKeyringLocked(false));
    ASSERT_NO_FATAL_FAILURE(relaunchAndUnlockThroughItsPrompt());
    expectTheNextLaunchStaysSignedOut();
}

TEST_F(LockedKeyringSignOutTest, WithTheLogoutReachableTheNextLaunchStaysSignedOut)
{
    ASSERT_NO_FATAL_FAILURE(signOutWithTheKeyringLocked(true));
    ASSERT_NO_FATAL_FAILURE(relaunchAndUnlockThroughItsPrompt());
    expectTheNextLaunchStaysSignedOut();
}
