/*
 * Covers signing in with a code sent by e-mail, and signing out, against a fake service.
 * Requesting a code yields the seconds until another may be asked for, or nothing on failure;
 * verifying one applies the session from the reply. Failures of either call appear in errorMessage
 * instead of being thrown, so the tests await the call and then read the message and the user.
 * Scripted replies replace the service's own answer where a test needs an exact status or body.
 */
#include "services/account/AccountStore.h"

#include "support/EventLoop.h"
#include "support/LogTail.h"
#include "support/QtPrinters.h"
#include "support/TaskProbe.h"
#include "support/account/AccountTest.h"

#include <gtest/gtest.h>

using testing_support::await;
using testing_support::FakeService;
using testing_support::LogTail;

namespace {

class EmailSignInTest : public testing_support::AccountTest {
protected:
    void SetUp() override { bench.makeStore(); }
};

} // namespace

TEST_F(EmailSignInTest, ACodeRequestReturnsWhenANewCodeMayBeAsked)
{
    using S = FakeService::Scripted;
    // Each row gives a reply, the seconds returned and the message shown. A missing or null
    // resendInSeconds falls back to 60, while a value that is present but not a whole number, such
    // as 30.5 or the string "30", is an error and is neither rounded nor converted.
    const struct {
        S reply;
        std::optional<qint64> result;
        std::optional<QString> message;
    } cases[] = {
        {S::json(200, QJsonObject{}), 60, std::nullopt},
        {S::json(200, QJsonObject{{"resendInSeconds", 30}}), 30, std::nullopt},
        {S::json(200, QJsonObject{{"resendInSeconds", QJsonValue::Null}}), 60, std::nullopt},
        {S::json(200, QJsonObject{{"resendInSeconds", 30.5}}), std::nullopt, "The server reported a problem (server_error)."},
        {S::json(200, QJsonObject{{"resendInSeconds", "30"}}), std::nullopt, "The server reported a problem (server_error)."},
        {S::error(429, "rate_limited"), std::nullopt, "Too many attempts. Wait a moment and try again."},
        {S::error(429, "too_many_requests"), std::nullopt, "Too many attempts. Wait a moment and try again."},
        {S::error(400, "invalid_email"), std::nullopt, "Enter a valid email address."},
    };
    for (const auto &c : cases) {
        bench.service.script("POST", "/v1/auth/email/code", c.reply);
        EXPECT_EQ(await(store().requestEmailCode("a@example.com")), c.result);
        // The rows share one store, so each failure has to replace the message left by the row
        // before.
        EXPECT_EQ(store().errorMessage(), c.message);
    }
    const auto sent = bench.service.requests("POST", "/v1/auth/email/code");
    ASSERT_EQ(sent.size(), int(std::size(cases)));
    EXPECT_EQ(sent[0].json().toObject(), (QJsonObject{{"email", "a@example.com"}}));
    EXPECT_FALSE(sent[0].hasHeader("authorization"));
}

TEST_F(EmailSignInTest, TheAddressIsSentAsTypedAndJudgedByTheService)
{
    const LogTail log;
    EXPECT_EQ(await(store().requestEmailCode(" not an address ")), std::nullopt);
    EXPECT_EQ(store().errorMessage(), QString("Enter a valid email address."));
    EXPECT_EQ(bench.service.requests().last().json().toObject().value("email").toString(), " not an address ");
    // The log line carries the error code and status but not the address that was typed.
    EXPECT_EQ(log.entries(),
              QStringList{"ERROR [account] email code request failed: CloudError(code: \"invalid_email\", status: 400)"});
}

TEST_F(EmailSignInTest, AVerifiedCodeSignsInAndAWrongOneDoesNot)
{
    bench.service.accounts().setNextEmailCode("123456");
    const LogTail log;
    EXPECT_EQ(await(store().requestEmailCode("mail@example.com")), 60);
    EXPECT_FALSE(store().errorMessage());

    // A wrong attempt does not use up the code: 123456 is still accepted afterwards.
    await(store().verifyEmailCode("mail@example.com", "654321"));
    EXPECT_FALSE(store().user());
    EXPECT_EQ(store().errorMessage(), QString("That code is wrong or has expired. Request a new one."));

    // The verification reply carries no "status"; it signs in all the same.
    await(store().verifyEmailCode("mail@example.com", "123456"));
    ASSERT_TRUE(store().user());
    EXPECT_EQ(store().user()->email, "mail@example.com");
    EXPECT_FALSE(store().errorMessage());
    // The session is saved in the background, so the write needs a turn of the event loop before
    // the item can be checked.
    testing_support::drainEvents();
    EXPECT_TRUE(bench.savedItem());
    EXPECT_EQ(log.entries(), (QStringList{"INFO [account] email code requested",
                                          "ERROR [account] email code verify failed: CloudError(code: \"invalid_code\", status: 400)",
                                          "INFO [account] signed in"}));
    const auto verify = bench.service.requests("POST", "/v1/auth/email/verify").last();
    EXPECT_EQ(verify.json().toObject(), (QJsonObject{{"email", "mail@example.com"}, {"code", "123456"}}));
    EXPECT_FALSE(verify.hasHeader("authorization"));
}

TEST_F(EmailSignInTest, VerificationErrorsShowTheirTexts)
{
    bench.service.accounts().setNextEmailCode("111111");
    await(store().requestEmailCode("x@example.com"));
    // The code entered next is the right one but no longer valid; the user sees the same text as
    // for a wrong code.
    bench.service.accounts().expireEmailCodes();
    await(store().verifyEmailCode("x@example.com", "111111"));
    EXPECT_EQ(store().errorMessage(), QString("That code is wrong or has expired. Request a new one."));

    bench.service.script("POST", "/v1/auth/email/verify", FakeService::Scripted::error(429, "too_many_attempts"));
    await(store().verifyEmailCode("x@example.com", "111111"));
    EXPECT_EQ(store().errorMessage(), QString("Too many attempts. Wait a moment and try again."));

    // A session reply without the user signs nobody in.
    bench.service.script("POST", "/v1/auth/email/verify",
                         FakeService::Scripted::json(200, QJsonObject{{"accessToken", "a"}, {"refreshToken", "r"}}));
    await(store().verifyEmailCode("x@example.com", "111111"));
    EXPECT_FALSE(store().user());
    EXPECT_EQ(store().errorMessage(), QString("The server reported a problem (server_error)."));
}

TEST_F(EmailSignInTest, ANewCodeRequestClearsTheMessageOfAFailedVerification)
{
    bench.service.accounts().setResendInSeconds(30);
    await(store().requestEmailCode("y@example.com"));
    // The letter keeps this from matching a code made of digits.
    await(store().verifyEmailCode("y@example.com", "000000x"));
    ASSERT_TRUE(store().errorMessage());
    // Lets the 30 s wait set above pass before another code is requested.
    bench.clock.advanceSeconds(30);
    EXPECT_EQ(await(store().requestEmailCode("y@example.com")), 30);
    EXPECT_FALSE(store().errorMessage());
}

TEST_F(EmailSignInTest, SignOutForgetsTheSessionFirstAndTellsTheService)
{
    bench.signIn("out@example.com");
    // Copied beforehand, because signing out clears it and the logout request is compared with it
    // below.
    const QString token = *store().refreshToken();
    const LogTail log;
    await(store().signOut());
    EXPECT_FALSE(store().user());
    EXPECT_FALSE(store().refreshToken());
    EXPECT_FALSE(store().accessToken());
    testing_support::drainEvents();
    EXPECT_FALSE(bench.savedItem());
    const auto logout = bench.service.requests("POST", "/v1/auth/logout");
    ASSERT_EQ(logout.size(), 1);
    EXPECT_EQ(logout[0].json().toObject(), (QJsonObject{{"refreshToken", token}}));
    // The refresh token in the body tells the service which session to end, so no bearer header is
    // sent.
    EXPECT_FALSE(logout[0].hasHeader("authorization"));
    EXPECT_FALSE(bench.service.accounts().isRefreshTokenLive(token));
    EXPECT_EQ(log.entries(), QStringList{"INFO [account] signed out"});
}

TEST_F(EmailSignInTest, SignOutWithTheServiceDownLeavesNoTrace)
{
    bench.signIn();
    bench.service.script("POST", "/v1/auth/email/code", FakeService::Scripted::error(429, "rate_limited"));
    await(store().requestEmailCode("z@example.com"));
    // A message from an earlier, unrelated failure. The logout that cannot reach the service must
    // neither replace nor clear it.
    const auto message = store().errorMessage();
    ASSERT_TRUE(message);
    bench.service.setReachable(false);
    const LogTail log;
    // A probe instead of await, so the store can be examined while the sign-out is still running.
    testing_support::TaskProbe<void> signingOut(store().signOut());
    // Signed out at once, before the service has answered.
    EXPECT_FALSE(store().user());
    ASSERT_TRUE(testing_support::runUntil([&] { return signingOut.isDone(); }));
    EXPECT_NO_THROW(signingOut.result());
    EXPECT_EQ(store().errorMessage(), message);
    // The failed logout call adds no line of its own to the log.
    EXPECT_EQ(log.entries(), QStringList{"INFO [account] signed out"});
}

TEST_F(EmailSignInTest, SignOutWithoutASessionSendsNothing)
{
    const LogTail log;
    await(store().signOut());
    // Without a refresh token there is nothing to revoke, so no request is sent and no sign-out is
    // logged.
    EXPECT_TRUE(bench.service.requests().isEmpty());
    EXPECT_TRUE(log.entries().isEmpty());
}
