// The real application launched with a saved sign-in in a locked keyring (as after a login without a password):
// the keyring's unlock prompt waits for the user, the window stays usable meanwhile, and the account signs in once
// the user unlocks, however late, or stays signed out without an error if they dismiss the prompt. The keyring is
// one of the test's own (gnome-keyring on a bus of its own); its prompt shows on the X server of scripts/services.
#include "services/account/AccountStore.h"
#include "support/fakeservice/FakeService.h"
#include "support/secrets/PrivateKeyring.h"
#include "support/testcontrol/RealAppTest.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <chrono>

using namespace testing_support;

namespace {

// How long the user takes to type their password.
constexpr auto userDelay = std::chrono::seconds(15);

class LockedKeyringLaunchTest : public RealAppTest {
protected:
    void SetUp() override
    {
        RealAppTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(keyring.start()) << keyring.log().toStdString();
        ASSERT_TRUE(service.listen());
        // The session an earlier run saved, as the account store writes it.
        const QJsonObject session = service.accounts().issueSession(service.accounts().user(address));
        const QJsonObject saved{{QStringLiteral("refreshToken"), session.value(QStringLiteral("refreshToken"))},
                                {QStringLiteral("user"), session.value(QStringLiteral("user"))}};
        ASSERT_TRUE(keyring.store({QStringLiteral("xdg:schema"), QStringLiteral("com.orvinta.native.GenericSecret"),
                                   QStringLiteral("service"), AccountStore::secretService, QStringLiteral("account"),
                                   AccountStore::secretAccount},
                                  QJsonDocument(saved).toJson(QJsonDocument::Compact)));
        ASSERT_TRUE(keyring.lock());

        QProcessEnvironment environment;
        environment.insert(QStringLiteral("ORVINTA_API_URL"), service.url().toString());
        ASSERT_NO_FATAL_FAILURE(launch(environment));
        ASSERT_TRUE(AppUnderTest::waitUntil([] { return PrivateKeyring::isPromptShown(); }, patience))
            << "no unlock prompt: " << keyring.log().toStdString();
    }

    void TearDown() override
    {
        RealAppTest::TearDown();
        EXPECT_TRUE(keyring.isRunning()) << "the keyring stopped:\n" << keyring.log().toStdString();
    }

    // Opens the account sheet; true once it shows `page`.
    bool accountSheetShows(const QString &page)
    {
        if (!app->isShown(QStringLiteral("accountSheet")) && !app->click(QStringLiteral("accountButton")))
            return false;
        return AppUnderTest::waitUntil([&] { return app->isShown(page); }, patience);
    }

    const QString address = QStringLiteral("ana.tester@example.org");
    PrivateKeyring keyring; // before the application: it names the bus the application uses
    FakeService service;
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
