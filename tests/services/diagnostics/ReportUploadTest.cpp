/*
 * Checks how a diagnostic report is cut to length and uploaded, and which failure the caller gets
 * to see. The store sends to a fake service, and the tests compare three traces of each attempt:
 * the error thrown, the [report] log lines and the authorization headers the service received. A
 * signed-in upload that is answered 401 goes through a token refresh and may end as an upload
 * without a token; other failures end the attempt at once.
 */
#include "services/account/AccountStore.h"
#include "services/account/ReportUpload.h"

#include "support/EventLoop.h"
#include "support/LogTail.h"
#include "support/QtPrinters.h"
#include "support/TaskProbe.h"
#include "support/account/AccountTest.h"

#include <QJsonObject>

#include <gtest/gtest.h>

using testing_support::await;
using testing_support::FakeService;
using testing_support::LogTail;

namespace {

// Four emoji held together by three joiners: seven code points, or 11 UTF-16 units, since each
// emoji takes two.
const QString family = QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466"); // one character
// Each flag is a pair of regional indicators, 4 UTF-16 units, so mid(4) below is the second flag
// alone.
const QString flags = QStringLiteral("\U0001F1EF\U0001F1F5\U0001F1FA\U0001F1F8");                      // two characters

// The store starts signed out; a test that needs a token calls bench.signIn() first.
class ReportUploadTest : public testing_support::AccountTest {
protected:
    void SetUp() override { bench.makeStore(); }

    // Sends the report and returns the error it failed with (none: sent), with the log lines it wrote.
    std::optional<CloudError> send(const QString &text = QStringLiteral("report text"))
    {
        // Opened before the upload so that it holds this attempt's lines only. Each call of send()
        // replaces the previous content of lines.
        LogTail log;
        std::optional<CloudError> error;
        try {
            // Only a CloudError is turned into a return value. Another exception leaves send(),
            // which is why the cancellation test does not use it.
            await(store().sendReport(text));
        } catch (const CloudError &e) {
            error = e;
        }
        // Other parts of the client may log during the same upload, so only the lines of the
        // report category are kept.
        lines = log.entries().filter(QStringLiteral("[report]"));
        return error;
    }
    QList<testing_support::HttpRequest> uploads() const { return bench.service.requests("POST", ReportUpload::path); }
    // The authorization header of each upload, in order ("" for none).
    QStringList authorizations() const
    {
        QStringList headers;
        for (const auto &request : uploads())
            headers.append(QString::fromUtf8(request.header("authorization")));
        return headers;
    }
    // Reads the token the store holds now, so it needs a signed-in user, and its result changes
    // after a refresh: take it before sending to know the old one.
    QString bearer() { return QStringLiteral("Bearer ") + store().accessToken()->value; }
    // Scripted replies are used up in the order they were added, which lets a test give successive
    // uploads different answers.
    void scriptUploads(FakeService::Scripted scripted) { bench.service.script("POST", ReportUpload::path, scripted); }

    QStringList lines;
    const QStringList sent{"INFO [report] diagnostic log sent"};
};

} // namespace

TEST(ReportUploadText, KeepsTheLastCharactersWithoutSplittingOne)
{
    // The count is in characters as a reader sees them, not in UTF-16 units: a letter with its two
    // accents is one, and so is "\r\n". A text with no more characters than the count comes back
    // whole.
    const struct {
        QString text;
        qsizetype count;
        QString expected;
    } cases[] = {
        {"abc", 5, "abc"},
        {"abcdef", 3, "def"},
        {"ab" + family + "cd", 3, family + "cd"},
        {"ab" + family + "cd", 2, "cd"},
        {flags + "!", 2, flags.mid(4) + "!"},
        {QStringLiteral("xe\u0301\u0301y"), 2, QStringLiteral("e\u0301\u0301y")},
        {"a\r\nb", 2, "\r\nb"},
        {family + family, 2, family + family}, // 22 UTF-16 units, yet only two characters
        {"", 3, ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ReportUpload::lastCharacters(c.text, c.count), c.expected) << c.text.toStdString() << " " << c.count;

    // 200,000 characters cut to 180,000 must lose exactly the 20,000 x at the front.
    const QString longReport = QString(20'000, 'x') + QString(180'000, 'y');
    EXPECT_EQ(ReportUpload::lastCharacters(longReport, 180'000), QString(180'000, 'y'));
    const QString shortReport(1'000, 'z');
    EXPECT_EQ(ReportUpload::lastCharacters(shortReport, 180'000), shortReport);
    // The 180,000th character from the end is an emoji of seven code points: all of it is kept.
    const QString emojiReport = QString(500, 'a') + family + QString(179'999, 'b');
    EXPECT_EQ(ReportUpload::lastCharacters(emojiReport, 180'000), family + QString(179'999, 'b'));
}

TEST_F(ReportUploadTest, SignedOutTheReportGoesWithoutATokenWithTheEnvironment)
{
    // 200,003 characters, so the log sent is 179,997 times r and then END: the newest text
    // survives. Plain right() can state the expectation because each of these characters is one
    // UTF-16 unit.
    const QString report = QString(200'000, 'r') + "END";
    EXPECT_EQ(send(report), std::nullopt);
    EXPECT_EQ(lines, sent);
    ASSERT_EQ(authorizations(), QStringList{""});

    const auto environment = AppLog::Environment::current();
    const QJsonObject body = uploads()[0].json().toObject();
    // The whole object is compared, so a field added to the body fails here too.
    EXPECT_EQ(body, (QJsonObject{{"app", "native"},
                                 {"appVersion", environment.appVersion},
                                 {"platform", "Linux"},
                                 {"osVersion", environment.system},
                                 {"device", environment.device},
                                 {"locale", environment.locale},
                                 {"log", report.right(180'000)}}));
    ASSERT_EQ(bench.service.meetings().reports().size(), 1);
    EXPECT_EQ(bench.service.meetings().reports()[0].userId, std::nullopt);
}

TEST_F(ReportUploadTest, SignedInTheReportGoesWithTheToken)
{
    bench.signIn();
    const QString token = bearer();
    EXPECT_EQ(send(), std::nullopt);
    EXPECT_EQ(lines, sent);
    // A second report reuses the token that is still valid: nothing refreshed.
    EXPECT_EQ(send(), std::nullopt);
    EXPECT_EQ(authorizations(), (QStringList{token, token}));
    EXPECT_EQ(bench.service.count("POST", "/v1/auth/refresh"), 0);
    EXPECT_EQ(bench.service.meetings().reports()[1].userId, store().user()->id);
}

TEST_F(ReportUploadTest, ATokenRefusedTwiceIsFollowedByAThirdUploadWithoutOne)
{
    bench.signIn();
    const QString first = bearer();
    // 401 before and after the forced refresh: the third upload, without a token, decides.
    bench.service.accounts().rejectNext(2);
    EXPECT_EQ(send(), std::nullopt);
    EXPECT_EQ(lines, sent);
    // bearer() runs after the upload here and so gives the refreshed token: old token, new token,
    // none.
    EXPECT_EQ(authorizations(), (QStringList{first, bearer(), ""}));
    EXPECT_NE(first, bearer());
    EXPECT_EQ(bench.service.count("POST", "/v1/auth/refresh"), 1);
    // Two refused uploads do not sign the user out, as the refresh itself succeeded; a refused
    // refresh does, as the next test shows.
    EXPECT_TRUE(store().user());

    // Only the third outcome counts: its failure is the error, logged once.
    bench.service.reset();
    // The two scripted 401s use up the uploads with a token, which leaves the 503 for the one
    // without.
    bench.signIn();
    auto unauthorized = FakeService::Scripted::error(401, "unauthorized");
    unauthorized.times = 2;
    scriptUploads(unauthorized);
    scriptUploads(FakeService::Scripted::error(503, "maintenance"));
    EXPECT_EQ(send(), CloudError("maintenance", 503));
    EXPECT_EQ(lines, QStringList{"WARN [report] sending failed: maintenance"});
    ASSERT_EQ(uploads().size(), 3);
    EXPECT_EQ(authorizations().last(), "");
}

TEST_F(ReportUploadTest, ARejectedRefreshSignsOutAndTheReportGoesWithoutAToken)
{
    bench.signIn();
    const QString first = bearer();
    // One refusal is enough: the refresh fails as well, so there is no new token to try and the
    // second upload already goes without one.
    bench.service.accounts().rejectNext(1);
    bench.service.script("POST", "/v1/auth/refresh", FakeService::Scripted::error(401, "unauthorized"));
    EXPECT_EQ(send(), std::nullopt);
    EXPECT_EQ(lines, sent);
    EXPECT_EQ(authorizations(), (QStringList{first, ""}));
    EXPECT_FALSE(store().user());
}

TEST_F(ReportUploadTest, OtherFailuresAreFinalLoggedByCodeAndThrown)
{
    using S = FakeService::Scripted;
    // A status of 200 is not success by itself: the bodies {"ok": true} and {} both end as
    // server_error. The signed-in cases come first, so the loop signs in and out only once.
    const struct {
        bool signedIn;
        S reply;
        CloudError expected;
    } cases[] = {
        {true, S::error(500, "internal"), CloudError("internal", 500)},
        {true, S::json(200, QJsonObject{{"ok", true}}), CloudError("server_error", 200)},
        {false, S::json(200, QJsonObject{}), CloudError("server_error", 200)},
        {false, S::error(413, "too_large"), CloudError("too_large", 413)},
        // Signed out, a 401 has nothing to fall back to.
        {false, S::error(401, "unauthorized"), CloudError("unauthorized", 401)},
    };
    bool signedIn = false;
    for (const auto &c : cases) {
        if (c.signedIn != signedIn) {
            // Both branches of the conditional must have type void, hence the cast.
            c.signedIn ? bench.signIn() : void(await(store().signOut()));
            signedIn = c.signedIn;
        }
        // Forgets the uploads of the case before, so that the count of 1 below proves there was no
        // second attempt.
        bench.service.reset();
        scriptUploads(c.reply);
        EXPECT_EQ(send(), c.expected) << c.expected.description().toStdString();
        EXPECT_EQ(uploads().size(), 1);
        EXPECT_EQ(lines, QStringList{"WARN [report] sending failed: " + c.expected.code()});
    }
}

TEST_F(ReportUploadTest, OfflineTheButtonShowsTheNetworkText)
{
    bench.service.setReachable(false);
    const auto error = send();
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code(), "network_error");
    EXPECT_EQ(error->localizedDescription(), "Could not reach the server. Check the network connection.");
    EXPECT_EQ(lines, QStringList{"WARN [report] sending failed: network_error"});
}

TEST_F(ReportUploadTest, ACancelledUploadLogsUnknown)
{
    // The service keeps this upload unanswered, and waiting for heldCount() makes sure that the
    // cancellation hits a request already under way.
    scriptUploads(FakeService::Scripted::held());
    core::CancelToken cancel;
    LogTail log;
    testing_support::TaskProbe<void> upload(store().sendReport("report", cancel));
    ASSERT_TRUE(testing_support::runUntil([&] { return bench.service.heldCount() == 1; }));
    cancel.cancel();
    ASSERT_TRUE(testing_support::runUntil([&] { return upload.isDone(); }));
    EXPECT_TRUE(upload.errorAs<core::CancelledError>());
    // A cancellation carries no service code, so the log says "unknown". The entries are not
    // filtered here: this must be the only line logged.
    EXPECT_EQ(log.entries(), QStringList{"WARN [report] sending failed: unknown"});
    // Let go only after the checks, so that the upload ended through the cancellation and not
    // through an answer.
    bench.service.releaseHeld();
}
