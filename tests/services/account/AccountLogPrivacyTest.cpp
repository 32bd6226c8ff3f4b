#include "services/account/AccountStore.h"
#include "services/api/EmptyReply.h"

#include "engine/log/AppLog.h"

#include "support/EventLoop.h"
#include "support/QtPrinters.h"
#include "support/account/AccountTestBench.h"

#include <QFile>
#include <QRandomGenerator>
#include <QUrlQuery>

#include <gtest/gtest.h>

using testing_support::await;
using testing_support::FakeService;
using testing_support::runUntil;

namespace {

QString unique(const char *prefix)
{
    return QLatin1String(prefix) + QString::number(QRandomGenerator::global()->generate64(), 36);
}

} // namespace

// Runs every account flow, failures included, with values that cannot occur by chance, then reads the log file:
// no token, code, e-mail address or verifier may be in it.
TEST(AccountLogPrivacy, NoSecretOrAddressReachesTheLogFile)
{
    testing_support::AccountTestBench bench;
    auto &store = bench.makeStore();
    auto &accounts = bench.service.accounts();
    QStringList secrets;

    // E-mail: an address the service refuses, a wrong code, the right code.
    const QString refused = unique("refused-") + "@";
    secrets << refused;
    await(store.requestEmailCode(refused));
    const QString email = unique("person-") + "@example.org";
    const QString code = unique("code-");
    const QString wrongCode = unique("wrong-");
    secrets << email << code << wrongCode;
    accounts.setNextEmailCode(code);
    ASSERT_TRUE(await(store.requestEmailCode(email)));
    await(store.verifyEmailCode(email, wrongCode));
    await(store.verifyEmailCode(email, code));
    ASSERT_TRUE(store.user());

    // Tokens: an expired one, a 401 with a retry, a refresh the service rejects (signing out).
    bench.clock.advanceSeconds(3600);
    await(store.authorizedRequest<EmptyReply>("GET", "/v1/meetings"));
    accounts.rejectNext(1);
    await(store.authorizedRequest<EmptyReply>("GET", "/v1/meetings"));
    accounts.revokeRefreshToken(*store.refreshToken());
    EXPECT_THROW(await(store.validAccessToken(true)), CloudError);
    ASSERT_FALSE(store.user());

    // Google: one sign-in that fails, one that completes.
    bench.service.script("POST", "/v1/auth/google/poll", FakeService::Scripted::error(400, "invalid_request"));
    store.signInWithGoogle();
    bench.clock.advance(AccountStore::pollInterval);
    ASSERT_TRUE(runUntil([&] { return !store.isSigningIn(); }));
    const QString googleEmail = unique("google-") + "@example.org";
    secrets << googleEmail;
    store.signInWithGoogle();
    accounts.completeGoogleSignIn(QUrlQuery(bench.desktop.opened.last()).queryItemValue("challenge"),
                                  accounts.user(googleEmail, unique("Name-")));
    bench.clock.advance(AccountStore::pollInterval);
    ASSERT_TRUE(runUntil([&] { return !store.isSigningIn(); }));
    ASSERT_TRUE(store.user());
    for (const auto &poll : bench.service.requests("POST", "/v1/auth/google/poll"))
        secrets << poll.json().toObject().value("verifier").toString();
    await(store.signOut());

    secrets << accounts.issuedAccessTokens() << accounts.issuedRefreshTokens();
    ASSERT_GE(accounts.issuedAccessTokens().size(), 4);

    QFile file(AppLog::shared().filePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << AppLog::logFileURL().toStdString();
    const QString text = QString::fromUtf8(file.readAll());
    // The flows above did write to this file.
    for (const char *line : {"[account] email code requested", "[account] email code request failed: ",
                             "[account] email code verify failed: ", "[account] signed in", "[account] signed out",
                             "[account] Google sign-in failed: "})
        EXPECT_TRUE(text.contains(QLatin1String(line))) << line;
    for (const QString &secret : secrets) {
        ASSERT_FALSE(secret.isEmpty());
        EXPECT_FALSE(text.contains(secret)) << secret.toStdString();
    }
}
