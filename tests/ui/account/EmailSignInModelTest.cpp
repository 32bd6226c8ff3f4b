// The e-mail code form against the fake service: the address rule, the two steps, the code filter and its one
// verification, the resend countdown on the manual clock, and what a request in flight disables.
#include "ui/account/EmailSignInModel.h"

#include "support/EventLoop.h"
#include "support/QtPrinters.h"
#include "support/account/AccountTest.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using testing_support::FakeService;
using testing_support::runUntil;

namespace {

const QString codePath = QStringLiteral("/v1/auth/email/code");
const QString verifyPath = QStringLiteral("/v1/auth/email/verify");

class EmailSignInModelTest : public testing_support::AccountTest {
protected:
    // The store has to be made before `store()` is used. The countdown runs on the bench's clock,
    // so it moves only when a test advances it.
    void SetUp() override
    {
        bench.makeStore();
        form.setAccount(&store());
        form.setClock(bench.clock);
    }

    // Returns at once when nothing is running, so it must follow a call that has already set
    // `isWorking`, as `sendCode` does before it returns.
    void finishWork() { ASSERT_TRUE(runUntil([this] { return !form.isWorking(); })); }

    // Asks for a code for `email` and waits for the answer.
    void requestCode(const QString &email = QStringLiteral("person@example.com"))
    {
        form.setEmail(email);
        form.sendCode();
        finishWork();
    }

    EmailSignInModel form;
};

// Spaces around the address are ignored, but one inside it is not allowed, and the no-break space
// U+00A0 counts as one. There must be exactly one @ with something before it, and the domain needs
// a dot with text on both sides. Letters outside ASCII are accepted.
TEST(EmailSignInAddressTest, WhatCountsAsAnAddress)
{
    const struct {
        const char *typed;
        bool valid;
    } cases[] = {
        {"person@example.com", true},
        {"  Person@Example.COM \n", true},
        {"person@mail.example.co.uk", true},
        {"ｐｅｒｓｏｎ@例え.jp", true},
        {"person@example", false},
        {"per son@example.com", false},
        {"person@exam\u00a0ple.com", false},
        {"a@b@example.com", false},
        {"@example.com", false},
        {"person@.com", false},
        {"person@example.", false},
        {"", false},
        {"   ", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(EmailSignInModel::isValidAddress(QString::fromUtf8(c.typed)), c.valid) << c.typed;
}

// Numeric is wider than 0 to 9: Arabic-Indic digits and even ½ are kept. The last row needs
// counting by character, not by QChar: each of its digits takes two UTF-16 units, so the six that
// are kept are twelve units long, and a cut after six units would leave three.
TEST(EmailSignInCodeFilterTest, KeepsTheFirstSixNumericCharacters)
{
    const struct {
        const char *typed;
        const char *kept;
    } cases[] = {
        {"123-456", "123456"},
        {" 1 2 3 4 5 6 ", "123456"},
        {"1234567", "123456"},
        {"12a3b", "123"},
        {"abc", ""},
        {"١٢٣٤٥٦", "١٢٣٤٥٦"},
        {"12½", "12½"},
        {"𝟙𝟚𝟛𝟜𝟝𝟞𝟟", "𝟙𝟚𝟛𝟜𝟝𝟞"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(EmailSignInModel::filterCode(QString::fromUtf8(c.typed)), QString::fromUtf8(c.kept)) << c.typed;
}

TEST_F(EmailSignInModelTest, AskingForACodeUsesTheTrimmedLowerCaseAddressAndMovesToTheCodeStep)
{
    form.setEmail("  Person@Example.COM ");
    EXPECT_TRUE(form.canSendCode());
    form.sendCode();
    EXPECT_TRUE(form.isWorking());
    EXPECT_FALSE(form.canSendCode());
    finishWork();

    EXPECT_EQ(bench.service.requests("POST", codePath).last().json().toObject().value("email").toString(),
              "person@example.com");
    // The normalized address is kept apart from the typed one, so the code step can name where the
    // code went without changing the field.
    EXPECT_EQ(form.codeSentTo(), QString("person@example.com"));
    EXPECT_TRUE(form.inCodeStep());
    EXPECT_TRUE(form.codeFocused());
    EXPECT_EQ(form.email(), "  Person@Example.COM ") << "the field keeps what was typed";
}

TEST_F(EmailSignInModelTest, AnInvalidAddressSendsNothing)
{
    form.setEmail("person@example");
    EXPECT_FALSE(form.canSendCode());
    // Called although the button would be disabled: the method itself has to refuse, as not every
    // caller goes through the button.
    form.sendCode();
    EXPECT_FALSE(form.isWorking());
    // Gives a request that was wrongly queued the time to reach the service before the count is
    // read.
    testing_support::drainEvents();
    EXPECT_EQ(bench.service.count("POST", codePath), 0);
}

// Only a successful answer moves the form on. After an error the same address can be sent again at
// once.
TEST_F(EmailSignInModelTest, AFailedFirstRequestStaysInTheAddressStep)
{
    bench.service.script("POST", codePath, FakeService::Scripted::error(400, "invalid_email"));
    requestCode();
    EXPECT_FALSE(form.inCodeStep());
    EXPECT_TRUE(form.canSendCode());
    EXPECT_EQ(store().errorMessage(), QString("Enter a valid email address."));
}

TEST_F(EmailSignInModelTest, APastedCodeIsFilteredAndVerifiedExactlyOnce)
{
    bench.service.accounts().setNextEmailCode("123456");
    requestCode();
    // Filtering leaves six digits, and reaching six starts the verification by itself, so the form
    // is working before `verify` is ever called.
    form.codeChanged("123-456");
    EXPECT_EQ(form.code(), "123456");
    EXPECT_TRUE(form.isWorking());
    // The field notifies again when the filtered code is written back into it.
    form.codeChanged(form.code());
    // Together with the repeated `codeChanged` above, this makes three triggers for one code.
    // Those that come while the first request is out must do nothing, hence the count of one.
    form.verify();
    finishWork();

    EXPECT_EQ(bench.service.count("POST", verifyPath), 1);
    EXPECT_EQ(bench.service.requests("POST", verifyPath).last().json().toObject(),
              (QJsonObject{{"email", "person@example.com"}, {"code", "123456"}}));
    ASSERT_TRUE(store().user());
    EXPECT_EQ(store().user()->email, "person@example.com");
}

// The service is not told which code to expect, since only the moment of the request matters: none
// at four or five digits, one at the sixth.
TEST_F(EmailSignInModelTest, AnIncompleteCodeIsNotVerified)
{
    requestCode();
    form.codeChanged("12a34");
    EXPECT_EQ(form.code(), "1234");
    EXPECT_FALSE(form.canVerify());
    form.verify();
    EXPECT_FALSE(form.isWorking());
    // Five digits are still too few, so neither the field nor the button may start anything.
    form.codeChanged("12345");
    EXPECT_FALSE(form.canVerify()) << "Sign In needs exactly six";
    form.codeChanged("123456");
    EXPECT_FALSE(form.canVerify()) << "disabled while verifying";
    finishWork();
    EXPECT_EQ(bench.service.count("POST", verifyPath), 1);
}

TEST_F(EmailSignInModelTest, AFailedVerificationKeepsTheCodeStepAndTheCode)
{
    bench.service.accounts().setNextEmailCode("123456");
    requestCode();
    // Complete but wrong, so it is sent as soon as it is entered and refused. The six digits stay
    // in the field, which is why the button is enabled again afterwards.
    form.codeChanged("654321");
    finishWork();
    EXPECT_TRUE(form.inCodeStep());
    EXPECT_EQ(form.code(), "654321");
    EXPECT_TRUE(form.canVerify());
    EXPECT_FALSE(store().user());
    EXPECT_TRUE(store().errorMessage());
}

TEST_F(EmailSignInModelTest, TheResendButtonCountsDownFromSixtyToResendCode)
{
    requestCode();
    // The title is checked before each step, so the first pass sees 60 with no time gone and the
    // last sees 1. The sixtieth second then brings the count to zero.
    for (int left = 60; left >= 1; --left) {
        ASSERT_EQ(form.resendTitle(), QString("Resend in %1s").arg(left));
        ASSERT_FALSE(form.canResend());
        bench.clock.advance(1s);
    }
    EXPECT_EQ(form.resendTitle(), "Resend Code");
    EXPECT_TRUE(form.canResend());
    EXPECT_EQ(bench.clock.pendingTimers(), 0u) << "the countdown stops at zero";
}

TEST_F(EmailSignInModelTest, AWaitOfZeroAllowsAResendAtOnce)
{
    // The length of the wait comes from the service's answer, so it has to be set before the
    // request.
    bench.service.accounts().setResendInSeconds(0);
    requestCode();
    EXPECT_EQ(form.resendTitle(), "Resend Code");
    EXPECT_TRUE(form.canResend());
}

TEST_F(EmailSignInModelTest, AFailedResendKeepsTheCountdownAndASuccessfulOneRestartsIt)
{
    requestCode();
    // Lets the whole first countdown run out; until then `resend` is not available.
    bench.clock.advance(60s);
    ASSERT_TRUE(form.canResend());

    bench.service.script("POST", codePath, FakeService::Scripted::error(429, "rate_limited"));
    form.resend();
    EXPECT_FALSE(form.canResend()) << "disabled while the request is out";
    finishWork();
    EXPECT_EQ(store().errorMessage(), QString("Too many attempts. Wait a moment and try again."));
    EXPECT_TRUE(form.inCodeStep());
    // The countdown had already ended, and a refused request must not start a new one, or the user
    // would wait for a code that was never sent.
    EXPECT_EQ(form.resendTitle(), "Resend Code");
    EXPECT_TRUE(form.canResend());

    // A value other than the first 60 shows that the new countdown takes its length from the new
    // answer.
    bench.service.accounts().setResendInSeconds(30);
    form.resend();
    finishWork();
    EXPECT_EQ(bench.service.requests("POST", codePath).last().json().toObject().value("email").toString(),
              "person@example.com");
    EXPECT_EQ(form.resendTitle(), "Resend in 30s");
    bench.clock.advance(1s);
    EXPECT_EQ(form.resendTitle(), "Resend in 29s");
}

TEST_F(EmailSignInModelTest, UseADifferentEmailGoesBackWithTheAddressAndWithoutTheCode)
{
    requestCode("Person@example.com");
    // Two digits only, so no verification starts and the form is free to go back.
    form.codeChanged("12");
    form.useDifferentEmail();
    EXPECT_FALSE(form.inCodeStep());
    EXPECT_EQ(form.code(), "");
    EXPECT_EQ(form.email(), "Person@example.com");
    EXPECT_TRUE(form.canSendCode()) << "without waiting for the countdown";

    requestCode("other@example.com");
    EXPECT_EQ(form.codeSentTo(), QString("other@example.com"));
    EXPECT_EQ(form.resendTitle(), "Resend in 60s");
}

TEST_F(EmailSignInModelTest, ARequestInFlightDisablesEveryButtonOfTheStep)
{
    // With no countdown, the only thing that can disable the resend button below is the request in
    // flight.
    bench.service.accounts().setResendInSeconds(0);
    requestCode();
    bench.service.script("POST", codePath, FakeService::Scripted::held());
    form.resend();
    ASSERT_TRUE(runUntil([this] { return bench.service.heldCount() == 1; }));
    // Six digits would normally start the verification at once. Here the resend is still
    // unanswered, so they only fill the field.
    form.codeChanged("123456");
    EXPECT_FALSE(form.canResend());
    EXPECT_FALSE(form.canVerify());
    EXPECT_EQ(bench.service.count("POST", verifyPath), 0) << "a complete code waits while a request is out";

    form.useDifferentEmail();
    // The address is valid and the form is back in its first step, yet the button stays disabled
    // because the earlier request still counts.
    EXPECT_FALSE(form.canSendCode());
    bench.service.releaseHeld();
    finishWork();
    EXPECT_TRUE(form.inCodeStep()) << "the request was not stopped, and its answer counts";
}

} // namespace
