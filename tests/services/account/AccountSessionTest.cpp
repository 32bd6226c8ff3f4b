/*
 * Follows an account session from restore through token refresh and saving to sign-out, against a
 * fake service, a controllable secret store and a clock the tests move by hand. An authorized
 * request first obtains an access token, refreshing if there is none or it is about to expire,
 * then sends the call; a 401 leads to a forced refresh and one retry. Held replies fix the order
 * of overlapping operations. Results are read from the store, the requests the service recorded,
 * the saved item and the log. Saving runs in the background, so several tests drain the event loop
 * before they look at the saved item.
 */
#include "services/account/AccountStore.h"
#include "services/api/EmptyReply.h"

#include "support/EventLoop.h"
#include "support/QtPrinters.h"
#include "support/LogTail.h"
#include "support/TaskProbe.h"
#include "support/account/AccountTest.h"

#include <QJsonDocument>
#include <QSignalSpy>

#include <gtest/gtest.h>

using testing_support::await;
using testing_support::FakeService;
using testing_support::LogTail;
using testing_support::runUntil;
using testing_support::TaskProbe;

namespace {

// The stored form of a session: refresh token and user, without an access token. The value
// rt-saved tells a restored session from one that was signed in during the test.
const QByteArray savedSession =
    R"({"refreshToken":"rt-saved","user":{"id":"u-9","email":"saved@example.com","displayName":"Saved"}})";

// The helpers count and read the requests recorded by the fake service, so they show what was
// really sent, independent of what the store says about itself.
class AccountSessionTest : public testing_support::AccountTest {
protected:
    int refreshes() { return bench.service.count("POST", "/v1/auth/refresh"); }
    // Returns the task unawaited, so a test can either await it or keep it in a TaskProbe while a
    // reply is held back.
    QCoro::Task<EmptyReply> listMeetings() { return store().authorizedRequest<EmptyReply>("GET", "/v1/meetings"); }
    // The bearer tokens the meeting list was requested with, in order.
    QStringList listTokens()
    {
        QStringList tokens;
        // mid(7) cuts the scheme and its space: "Bearer abc" gives "abc".
        for (const auto &r : bench.service.requests("GET", "/v1/meetings"))
            tokens.append(QString::fromUtf8(r.header("authorization").mid(7)));
        return tokens;
    }
};

} // namespace

TEST_F(AccountSessionTest, RestoresTheSavedSessionOnceTheStoreAnswersWithoutAnAccessToken)
{
    bench.secrets.setItem(AccountStore::secretService, AccountStore::secretAccount, savedSession);
    // With the secret store held, the read stays pending and the state before the restore can be
    // observed. Draining the events then shows that the store really waits for the answer.
    bench.secrets.hold();
    AccountStore early(bench.secrets, bench.desktop, bench.clock, core::Settings::standard());
    testing_support::drainEvents();
    EXPECT_FALSE(early.isRestored());
    EXPECT_FALSE(early.user());
    TaskProbe<void> waiting(early.waitUntilRestored());
    bench.secrets.release();
    ASSERT_TRUE(runUntil([&] { return waiting.isDone(); }));
    ASSERT_TRUE(early.user());
    EXPECT_EQ(*early.user(), (AccountUser{"u-9", "saved@example.com", QString("Saved")}));
    EXPECT_EQ(early.refreshToken(), QString("rt-saved"));
    EXPECT_FALSE(early.accessToken());
}

TEST_F(AccountSessionTest, AfterARestartTheFirstAuthorizedRequestRefreshesFirst)
{
    bench.makeStore();
    bench.signIn("restart@example.com");
    const auto user = store().user();
    bench.makeStore(); // a new process: same secret store, new account store
    EXPECT_EQ(store().user(), user);
    EXPECT_TRUE(store().refreshToken());
    EXPECT_FALSE(store().accessToken());

    await(listMeetings());
    EXPECT_EQ(refreshes(), 1);
    const auto sent = bench.service.requests();
    ASSERT_GE(sent.size(), 2);
    // The last two requests prove the order: the refresh went out before the list. The size check
    // above keeps the index from going negative.
    EXPECT_EQ(sent[sent.size() - 2].path, "/v1/auth/refresh");
    EXPECT_EQ(sent.last().path, "/v1/meetings");
    EXPECT_EQ(listTokens(), QStringList{store().accessToken()->value});
}

TEST_F(AccountSessionTest, AnUnusableSavedItemCountsAsNoSessionAndStaysUntouched)
{
    // The five items are a session without a user, text that is not JSON, a numeric refresh token,
    // a user without an e-mail, and an empty item. Each must be left byte for byte as it was, so
    // failing to read an item may not delete it.
    for (const QByteArray &item : {QByteArray(R"({"refreshToken":"rt-1"})"), QByteArray("not json"),
                                   QByteArray(R"({"refreshToken":5,"user":{"id":"a","email":"b"}})"),
                                   QByteArray(R"({"refreshToken":"rt","user":{"id":"a"}})"), QByteArray()}) {
        bench.secrets.setItem(AccountStore::secretService, AccountStore::secretAccount, item);
        bench.makeStore();
        EXPECT_FALSE(store().user()) << item.constData();
        EXPECT_FALSE(store().refreshToken()) << item.constData();
        EXPECT_EQ(bench.savedItem(), item);
    }
}

TEST_F(AccountSessionTest, ASignInBeforeTheRestoreCompletesIsNotOverwrittenByTheSavedSession)
{
    bench.secrets.setItem(AccountStore::secretService, AccountStore::secretAccount, savedSession);
    bench.secrets.hold();
    AccountStore early(bench.secrets, bench.desktop, bench.clock, core::Settings::standard());
    // The sign-in is applied while the read of the old item is still pending. The late answer
    // carrying rt-saved must then be dropped, both in memory and in the secret store.
    early.applySession(SessionReply::fromJson(
        bench.service.accounts().issueSession(bench.service.accounts().user("new@example.com"))));
    bench.secrets.release();
    ASSERT_TRUE(runUntil([&] { return early.isRestored(); }));
    testing_support::drainEvents();
    EXPECT_EQ(early.user()->email, "new@example.com");
    EXPECT_NE(early.refreshToken(), QString("rt-saved"));
    EXPECT_NE(bench.savedItem(), savedSession);
}

TEST_F(AccountSessionTest, AppliedSessionsAreSavedWithoutTheAccessToken)
{
    bench.makeStore();
    const LogTail log;
    bench.signIn("saver@example.com");
    const QJsonObject saved = QJsonDocument::fromJson(bench.savedItem().value_or("")).object();
    // keys() returns the names sorted, and the comparison is exact, so an access token or other
    // extra field in the saved item would fail here.
    EXPECT_EQ(saved.keys(), (QStringList{"refreshToken", "user"}));
    EXPECT_EQ(saved.value("refreshToken").toString(), *store().refreshToken());
    EXPECT_EQ(AccountUser::fromJson(saved.value("user")), *store().user());
    EXPECT_EQ(log.entries().filter("signed in"), QStringList{"INFO [account] signed in"});

    // A refresh stores the rotated refresh token, and logs nothing.
    const LogTail refreshLog;
    // true forces a refresh although the current token is still good.
    await(store().validAccessToken(true));
    // The rotated session is written by a task of its own that the refresh does not wait for.
    testing_support::drainEvents();
    EXPECT_EQ(QJsonDocument::fromJson(*bench.savedItem()).object().value("refreshToken").toString(), *store().refreshToken());
    EXPECT_TRUE(refreshLog.entries().isEmpty()) << refreshLog.entries().join('\n').toStdString();
}

TEST_F(AccountSessionTest, ASessionReplyWithoutTokensOrUserChangesNothing)
{
    bench.makeStore();
    bench.signIn();
    const auto before = *store().refreshToken();
    // Counting the writes also catches a rewrite of the same session, which comparing the item
    // would miss.
    const int writes = bench.secrets.writeCount();
    // Each reply leaves out one required part: the user, the refresh token, then the access token.
    for (const char *json : {R"({"accessToken":"a","refreshToken":"r"})", R"({"accessToken":"a","user":{"id":"x","email":"y"}})",
                             R"({"refreshToken":"r","user":{"id":"x","email":"y"}})"}) {
        try {
            store().applySession(SessionReply::fromJson(QJsonDocument::fromJson(json).object()));
            ADD_FAILURE() << "applied " << json;
        } catch (const CloudError &e) {
            // The status is 0 because the JSON was parsed directly, with no HTTP reply behind it.
            // The same error from a real refresh reply carries status 200, as the crafted replies
            // further down show.
            EXPECT_EQ(e, CloudError("server_error", 0));
        }
    }
    EXPECT_EQ(store().refreshToken(), before);
    testing_support::drainEvents();
    EXPECT_EQ(bench.secrets.writeCount(), writes);
}

TEST_F(AccountSessionTest, WithoutASessionATokenIsUnauthorized)
{
    bench.makeStore();
    try {
        await(store().validAccessToken(false));
        FAIL();
    } catch (const CloudError &e) {
        EXPECT_EQ(e, CloudError("unauthorized", 401));
        EXPECT_EQ(e.localizedDescription(), "Your sign-in has expired. Sign in again.");
    }
    // The 401 was raised by the store itself: without a session there is nothing to refresh with,
    // and no refresh request is sent.
    EXPECT_EQ(refreshes(), 0);
}

// With a lifetime of 120 s, the token has 61 s left after 59 s and is still handed out. One second
// later exactly 60 s remain and it is replaced, so the limit itself already counts as expired.
TEST_F(AccountSessionTest, ATokenIsUsedUntilSixtySecondsBeforeItExpires)
{
    bench.makeStore();
    bench.service.accounts().setExpiresIn(120);
    bench.signIn();
    const QString first = store().accessToken()->value;
    bench.clock.advanceSeconds(59); // 61 s left
    EXPECT_EQ(await(store().validAccessToken(false)), first);
    EXPECT_EQ(await(store().validAccessToken(false)), first); // handing the token out keeps it
    EXPECT_EQ(refreshes(), 0);
    bench.clock.advanceSeconds(1); // 60 s left
    const QString second = await(store().validAccessToken(false));
    EXPECT_NE(second, first);
    EXPECT_EQ(refreshes(), 1);
}

// When the reply has no expiresIn, a fixed age applies instead: the token is served at 539 s and
// replaced at 540 s.
TEST_F(AccountSessionTest, WithoutALifetimeATokenIsRefreshedAfter540Seconds)
{
    bench.makeStore();
    bench.service.accounts().setExpiresIn(std::nullopt);
    bench.signIn();
    const QString first = store().accessToken()->value;
    bench.clock.advanceSeconds(539);
    EXPECT_EQ(await(store().validAccessToken(false)), first);
    bench.clock.advanceSeconds(1);
    EXPECT_NE(await(store().validAccessToken(false)), first);
    EXPECT_EQ(refreshes(), 1);
}

TEST_F(AccountSessionTest, TwoCallersWithAnExpiredTokenShareOneRefresh)
{
    bench.makeStore();
    bench.signIn();
    bench.clock.advanceSeconds(3600);
    // Holding the reply keeps the refresh in flight until the second caller has arrived. If it
    // were answered at once, the second caller could simply find a new token and the sharing would
    // go untested.
    bench.service.script("POST", "/v1/auth/refresh", FakeService::Scripted::held());
    TaskProbe first(listMeetings());
    TaskProbe second(listMeetings());
    ASSERT_TRUE(runUntil([&] { return bench.service.heldCount() == 1; }));
    EXPECT_TRUE(store().refreshing());
    bench.service.releaseHeld();
    ASSERT_TRUE(runUntil([&] { return first.isDone() && second.isDone(); }));
    EXPECT_NO_THROW(first.result());
    EXPECT_NO_THROW(second.result());
    EXPECT_EQ(refreshes(), 1);
    const QString token = store().accessToken()->value;
    // Both list requests waited for the shared refresh and carry its token; neither went out with
    // the expired one.
    EXPECT_EQ(listTokens(), (QStringList{token, token}));
    EXPECT_FALSE(store().refreshing());
}

TEST_F(AccountSessionTest, A401IsFollowedByOneForcedRefreshAndOneRetry)
{
    bench.makeStore();
    bench.signIn();
    const QString before = store().accessToken()->value;

    // The rejection hits the first list request. The refresh is not rejected, so the retry with
    // the new token succeeds.
    bench.service.accounts().rejectNext(1);
    EXPECT_NO_THROW(await(listMeetings()));
    EXPECT_EQ(refreshes(), 1);
    ASSERT_EQ(listTokens().size(), 2);
    EXPECT_EQ(listTokens()[0], before);
    EXPECT_EQ(listTokens()[1], store().accessToken()->value);

    // Rejected again after the refresh: the second 401 is final.
    bench.service.accounts().rejectNext(2);
    try {
        await(listMeetings());
        FAIL();
    } catch (const CloudError &e) {
        EXPECT_EQ(e, CloudError("unauthorized", 401));
    }
    // The counts cover the whole test: the second part adds one refresh (1 + 1) and two list
    // requests (2 + 2). The user stays signed in, since a 401 on an ordinary request does not end
    // the session while the refresh itself works.
    EXPECT_EQ(refreshes(), 2);
    EXPECT_EQ(listTokens().size(), 4);
    EXPECT_TRUE(store().user());
}

TEST_F(AccountSessionTest, ARefreshRejectedWith401SignsOutLocally)
{
    bench.makeStore();
    bench.signIn();
    QSignalSpy userChanges(&store(), &AccountStore::userChanged);
    // The service revokes the token while the store still holds it. Moving the clock then expires
    // the access token, so the next request has to refresh and runs into the refusal.
    bench.service.accounts().revokeRefreshToken(*store().refreshToken());
    bench.clock.advanceSeconds(3600);
    const LogTail log;
    try {
        await(listMeetings());
        FAIL();
    } catch (const CloudError &e) {
        EXPECT_EQ(e.status(), 401);
        EXPECT_EQ(e.code(), "unauthorized");
    }
    EXPECT_FALSE(store().user());
    EXPECT_FALSE(store().refreshToken());
    EXPECT_FALSE(store().accessToken());
    // User, refresh token and access token are all cleared, but observers of the user hear of it
    // once.
    EXPECT_EQ(userChanges.count(), 1);
    testing_support::drainEvents();
    EXPECT_FALSE(bench.savedItem());
    EXPECT_EQ(refreshes(), 1); // no retry: the session is gone
    // The token is obtained before the call is made, so the failed refresh keeps the list request
    // from being sent at all.
    EXPECT_EQ(bench.service.count("GET", "/v1/meetings"), 0);
    EXPECT_EQ(log.entries(), QStringList{"INFO [account] signed out"});
}

TEST_F(AccountSessionTest, ARefreshThatCannotReachTheServiceKeepsTheSession)
{
    bench.makeStore();
    bench.signIn();
    bench.clock.advanceSeconds(3600);
    // An unreachable service has not refused the refresh token, so unlike a 401 this failure must
    // not sign the user out.
    bench.service.setReachable(false);
    try {
        await(listMeetings());
        FAIL();
    } catch (const CloudError &e) {
        EXPECT_EQ(e, CloudError("network_error", 0));
    }
    EXPECT_TRUE(store().user());
    EXPECT_TRUE(bench.savedItem());
    // The failed refresh must not leave the store marked as refreshing; the next request has to be
    // able to start another one.
    EXPECT_FALSE(store().refreshing());
    bench.service.setReachable(true);
    EXPECT_NO_THROW(await(listMeetings()));
    // The attempt made while the service was unreachable is not in its records, so this one is the
    // refresh that succeeded.
    EXPECT_EQ(refreshes(), 1);
}

TEST_F(AccountSessionTest, ObserversHearOnlyRealChangesExceptForTheAccessToken)
{
    bench.makeStore();
    bench.signIn();
    QSignalSpy users(&store(), &AccountStore::userChanged);
    QSignalSpy tokens(&store(), &AccountStore::accessTokenChanged);
    QSignalSpy refreshTokens(&store(), &AccountStore::refreshTokenChanged);
    // Without rotation the refresh brings back the same refresh token and the same user, which
    // leaves the access token as the one value that changes.
    bench.service.accounts().setRotateRefreshTokens(false);
    await(store().validAccessToken(true));
    EXPECT_EQ(users.count(), 0);
    EXPECT_EQ(refreshTokens.count(), 0);
    EXPECT_EQ(tokens.count(), 1);
}

// A refresh answered after the session it was sent for has ended must not bring that session back.
TEST_F(AccountSessionTest, ARefreshCompletingAfterSignOutDoesNotSignBackIn)
{
    bench.makeStore();
    bench.signIn();
    bench.clock.advanceSeconds(3600);
    bench.service.script("POST", "/v1/auth/refresh", FakeService::Scripted::held());
    TaskProbe request(listMeetings());
    ASSERT_TRUE(runUntil([&] { return bench.service.heldCount() == 1; }));
    await(store().signOut());
    // Taken after the sign-out, so a write caused by the late reply shows up in the count.
    const int writes = bench.secrets.writeCount();
    bench.service.releaseHeld();
    ASSERT_TRUE(runUntil([&] { return request.isDone(); }));
    // The held refresh is answered normally, yet the caller gets a 401, because the session it
    // asked for no longer exists.
    EXPECT_EQ(request.errorAs<CloudError>(), CloudError("unauthorized", 401));
    testing_support::drainEvents();
    EXPECT_FALSE(store().user());
    EXPECT_FALSE(store().refreshToken());
    EXPECT_FALSE(store().accessToken());
    EXPECT_FALSE(bench.savedItem());
    EXPECT_EQ(bench.secrets.writeCount(), writes);
}

TEST_F(AccountSessionTest, ARefreshOfAnOlderSessionNeitherReplacesNorClearsTheNewerOne)
{
    for (const bool oldRefreshSucceeds : {true, false}) {
        // Both rounds use the same bench. The reset drops the requests recorded in the first
        // round, which the exact counts at the end of the second depend on.
        bench.service.reset();
        // In the second round the newer session is itself refreshed. With rotation on, that would
        // change its refresh token and the comparison with newer below would fail.
        bench.service.accounts().setRotateRefreshTokens(false);
        bench.makeStore();
        bench.signIn("old@example.com");
        bench.clock.advanceSeconds(3600);
        auto held = oldRefreshSucceeds ? FakeService::Scripted::held() : FakeService::Scripted::error(401, "unauthorized");
        // Sets the hold on the 401 reply too, so that in both rounds the answer arrives after the
        // new sign-in.
        held.hold = true;
        bench.service.script("POST", "/v1/auth/refresh", held);
        TaskProbe request(listMeetings());
        ASSERT_TRUE(runUntil([&] { return bench.service.heldCount() == 1; }));

        // Replaces the session while the old one's refresh is still unanswered; the pending list
        // request now belongs to a session that is no longer current.
        bench.signIn("new@example.com");
        const auto newer = store().refreshToken();
        const QString newerAccess = store().accessToken()->value;
        bench.service.releaseHeld();
        ASSERT_TRUE(runUntil([&] { return request.isDone(); }));
        testing_support::drainEvents();
        EXPECT_NO_THROW(request.result());
        EXPECT_EQ(store().user()->email, "new@example.com");
        EXPECT_EQ(store().refreshToken(), newer);
        EXPECT_EQ(QJsonDocument::fromJson(bench.savedItem().value_or("")).object().value("refreshToken").toString(), *newer);
        if (oldRefreshSucceeds) {
            // The caller goes on with the newer session's token, unchanged.
            EXPECT_EQ(store().accessToken()->value, newerAccess);
            EXPECT_EQ(listTokens(), QStringList{newerAccess});
            EXPECT_EQ(refreshes(), 1);
        } else {
            // The old session's 401 leads to one forced refresh of the newer session and one retry.
            EXPECT_EQ(refreshes(), 2);
            // There is a single list request even though the call was retried, because the first
            // attempt ended at the refused refresh, before the list was asked for.
            EXPECT_EQ(listTokens(), QStringList{store().accessToken()->value});
        }
    }
}

TEST_F(AccountSessionTest, ARefreshReplyWithCraftedTokensOrOversizedUserIsInvalid)
{
    bench.makeStore();
    bench.signIn("crafted@example.com");
    const auto before = *store().refreshToken();
    const QJsonObject user{{"id", "u-1"}, {"email", "crafted@example.com"}};
    // Builds a complete reply, so that each case below differs from an acceptable one in the field
    // it is about.
    const auto session = [&](const QJsonValue &access, const QJsonValue &refresh, const QJsonValue &who) {
        return QJsonObject{{"accessToken", access}, {"refreshToken", refresh}, {"expiresIn", 600}, {"user", who}};
    };
    const QString huge(4 * 1024 * 1024, 'x');
    // Two kinds of fault are covered: characters that would break out of the Authorization header
    // or that a bearer token may not contain, and values of 4 MB (4,194,304 characters). The '='
    // case is refused for its position, as that sign is allowed at the end of a token but not
    // inside it.
    const struct {
        const char *name;
        QJsonObject reply;
    } cases[] = {
        {"CR LF adding a header", session("tok\r\nX-Injected: 1", "rt", user)},
        {"an ended header block", session("tok\r\n\r\nPOST /v1/reports HTTP/1.1", "rt", user)},
        {"a space", session("tok en", "rt", user)},
        {"a tab", session("tok\ten", "rt", user)},
        {"not ASCII", session(QString("tök") + QChar(0x202E), "rt", user)},
        {"empty", session("", "rt", user)},
        {"'=' inside", session("a=b", "rt", user)},
        {"4 MB", session(huge, "rt", user)},
        {"refresh token with a line break", session("tok", "rt\nx", user)},
        {"refresh token of 4 MB", session("tok", huge, user)},
        {"4 MB user id", session("tok", "rt", QJsonObject{{"id", huge}, {"email", "a@example.com"}})},
        {"4 MB e-mail", session("tok", "rt", QJsonObject{{"id", "u"}, {"email", huge}})},
        {"4 MB display name", session("tok", "rt", QJsonObject{{"id", "u"}, {"email", "a@example.com"}, {"displayName", huge}})},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        bench.service.script("POST", "/v1/auth/refresh", FakeService::Scripted::json(200, c.reply));
        try {
            await(store().validAccessToken(true));
            ADD_FAILURE() << "accepted";
        } catch (const CloudError &e) {
            // The status is 200 since the reply did arrive; it was its content that was refused.
            EXPECT_EQ(e, CloudError("server_error", 200));
        }
        // A refused reply is dropped whole. Even where its refresh token was fine, as with "rt" in
        // most rows, the old one stays in use.
        EXPECT_EQ(store().refreshToken(), before);
        EXPECT_EQ(store().user()->email, "crafted@example.com");
        // The session goes on with a token of its own, never the crafted one.
        bench.service.script("GET", "/v1/meetings", FakeService::Scripted::raw(200, "{}"));
        await(listMeetings());
    }
    // Had a line break from a token reached the wire, the service would have seen an extra header
    // or a second request.
    for (const auto &request : bench.service.requests())
        EXPECT_FALSE(request.hasHeader("x-injected")) << request.path.toStdString();
    EXPECT_EQ(bench.service.count("POST", "/v1/reports"), 0);
    testing_support::drainEvents();
    EXPECT_EQ(QJsonDocument::fromJson(*bench.savedItem()).object().value("refreshToken").toString(), before);

    // What the bearer grammar allows passes, and the request carries exactly that header.
    bench.service.script("POST", "/v1/auth/refresh",
                         FakeService::Scripted::json(200, session("Az09-._~+/==", "rt-2", user)));
    // The token mixes letters, digits and the permitted signs, with its '=' signs at the end, so a
    // check that is too strict would fail here.
    EXPECT_EQ(await(store().validAccessToken(true)), "Az09-._~+/==");
    bench.service.script("GET", "/v1/meetings", FakeService::Scripted::raw(200, "{}"));
    await(listMeetings());
    EXPECT_EQ(listTokens().last(), "Az09-._~+/==");
}

TEST_F(AccountSessionTest, ASignOutTheKeyringCannotRemoveIsNotRestoredAtTheNextLaunch)
{
    bench.makeStore();
    bench.signIn("leaving@example.com");
    const auto item = bench.savedItem();
    ASSERT_TRUE(item);

    // The keyring is locked and the service out of reach: neither forgets the session.
    bench.secrets.setReachable(false);
    bench.service.setReachable(false);
    const LogTail log;
    await(store().signOut());
    testing_support::drainEvents();
    EXPECT_FALSE(store().user());
    // The removal failed, so the item of the finished session is still stored, and an ordinary
    // restore at the next launch would sign the user in again.
    EXPECT_EQ(bench.savedItem(), item);
    EXPECT_EQ(log.entries(), (QStringList{"INFO [account] signed out",
                                          "WARN [account] the saved session could not be removed from the secret "
                                          "store; it will not be restored"}));

    // The next launch, with both back: the saved item is not restored, and is removed at last.
    bench.secrets.setReachable(true);
    bench.service.setReachable(true);
    // Remembered to show that the clean-up at the next launch concerns the secret store alone: no
    // refresh and no logout may be sent for the old session.
    const int requests = int(bench.service.requests().size());
    bench.makeStore();
    testing_support::drainEvents();
    EXPECT_FALSE(store().user());
    EXPECT_FALSE(store().refreshToken());
    EXPECT_FALSE(bench.savedItem());
    EXPECT_EQ(bench.service.requests().size(), requests);

    // Signing in again afterwards is remembered as usual.
    bench.signIn("back@example.com");
    // Whatever kept the old item from being restored must not apply to the one saved by the new
    // sign-in.
    bench.makeStore();
    ASSERT_TRUE(store().user());
    EXPECT_EQ(store().user()->email, "back@example.com");
}

TEST_F(AccountSessionTest, ASavedItemWithCraftedFieldsIsNoSession)
{
    const QString huge(4 * 1024 * 1024, 'x');
    // The first item has a line break in its refresh token, the second a user id of 4 MB. Stored
    // sessions have to pass the same kind of checks as replies from the service.
    for (const QJsonObject &saved :
         {QJsonObject{{"refreshToken", "rt\r\nX: y"}, {"user", QJsonObject{{"id", "u"}, {"email", "a@example.com"}}}},
          QJsonObject{{"refreshToken", "rt"}, {"user", QJsonObject{{"id", huge}, {"email", "a@example.com"}}}}}) {
        bench.secrets.setItem(AccountStore::secretService, AccountStore::secretAccount,
                              QJsonDocument(saved).toJson(QJsonDocument::Compact));
        bench.makeStore();
        EXPECT_FALSE(store().user());
    }
}
