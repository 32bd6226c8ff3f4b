/*
 * Runs the browser sign-in of AccountStore against a fake service, a fake desktop and a manual
 * clock. Starting a sign-in opens a page whose address carries a challenge; the store then sleeps
 * one poll interval at a time and sends the matching verifier until the service completes it, an
 * error reply arrives, time runs out or the task is cancelled. Time moves only when a test
 * advances the clock, so a reply has to be scripted before the round that should receive it. The
 * last test needs no store and checks the static helpers for verifier, challenge and address.
 */
#include "services/account/AccountStore.h"

#include "support/EventLoop.h"
#include "support/LogTail.h"
#include "support/QtPrinters.h"
#include "support/account/AccountTest.h"

#include <QRegularExpression>
#include <QUrlQuery>

#include <gtest/gtest.h>

using testing_support::FakeService;
using testing_support::LogTail;
using testing_support::runUntil;

namespace {

class GoogleSignInTest : public testing_support::AccountTest {
protected:
    void SetUp() override { bench.makeStore(); }
    // Counts the polls that reached the service, including those whose connection it then dropped.
    int polls() { return bench.service.count("POST", "/v1/auth/google/poll"); }
    // Takes the page opened last, because a test may start several sign-ins and each has its own
    // challenge. Gives an empty string when no page was opened.
    QString openedChallenge()
    {
        return bench.desktop.opened.isEmpty() ? QString()
                                              : QUrlQuery(bench.desktop.opened.last()).queryItemValue("challenge");
    }
    // Lets 2 s pass and waits until the poll of that moment has been answered: the sign-in has ended or sleeps
    // again.
    void pollRound()
    {
        bench.clock.advance(AccountStore::pollInterval);
        // Advancing the clock only makes the timer due; the request and its reply still need the
        // event loop. A next deadline exactly one interval away shows that a new sleep has begun:
        // after the poll at 2 s that is 4 s. Waiting for the poll count instead would return
        // before the reply had been handled. A failed ASSERT here leaves only this helper, not the
        // calling test.
        ASSERT_TRUE(runUntil([&] {
            return !store().isSigningIn() || bench.clock.nextDeadline() == bench.clock.monotonic() + AccountStore::pollInterval;
        }));
    }
};

// A SHA-256 digest has 32 bytes, that is 256 bits, and at 6 bits a character base64url needs 43
// characters for them once the padding is dropped. Verifiers have the same form.
const QRegularExpression base64Url43(QStringLiteral("^[A-Za-z0-9_-]{43}$"));

} // namespace

TEST_F(GoogleSignInTest, PollsUntilTheServiceReportsCompletionThenSignsIn)
{
    const LogTail log;
    store().signInWithGoogle();
    EXPECT_TRUE(store().isSigningIn());
    ASSERT_EQ(bench.desktop.opened.size(), 1);
    const QUrl page = bench.desktop.opened.first();
    // The address keeps the base URL's path (/base/) and appends the start path.
    EXPECT_EQ(page.path(), "/base/v1/auth/google/start");
    EXPECT_EQ(page.host(), bench.service.url().host());
    const QString challenge = openedChallenge();
    EXPECT_TRUE(base64Url43.match(challenge).hasMatch()) << challenge.toStdString();
    // The first poll waits for a full interval; opening the page sends none.
    EXPECT_EQ(polls(), 0);

    pollRound();
    pollRound();
    EXPECT_EQ(polls(), 2);
    EXPECT_TRUE(store().isSigningIn());
    EXPECT_FALSE(store().user());

    // The completion is tied to the challenge, as it would be by the browser. The store learns of
    // it only at its next poll, hence the third round.
    bench.service.accounts().completeGoogleSignIn(challenge, bench.service.accounts().user("g@example.com", "G"));
    pollRound();
    EXPECT_EQ(polls(), 3);
    EXPECT_FALSE(store().isSigningIn());
    ASSERT_TRUE(store().user());
    EXPECT_EQ(store().user()->email, "g@example.com");
    EXPECT_EQ(store().user()->displayName, QString("G"));
    EXPECT_FALSE(store().errorMessage());
    // Queued events run first, so that a save finishing through the event loop is seen by the next
    // check.
    testing_support::drainEvents();
    EXPECT_TRUE(bench.savedItem());
    EXPECT_EQ(log.entries(), QStringList{"INFO [account] signed in"});
    // The task stays available after the sign-in has ended and then reports itself finished.
    ASSERT_TRUE(store().signInTask());
    EXPECT_TRUE(store().signInTask()->isFinished());

    // Every poll presented the verifier of the challenge in the opened address.
    for (const auto &poll : bench.service.requests("POST", "/v1/auth/google/poll")) {
        const QString verifier = poll.json().toObject().value("verifier").toString();
        EXPECT_TRUE(base64Url43.match(verifier).hasMatch());
        // Each verifier hashes to the one challenge of the page, so a fresh verifier per poll
        // would fail here.
        EXPECT_EQ(AccountStore::challengeFor(verifier), challenge);
    }
}

TEST_F(GoogleSignInTest, AnEmptyPendingReplyAndNetworkFailuresKeepPolling)
{
    // A reply without any status member counts as still pending, not as malformed.
    bench.service.accounts().setPendingReply(QJsonObject{});
    store().signInWithGoogle();
    pollRound();
    bench.service.setReachable(false);
    pollRound();
    pollRound();
    bench.service.setReachable(true);
    // Several drops are queued so that a resend by the transport cannot reach a normal reply
    // within this round.
    bench.service.script("POST", "/v1/auth/google/poll", FakeService::Scripted::dropped(10));
    const int before = polls();
    pollRound();
    // Drops that are left over would otherwise hit the completing poll below.
    bench.service.clearScripts();
    EXPECT_GT(polls(), before);
    EXPECT_TRUE(store().isSigningIn());
    EXPECT_EQ(store().errorMessage(), std::nullopt);
    bench.service.accounts().completeGoogleSignIn(openedChallenge(), bench.service.accounts().user("n@example.com"));
    pollRound();
    EXPECT_TRUE(store().user());
    EXPECT_FALSE(store().isSigningIn());
}

// Unlike a lost connection, an HTTP error reply is final: one poll is sent and none follows. The
// HTML body holds no error code, so the code becomes server_error while the log keeps status 500.
TEST_F(GoogleSignInTest, AnErrorReplyEndsTheSignInWithItsText)
{
    const LogTail log;
    store().signInWithGoogle();
    bench.service.script("POST", "/v1/auth/google/poll", FakeService::Scripted::raw(500, "<html/>", "text/html"));
    pollRound();
    EXPECT_FALSE(store().isSigningIn());
    EXPECT_FALSE(store().user());
    EXPECT_EQ(store().errorMessage(), QString("The server reported a problem (server_error)."));
    EXPECT_EQ(log.entries(), QStringList{"ERROR [account] Google sign-in failed: CloudError(code: \"server_error\", status: 500)"});
    EXPECT_EQ(polls(), 1);
}

TEST_F(GoogleSignInTest, ACompleteReplyWithoutTheUserIsServerError)
{
    store().signInWithGoogle();
    // The tokens alone are not enough: without the user the whole reply is refused and nobody is
    // signed in.
    bench.service.script("POST", "/v1/auth/google/poll",
                         FakeService::Scripted::json(200, QJsonObject{{"status", "complete"}, {"accessToken", "a"},
                                                                      {"refreshToken", "r"}}));
    pollRound();
    EXPECT_FALSE(store().user());
    EXPECT_EQ(store().errorMessage(), QString("The server reported a problem (server_error)."));
}

TEST_F(GoogleSignInTest, WithTheNetworkDownItEndsAfterThreeHundredSeconds)
{
    bench.service.setReachable(false);
    const LogTail log;
    store().signInWithGoogle();
    int rounds = 0;
    // The bound of 200 rounds keeps the test finite if the time limit should stop working. At 2 s
    // a round, 150 rounds make 300 s.
    while (store().isSigningIn() && rounds < 200) {
        pollRound();
        ++rounds;
    }
    bench.service.setReachable(true);
    // Polls at 2, 4 ... 300 s; the one that starts at 300 s is the last.
    EXPECT_EQ(rounds, 150);
    EXPECT_EQ(store().errorMessage(), QString("Sign-in took too long. Try again."));
    // Filtered, because the failed polls before the end may log lines of their own. Status 0
    // stands for an end without an HTTP reply.
    EXPECT_EQ(log.entries().filter("sign-in failed"),
              QStringList{"ERROR [account] Google sign-in failed: CloudError(code: \"sign_in_timeout\", status: 0)"});
}

TEST_F(GoogleSignInTest, CancellingEndsItSilentlyWhetherSleepingOrPolling)
{
    const LogTail log;
    store().signInWithGoogle();
    // No time has passed since the start, so this cancels the first sleep. The timer count below
    // shows that its timer is removed and not left to fire later.
    store().signInTask()->cancel();
    ASSERT_TRUE(runUntil([&] { return !store().isSigningIn(); }));
    EXPECT_EQ(bench.clock.pendingTimers(), 0u);

    // A poll in flight is abandoned as well.
    bench.service.script("POST", "/v1/auth/google/poll", FakeService::Scripted::held());
    store().signInWithGoogle();
    // The clock is advanced directly because pollRound would wait for an answer that the held
    // reply does not give.
    bench.clock.advance(AccountStore::pollInterval);
    ASSERT_TRUE(runUntil([&] { return bench.service.heldCount() == 1; }));
    store().signInTask()->cancel();
    ASSERT_TRUE(runUntil([&] { return !store().isSigningIn(); }));
    bench.service.releaseHeld();

    EXPECT_FALSE(store().errorMessage());
    EXPECT_FALSE(store().user());
    EXPECT_TRUE(log.entries().isEmpty()) << log.entries().join('\n').toStdString();
    // The button works again.
    store().signInWithGoogle();
    EXPECT_TRUE(store().isSigningIn());
    // One page for each of the three starts; cancelling does not reuse an earlier page.
    EXPECT_EQ(bench.desktop.opened.size(), 3);
}

TEST_F(GoogleSignInTest, ASecondPressDoesNothingAndANewSignInClearsTheOldMessage)
{
    store().signInWithGoogle();
    // Kept to compare tokens: an equal token means that the second press left the running task in
    // place, a different one that a new task was started.
    const auto task = store().signInTask();
    store().signInWithGoogle();
    EXPECT_EQ(bench.desktop.opened.size(), 1);
    EXPECT_TRUE(store().signInTask()->token() == task->token());

    bench.service.script("POST", "/v1/auth/google/poll", FakeService::Scripted::error(403, "forbidden"));
    pollRound();
    ASSERT_TRUE(store().errorMessage());
    // The old message goes at the start of the new sign-in, before any poll is answered.
    store().signInWithGoogle();
    EXPECT_FALSE(store().errorMessage());
    EXPECT_FALSE(store().signInTask()->token() == task->token());
}

TEST_F(GoogleSignInTest, ABrowserThatCannotBeOpenedEndsTheSignInAndSaysSo)
{
    bench.desktop.opens = false;
    const LogTail log;
    store().signInWithGoogle();
    // Checked without running the event loop: a failed opening ends the sign-in within the call
    // itself.
    EXPECT_FALSE(store().isSigningIn());
    EXPECT_EQ(store().errorMessage(),
              "No web browser could be opened for the sign-in. Set a default web browser, then try again.");
    testing_support::drainEvents();
    EXPECT_EQ(polls(), 0);
    EXPECT_EQ(log.entries(), QStringList{"WARN [account] could not open the sign-in page in a browser"});
}

TEST(GoogleSignInValues, VerifierChallengeAndAddress)
{
    // The example of RFC 7636, appendix B.
    EXPECT_EQ(AccountStore::challengeFor("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk"),
              "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM");
    QSet<QString> seen;
    for (int i = 0; i < 50; ++i) {
        const QString verifier = AccountStore::makeVerifier();
        EXPECT_TRUE(base64Url43.match(verifier).hasMatch()) << verifier.toStdString();
        seen.insert(verifier);
    }
    // A set drops duplicates, so 50 entries mean that no two verifiers were equal.
    EXPECT_EQ(seen.size(), 50);

    // The start path is appended with exactly one slash whether or not the base ends in one, and a
    // port is kept. The last base loses its own query x=1, leaving challenge as the only
    // parameter. API requests differ: they replace the base path.
    const struct {
        const char *base;
        const char *address;
    } cases[] = {
        {"https://api.example.org", "https://api.example.org/v1/auth/google/start?challenge=C"},
        {"https://api.example.org/", "https://api.example.org/v1/auth/google/start?challenge=C"},
        {"https://h.example.org:8443/api", "https://h.example.org:8443/api/v1/auth/google/start?challenge=C"},
        {"http://127.0.0.1:9/base/?x=1", "http://127.0.0.1:9/base/v1/auth/google/start?challenge=C"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(AccountStore::signInAddress(QUrl(c.base), "C"), QUrl(c.address)) << c.base;
}
