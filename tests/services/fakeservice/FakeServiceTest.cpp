// The fake service's contract, as the backup, report and update tests will rely on it.
#include "services/api/CloudAPI.h"
#include "services/api/EmptyReply.h"

#include "support/EventLoop.h"
#include "support/QtPrinters.h"
#include "support/fakeservice/SharedFakeService.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>

#include <gtest/gtest.h>

using testing_support::await;
using testing_support::FakeService;

namespace {

// Sends real HTTP requests to the fake service and checks its answers, its stored state and its
// record of wire rule breaches. The fixture resets the service before a test runs. Its helpers
// build on one another: sendJson and get add headers and hand over to send, which runs the event
// loop until the reply is finished and returns the status with the parsed body. Access tokens come
// from the service's account state, without a sign-in over HTTP. The last test does without the
// fixture: it starts the service as a separate program and reads the address from its output.
struct Reply {
    int status = 0;
    QJsonValue json;
};

class FakeServiceTest : public ::testing::Test {
protected:
    // The service object is shared, so state left by an earlier test would upset the exact
    // violation lists, the counts and the id "report-1" expected below.
    void SetUp() override { service.reset(); }

    // A request with exactly the headers given (none added by the client code under test).
    Reply send(const QString &method, const QString &path, const QByteArray &body = {},
               const QList<QPair<QByteArray, QByteArray>> &headers = {}, const QUrl &base = {})
    {
        // An empty base stands for the service's own address. A path that begins with a slash
        // replaces whatever path the base has.
        QNetworkRequest request((base.isEmpty() ? service.url() : base).resolved(QUrl(path)));
        for (const auto &[name, value] : headers)
            request.setRawHeader(name, value);
        // An empty body takes the overload without data, so a GET or DELETE goes out with no body
        // at all.
        QNetworkReply *reply = body.isEmpty() ? manager.sendCustomRequest(request, method.toLatin1())
                                              : manager.sendCustomRequest(request, method.toLatin1(), body);
        // EXPECT rather than ASSERT, because ASSERT needs a function that returns void. If the
        // wait fails, the code goes on, and an absent status attribute reads as 0.
        EXPECT_TRUE(testing_support::runUntil([&] { return reply->isFinished(); }));
        Reply r{reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), {}};
        const QByteArray text = reply->readAll();
        // QJsonDocument takes an object or array at the top, so the brackets let a body of any
        // JSON type through. An empty or malformed body gives an empty array, whose first() is an
        // undefined value that equals no expected object.
        r.json = QJsonDocument::fromJson("[" + text + "]").array().first();
        reply->deleteLater();
        return r;
    }
    Reply sendJson(const QString &method, const QString &path, const QJsonObject &body, const QByteArray &token = {})
    {
        QList<QPair<QByteArray, QByteArray>> headers{{"content-type", "application/json"}};
        // An empty token means no authorization header at all, which the service treats
        // differently from a bad one.
        if (!token.isEmpty())
            headers.append({"authorization", "Bearer " + token});
        return send(method, path, QJsonDocument(body).toJson(QJsonDocument::Compact), headers);
    }
    Reply get(const QString &path, const QByteArray &token = {})
    {
        return token.isEmpty() ? send("GET", path) : send("GET", path, {}, {{"authorization", "Bearer " + token}});
    }
    QByteArray accessTokenFor(const QString &email)
    {
        // The session is issued by a direct call, so getting a token adds no request to the
        // service's log.
        return service.accounts().issueSession(service.accounts().user(email)).value("accessToken").toString().toUtf8();
    }

    FakeService &service = testing_support::sharedFakeService();
    QNetworkAccessManager manager;
};

} // namespace

TEST_F(FakeServiceTest, MeetingsBelongToTheTokensUser)
{
    const QByteArray alice = accessTokenFor("alice@example.com");
    const QByteArray bob = accessTokenFor("bob@example.com");
    const QJsonObject body{{"metadata", QJsonObject{{"startedAt", 1.7e12}}}, {"entries", QJsonArray{}}};
    // The %20 is decoded by the service, which lists this meeting as "m 1". The GET below writes
    // the space itself and QUrl encodes it, so both spellings reach the same meeting.
    EXPECT_EQ(sendJson("PUT", "/v1/meetings/m%201", body, alice).status, 200);
    EXPECT_EQ(sendJson("PUT", "/v1/meetings/m2", body, alice).status, 200);
    EXPECT_EQ(get("/v1/meetings", alice).json, QJsonValue(QJsonObject{{"meetings", QJsonArray{QJsonObject{{"id", "m 1"}}, QJsonObject{{"id", "m2"}}}}}));
    EXPECT_EQ(get("/v1/meetings/m 1", alice).json, QJsonValue(body));
    EXPECT_EQ(get("/v1/meetings", bob).json.toObject().value("meetings").toArray().size(), 0);
    // Another user's meeting is answered as not found, so the answer does not reveal that it
    // exists.
    EXPECT_EQ(get("/v1/meetings/m2", bob).json, QJsonValue(QJsonObject{{"error", "not_found"}}));
    EXPECT_EQ(send("DELETE", "/v1/meetings/m2", {}, {{"authorization", "Bearer " + alice}}).status, 200);
    // The second deletion of the same meeting gets 404. The sync has to count that answer as done.
    EXPECT_EQ(send("DELETE", "/v1/meetings/m2", {}, {{"authorization", "Bearer " + alice}}).status, 404);
    EXPECT_EQ(service.meetings().meetings(service.accounts().user("alice@example.com").id).size(), 1);
    EXPECT_TRUE(service.violations().isEmpty()) << service.violations().join('\n').toStdString();
}

TEST_F(FakeServiceTest, BearerEndpointsRefuseMissingUnknownExpiredAndRejectedTokens)
{
    const QByteArray token = accessTokenFor("carol@example.com");
    EXPECT_EQ(get("/v1/meetings").status, 401);
    // A well-formed header with an unknown token is refused but is no breach of the wire rules.
    // The same goes for the rejected and the expired token below, so the list at the end has one
    // entry.
    EXPECT_EQ(get("/v1/meetings", "at-unknown").status, 401);
    EXPECT_EQ(get("/v1/meetings", token).status, 200);
    // Refuses one request that carries a valid token. The token itself stays good, as the next
    // request shows.
    service.accounts().rejectNext(1);
    EXPECT_EQ(get("/v1/meetings", token).json, QJsonValue(QJsonObject{{"error", "unauthorized"}}));
    EXPECT_EQ(get("/v1/meetings", token).status, 200);
    service.accounts().expireAccessTokens();
    EXPECT_EQ(get("/v1/meetings", token).status, 401);
    // The missing header is also a breach of the wire rules.
    EXPECT_EQ(service.violations(), QStringList{"GET /v1/meetings: no authorization header"});
}

TEST_F(FakeServiceTest, ReportsTakeATokenOrNone)
{
    const QByteArray token = accessTokenFor("dan@example.com");
    const QJsonObject report{{"app", "native"}, {"log", "text"}};
    EXPECT_EQ(sendJson("POST", "/v1/reports", report).json, QJsonValue(QJsonObject{{"id", "report-1"}}));
    EXPECT_EQ(sendJson("POST", "/v1/reports", report, token).status, 200);
    // A bad token is not treated like an absent one: the report is refused and not stored, which
    // leaves two reports from three requests.
    EXPECT_EQ(sendJson("POST", "/v1/reports", report, "at-bad").status, 401);
    // ASSERT, because the lines below index into the list.
    ASSERT_EQ(service.meetings().reports().size(), 2);
    EXPECT_EQ(service.meetings().reports()[0].userId, std::nullopt);
    EXPECT_EQ(service.meetings().reports()[1].userId, service.accounts().user("dan@example.com").id);
    EXPECT_EQ(service.meetings().reports()[1].body, QJsonValue(report));
}

TEST_F(FakeServiceTest, TheVersionEndpointComparesVersionsAsNumbers)
{
    service.appVersion().set("1.10.0", "1.2", "https://download.example.org/orvinta");
    // Compared as text, 1.9.3 would come after 1.10.0, since "9" sorts after "1". Compared as
    // numbers, 9 is less than 10, so an update is available, while 1.9.3 is still above the
    // minimum of 1.2 and nothing is forced.
    const auto reply = get("/v1/app/version?platform=linux&version=1.9.3").json.toObject();
    EXPECT_EQ(reply.value("latestVersion"), "1.10.0");
    EXPECT_EQ(reply.value("minimumVersion"), "1.2");
    EXPECT_EQ(reply.value("updateAvailable"), true);
    EXPECT_EQ(reply.value("forceUpdate"), false);
    EXPECT_EQ(reply.value("downloadUrl"), "https://download.example.org/orvinta");
    EXPECT_EQ(get("/v1/app/version?platform=linux&version=1.1").json.toObject().value("forceUpdate"), true);
    // A part left out counts as zero: 1.10 equals 1.10.0, so there is no update.
    EXPECT_EQ(get("/v1/app/version?platform=linux&version=1.10").json.toObject().value("updateAvailable"), false);
    EXPECT_EQ(service.requests("GET", "/v1/app/version").first().queryItem("platform"), "linux");
}

TEST_F(FakeServiceTest, RefreshRotatesAndLogoutRevokes)
{
    const QJsonObject session = service.accounts().issueSession(service.accounts().user("eve@example.com"));
    const QString first = session.value("refreshToken").toString();
    const auto refreshed = sendJson("POST", "/v1/auth/refresh", {{"refreshToken", first}}).json.toObject();
    const QString second = refreshed.value("refreshToken").toString();
    EXPECT_NE(second, first);
    EXPECT_EQ(refreshed.value("user").toObject().value("email"), "eve@example.com");
    EXPECT_EQ(refreshed.value("expiresIn"), 3600);
    // The first refresh replaced this token, so using it a second time is refused.
    EXPECT_EQ(sendJson("POST", "/v1/auth/refresh", {{"refreshToken", first}}).status, 401);
    EXPECT_EQ(sendJson("POST", "/v1/auth/logout", {{"refreshToken", second}}).json, QJsonValue(QJsonObject{}));
    EXPECT_EQ(sendJson("POST", "/v1/auth/refresh", {{"refreshToken", second}}).status, 401);
}

TEST_F(FakeServiceTest, WireRuleBreachesAreRecorded)
{
    // One request can breach several rules, and each breach gets its own entry: this one accounts
    // for the first two lines of the expected list.
    send("POST", "/v1/auth/refresh", R"({"refreshToken":"x"})", {{"content-type", "text/plain"}, {"authorization", "Bearer t"}});
    send("GET", "/v1/app/version", {}, {{"content-type", "application/json"}});
    send("GET", "/v1/meetings", {}, {{"authorization", "Basic abc"}});
    EXPECT_EQ(service.violations(), (QStringList{
        "POST /v1/auth/refresh: a body without content-type application/json",
        "POST /v1/auth/refresh: an authorization header where none belongs",
        "GET /v1/app/version: a content-type without a body",
        "GET /v1/meetings: an authorization header that is not \"Bearer <token>\""}));
}

TEST_F(FakeServiceTest, TheControlEndpointsDriveItFromOutside)
{
    // The scripted answer takes the place of the normal one. The path is given without a query,
    // yet it matches the request below that has one.
    EXPECT_EQ(sendJson("POST", "/_fake/script", {{"method", "GET"}, {"path", "/v1/app/version"}, {"status", 503},
                                                  {"json", QJsonObject{{"error", "maintenance"}}}}).status, 200);
    EXPECT_EQ(get("/v1/app/version?platform=linux&version=1").json, QJsonValue(QJsonObject{{"error", "maintenance"}}));

    // A browser opens the start page, a person completes it, the poll then completes.
    const QString challenge = "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM";
    EXPECT_EQ(send("GET", "/base/v1/auth/google/start?challenge=" + challenge).status, 200);
    // The start page was given the challenge, while the poll sends the verifier. The service
    // matches the two to find the sign-in, which is pending until the page is completed.
    EXPECT_EQ(sendJson("POST", "/v1/auth/google/poll", {{"verifier", "dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk"}}).json,
              QJsonValue(QJsonObject{{"status", "pending"}}));
    EXPECT_EQ(send("GET", "/_fake/google/complete?email=web%40example.com").status, 200);
    const auto complete = sendJson("POST", "/v1/auth/google/poll", {{"verifier", "dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk"}}).json.toObject();
    EXPECT_EQ(complete.value("status"), "complete");
    EXPECT_EQ(complete.value("user").toObject().value("email"), "web@example.com");

    sendJson("POST", "/v1/auth/email/code", {{"email", "code@example.com"}});
    // The code is read through a control endpoint, as no mailbox is at hand.
    const QString code = get("/_fake/email/code?email=code%40example.com").json.toObject().value("code").toString();
    EXPECT_EQ(code.size(), 6);
    EXPECT_EQ(sendJson("POST", "/v1/auth/email/verify", {{"email", "code@example.com"}, {"code", code}}).status, 200);

    const auto log = get("/_fake/requests").json.toObject().value("requests").toArray();
    // Control requests are left out of the log: the script call came first in this test, yet the
    // first entry is the version request. Reading the log therefore does not change its size
    // either.
    EXPECT_EQ(log.size(), service.requests().size());
    EXPECT_EQ(log.first().toObject().value("path"), "/v1/app/version");
}

TEST(FakeServiceProgram, RunsOnItsOwnAndPrintsItsAddress)
{
    QProcess program;
    // Port 0 lets the system choose a free port, so the address has to be read from the program's
    // output.
    program.start(QStringLiteral(ORVINTA_FAKE_SERVICE_PROGRAM), {"--port", "0", "--expires-in", "none"});
    // The wait also ends when the program stops, so a failed start is noticed at once; the line is
    // then empty and the next check fails.
    ASSERT_TRUE(testing_support::runUntil([&] { return program.canReadLine() || program.state() == QProcess::NotRunning; }));
    const QString line = QString::fromUtf8(program.readLine()).trimmed();
    ASSERT_TRUE(line.startsWith("listening on http://127.0.0.1:")) << line.toStdString();
    const QUrl url(line.mid(QStringLiteral("listening on ").size()));

    QNetworkAccessManager manager;
    QNetworkReply *reply = manager.get(QNetworkRequest(url.resolved(QUrl("/v1/app/version?platform=linux&version=0.1"))));
    ASSERT_TRUE(testing_support::runUntil([&] { return reply->isFinished(); }));
    EXPECT_EQ(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
    EXPECT_TRUE(QJsonDocument::fromJson(reply->readAll()).object().value("updateAvailable").toBool());
    delete reply;
    // The service runs until it is stopped. Waiting for its end matters because QProcess complains
    // when it is destroyed while its process still runs.
    program.kill();
    program.waitForFinished();
}
